#include "json_writer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(JsonWriter, WritesNonFiniteNumbersAsNull) {
  varn::JsonWriter json;
  json.BeginObject();
  json.Key("v").Vector(_V(1.5, NAN, -INFINITY));
  json.Key("n").Number(NAN);
  json.Key("s").String("a\"b\\c\n");
  json.EndObject();
  EXPECT_EQ(json.Text(), "{\n  \"v\": [1.5, null, null],\n  \"n\": null,\n  \"s\": \"a\\\"b\\\\c\\n\"\n}");
}

// Whatever bytes a name holds, the dump is valid JSON: UTF-8 passes as it is, anything else is
// escaped as the Latin-1 character of each byte.
TEST(JsonWriter, KeepsUtf8AndEscapesBytesThatAreNotUtf8) {
  struct Case {
    const char* what;
    std::string value;
    const char* written;
  };
  const Case cases[] = {
      {"two-byte UTF-8", "Gr\xc3\xbc\xc3\x9f", "\"Gr\xc3\xbc\xc3\x9f\""},
      {"four-byte UTF-8", "\xf0\x9f\x9a\x80", "\"\xf0\x9f\x9a\x80\""},
      {"Latin-1 byte", "M\xe4st", "\"M\\u00e4st\""},
      {"stray continuation byte", "\x80x", "\"\\u0080x\""},
      {"cut sequence at the end", "a\xe2\x82", "\"a\\u00e2\\u0082\""},
      {"overlong slash", "\xc0\xaf", "\"\\u00c0\\u00af\""},
      {"surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
      {"control character", std::string("a\x01", 2), "\"a\\u0001\""},
  };
  for (const Case& c : cases) {
    varn::JsonWriter json;
    json.String(c.value);
    EXPECT_EQ(json.Text(), c.written) << c.what;
  }
}

}  // namespace
