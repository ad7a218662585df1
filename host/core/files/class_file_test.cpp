// Class files: the keys the host reads, and the lines it refuses.
#include "class_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

TEST(ClassFile, ReadsAnimationNamesInOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
    const char* error;  // null: read
  };
  const Case cases[] = {
      {"Module = M\n", {}, nullptr},
      {"AnimationNames = steering\n", {"steering"}, nullptr},
      {"AnimationNames = steering, deck lift ,front trucks\n", {"steering", "deck lift", "front trucks"}, nullptr},
      {"animationnames = a,b\n", {"a", "b"}, nullptr},
      {"Module = M\nAnimationNames = a,,b\n", {}, ":2: AnimationNames has an empty name"},
      {"AnimationNames = a,\n", {}, ":1: AnimationNames has an empty name"},
  };
  const std::string path = testing::TempDir() + "/class_file_test.cfg";
  for (const Case& c : cases) {
    std::ofstream(path) << c.text;
    varn::ClassInfo info;
    std::string error;
    bool missing = false;
    EXPECT_EQ(varn::ReadClassFile(path, info, error, missing), c.error == nullptr) << c.text << error;
    if (c.error) EXPECT_EQ(error, path + c.error);
    else EXPECT_EQ(info.animationNames, c.names) << c.text;
  }
  std::remove(path.c_str());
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
  const std::string path = testing::TempDir() + "/class_file_points.cfg";
  for (const Case& c : cases) {
    std::ofstream(path) << c.text;
    varn::ClassInfo info;
    std::string error;
    bool missing = false;
    EXPECT_EQ(varn::ReadClassFile(path, info, error, missing), c.error == nullptr) << c.text << error;
    if (c.error) {
      EXPECT_EQ(error.rfind(path + c.error, 0), 0u) << error;
      continue;
    }
    ASSERT_EQ(info.childAttachments.size(), c.points) << c.text;
    EXPECT_EQ(info.childAttachments[0].id, c.points == 1 ? "PL" : "A");
    EXPECT_EQ(info.childAttachments[0].pos.z, c.points == 1 ? -4 : 3);
    EXPECT_EQ(info.childAttachments[0].rot.y, c.points == 1 ? 1 : 0);
  }
  std::remove(path.c_str());
}
