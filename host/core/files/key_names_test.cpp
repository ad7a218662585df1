/*
 * Checks that each listed name maps to its scan code and that the code maps back to the same name.
 * It also checks that a raw "0x54" parses even though it has no name of its own, and that a
 * lowercase name and a bare "0x" are refused.
 */
#include "key_names.h"

#include "host_api.h"

#include <gtest/gtest.h>

namespace varn {
namespace {

TEST(KeyNames, NamesAndScanCodesOfTheKeyboard) {
  const struct {
    const char* name;
    unsigned code;
  } keys[] = {
      {"ESCAPE", OAPI_KEY_ESCAPE}, {"1", 0x02}, {"A", 0x1E},          {"SPACE", 0x39},     {"F1", 0x3B},
      {"F12", 0x58},               {"ADD", 0x4E}, {"NUMPADENTER", 0x9C}, {"RCONTROL", 0x9D}, {"UP", 0xC8},
      {"DELETE", OAPI_KEY_DELETE},
  };
  for (const auto& key : keys) {
    unsigned code = 0;
    EXPECT_TRUE(ScanCodeOf(key.name, code)) << key.name;
    EXPECT_EQ(code, key.code) << key.name;
    EXPECT_EQ(KeyName(key.code), key.name);
  }
  unsigned code = 0;
  EXPECT_TRUE(ScanCodeOf("0x54", code));
  EXPECT_EQ(code, 0x54u);
  EXPECT_EQ(KeyName(0x54), "0x54");  // no key of its own
  EXPECT_FALSE(ScanCodeOf("add", code));
  EXPECT_FALSE(ScanCodeOf("0x", code));
}

}  // namespace
}  // namespace varn
