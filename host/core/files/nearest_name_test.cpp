/*
 * Checks misspellings that resolve (a dropped letter, swapped letters, a different case) and words
 * too far from every key, including the empty word.
 */
#include "nearest_name.h"

#include <gtest/gtest.h>

namespace varn {
namespace {

TEST(NearestName, FindsTheCloseSpellingAndNothingFarOff) {
  const std::vector<std::string> keys = {"Module", "Mass", "Size", "TouchdownPoints"};
  const struct {
    const char* word;
    const char* nearest;
  } cases[] = {
      {"Modul", "Module"}, {"module", "Module"}, {"Mdoule", "Module"}, {"TouchdownPoint", "TouchdownPoints"},
      {"Mas", "Mass"},     {"xyz", ""},          {"", ""},             {"Inertia", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestName(c.word, keys), c.nearest) << c.word;
  // "--unitl" has 7 characters, so 3 edits are allowed; the swapped letters cost 2.
  EXPECT_EQ(NearestName("--unitl", {"--dt", "--until", "--save"}), "--until");
}

}  // namespace
}  // namespace varn
