#include "json_writer.h"

#include <cmath>
#include <cstdio>

namespace varn {

void JsonWriter::Indent() {
  text += '\n';
  text.append(first.size() * 2, ' ');
}

void JsonWriter::Separate() {
  if (afterKey) {
    afterKey = false;
    return;
  }
  if (!first.empty()) {
    if (!first.back()) text += ',';
    first.back() = false;
    Indent();
  }
}

JsonWriter& JsonWriter::BeginObject() {
  Separate();
  text += '{';
  first.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  const bool empty = first.back();
  first.pop_back();
  if (!empty) Indent();
  text += '}';
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  Separate();
  text += '[';
  first.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  const bool empty = first.back();
  first.pop_back();
  if (!empty) Indent();
  text += ']';
  return *this;
}

JsonWriter& JsonWriter::Key(const std::string& key) {
  String(key);
  text += ": ";
  afterKey = true;
  return *this;
}

namespace {
// The length of the valid UTF-8 sequence at text[i], or 0 if the bytes there are not one
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate, beyond U+10FFFF).
size_t Utf8SequenceAt(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length;
  unsigned low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
    high = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong form
    high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}
}  // namespace

JsonWriter& JsonWriter::String(const std::string& value) {
  Separate();
  text += '"';
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const auto code = static_cast<unsigned char>(c);
    switch (c) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\t': text += "\\t"; break;
      default:
        if (code < 0x80) {
          if (code < 0x20) AppendEscaped(code);
          else text += c;
        } else if (const size_t length = Utf8SequenceAt(value, i)) {
          text.append(value, i, length);
          i += length - 1;
        } else {
          // A byte that is not UTF-8 is taken as the Latin-1 character it is in older files,
          // so that the dump stays valid JSON and keeps what the byte said.
          AppendEscaped(code);
        }
    }
  }
  text += '"';
  return *this;
}

void JsonWriter::AppendEscaped(unsigned code) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
  text += escaped;
}

JsonWriter& JsonWriter::Number(double value) {
  if (!std::isfinite(value)) return Null();
  Separate();
  char number[40];
  std::snprintf(number, sizeof number, "%.12g", value == 0 ? 0.0 : value);
  text += number;
  return *this;
}

JsonWriter& JsonWriter::Int(long long value) {
  Separate();
  text += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  Separate();
  text += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  Separate();
  text += "null";
  return *this;
}

JsonWriter& JsonWriter::Vector(const VECTOR3& v) {
  // Vectors stay on one line; a component that is not a finite number is written as null.
  Separate();
  text += '[';
  for (int i = 0; i < 3; ++i) {
    char number[40] = "null";
    if (std::isfinite(v.data[i])) std::snprintf(number, sizeof number, "%.12g", v.data[i] == 0 ? 0.0 : v.data[i]);
    text += i ? ", " : "";
    text += number;
  }
  text += ']';
  return *this;
}

}  // namespace varn
