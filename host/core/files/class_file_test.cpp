// Class files: the keys the host reads, and the lines it refuses.
#include "class_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

// Reads a class file of this text, written where path says: a file of the test's own name, so
// that test runs side by side do not meet.
bool ReadClassText(const std::string& text, varn::ClassInfo& info, std::string& error, std::string& path) {
  path = testing::TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cfg";
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before it is read.
  std::ofstream(path) << text;
  bool missing = false;
  const bool read = varn::ReadClassFile(path, info, error, missing);
  // The file is removed whether or not the read succeeded, so a later run of the same test starts
  // clean.
  std::remove(path.c_str());
  return read;
}

TEST(ClassFile, ReadsAnimationNamesInOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
    const char* error;  // null: read
  };
  // The first case has no AnimationNames line and must leave the list empty. Error cases name the
  // refused line, so a bad second line reads ":2:".
  const Case cases[] = {
      {"Module = M\n", {}, nullptr},
      {"AnimationNames = steering\n", {"steering"}, nullptr},
      {"AnimationNames = steering, deck lift ,front trucks\n", {"steering", "deck lift", "front trucks"}, nullptr},
      {"animationnames = a,b\n", {"a", "b"}, nullptr},
      {"Module = M\nAnimationNames = a,,b\n", {}, ":2: AnimationNames has an empty name"},
      {"AnimationNames = a,\n", {}, ":1: AnimationNames has an empty name"},
  };
  for (const Case& c : cases) {
    varn::ClassInfo info;
    std::string error, path;
    EXPECT_EQ(ReadClassText(c.text, info, error, path), c.error == nullptr) << c.text << error;
    // The whole message must match, path included.
    if (c.error) EXPECT_EQ(error, path + c.error);
    else EXPECT_EQ(info.animationNames, c.names) << c.text;
  }
}

// A value no vessel has is refused naming the line: negative sizes, masses, drag coefficients
// and areas, and numbers far past any vessel's.
TEST(ClassFile, RefusesValuesNoVesselHas) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"Size = -1\n", ":1: Size needs a number from 0 to 1e+06, found '-1'"},
      {"Module = M\nMass = -500\n", ":2: Mass needs a number from 0 to 1e+12, found '-500'"},
      {"CW_z_neg = -0.5\n", ":1: CW_z_neg needs a number from 0 to 1000"},
      {"CrossSections = 10 -20 30\n", ":1: CrossSections needs numbers from 0 to 1e+12"},
      {"TouchdownPoints = 0 -2 1e300 1 -2 -1 -1 -2 -1\n", ":1: TouchdownPoints needs numbers from -1e+06 to 1e+06"},
  };
  for (const auto& c : cases) {
    varn::ClassInfo info;
    std::string error, path;
    EXPECT_FALSE(ReadClassText(c.text, info, error, path)) << c.text;
    // find(...) == 0 only requires the message to start with the given text, so the value echoed
    // after it need not be listed.
    EXPECT_EQ(error.find(path + c.error), 0u) << error;
  }
}

TEST(ClassFile, WarnsOfUnknownKeysWithTheNearestKnownOne) {
  struct Case {
    const char* text;
    std::vector<std::string> warnings;  // after the path
  };
  // ClassName is accepted silently and keys match without regard to case, so the first case warns
  // of nothing. "Colour" is too far from every known key to get a suggestion.
  const Case cases[] = {
      {"ClassName = X\nModule = M\nmeshname = m\n", {}},
      {"Modul = M\n", {":1: unknown key 'Modul' (did you mean 'Module'?)"}},
      {"; comment\nSize = 2\nTouchdownPionts = 0 0 0 0 0 0 0 0 0\nColour = red\n",
       {":3: unknown key 'TouchdownPionts' (did you mean 'TouchdownPoints'?)", ":4: unknown key 'Colour'"}},
  };
  for (const Case& c : cases) {
    varn::ClassInfo info;
    std::string error, path;
    ASSERT_TRUE(ReadClassText(c.text, info, error, path)) << error;
    std::vector<std::string> expected;
    for (const std::string& warning : c.warnings) expected.push_back(path + warning);
    EXPECT_EQ(info.warnings, expected) << c.text;
  }
}

}  // namespace

TEST(ClassFile, ReadsChildAttachmentPoints) {
  struct Case {
    const char* text;
    size_t points;
    const char* error;  // null: read
  };
  const Case cases[] = {
      {"ChildAttachment = 0 0 -4  0 0 1  0 1 0  PL\n", 1, nullptr},
      {"ChildAttachment = 1 2 3 0 1 0 0 0 1 A\nChildAttachment = 0 0 0 0 -1 0 0 0 1 XMLP2\n", 2, nullptr},
      {"ChildAttachment = 0 0 -4  0 0 1  0 1 0\n", 0, ":1: ChildAttachment needs"},  // no identifier
      {"ChildAttachment = 0 0 nan  0 0 1  0 1 0 PL\n", 0, ":1: ChildAttachment needs"},
      {"ChildAttachment = 0 0 0  0 0 1  0 1 0 PL extra\n", 0, ":1: ChildAttachment needs"},
  };
  for (const Case& c : cases) {
    varn::ClassInfo info;
    std::string error, path;
    EXPECT_EQ(ReadClassText(c.text, info, error, path), c.error == nullptr) << c.text << error;
    if (c.error) {
      // rfind at position 0 is a prefix test, like find == 0 above.
      EXPECT_EQ(error.rfind(path + c.error, 0), 0u) << error;
      continue;
    }
    ASSERT_EQ(info.childAttachments.size(), c.points) << c.text;
    // Only the first point is checked. With one point it is "PL" at z -4 with rotation y 1; with
    // two it is "A" at z 3 with rotation y 0.
    EXPECT_EQ(info.childAttachments[0].id, c.points == 1 ? "PL" : "A");
    EXPECT_EQ(info.childAttachments[0].pos.z, c.points == 1 ? -4 : 3);
    EXPECT_EQ(info.childAttachments[0].rot.y, c.points == 1 ? 1 : 0);
  }
}
