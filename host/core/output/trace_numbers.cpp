/*
 * Formats numbers with fixed decimals and tells a NumberChannel whether a new sample would be
 * written differently. WriteFixed takes the fast path through RoundedUnits and WriteUnits, which
 * write integer units two digits at a time, and uses snprintf where the rounding is unclear.
 * Changed compares rounded units when both the sample and the last row round clearly; otherwise
 * SameText formats both and compares the texts.
 */
#include "trace_numbers.h"

#include <cmath>
#include <cstdio>

namespace varn {

namespace {

// Two characters for each value from 0 to 99, so value % 100 finds its pair at twice that offset.
const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the last `count` decimal digits of the value so that they end at `end`; returns where
// they begin. Two digits at a time.
char* WriteDigitsBefore(char* end, std::uint64_t value, int count) {
  // Writes from the end backwards: value 1234 with count 4 writes "34", then "12"; an odd count
  // ends with a single digit.
  for (; count >= 2; count -= 2, value /= 100) {
    const char* pair = kDigitPairs + 2 * (value % 100);
    *--end = pair[1];
    *--end = pair[0];
  }
  if (count) *--end = static_cast<char>('0' + value % 10);
  return end;
}

// The count is at most three, the size of the channel's arrays.
void CopyNumbers(double* to, const double* from, int count) {
  to[0] = from[0];
  if (count > 1) to[1] = from[1];
  if (count > 2) to[2] = from[2];
}

}  // namespace

size_t WriteFixed(char* out, double value, int decimals) {
  double units = 0;
  // Turns -0.0 into +0.0, since -0.0 == 0 holds, so an exact zero is written without a sign.
  if (value == 0) value = 0;
  if (!RoundedUnits(value, decimals, units))
    return static_cast<size_t>(std::snprintf(out, kFixedRoom, "%.*f", decimals, value));
  return WriteUnits(out, units, decimals);
}

size_t WriteUnits(char* out, double units, int decimals) {
  static constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                                   1000000000, 10000000000, 100000000000, 1000000000000,
                                                   10000000000000, 100000000000000, 1000000000000000};
  const bool negative = units < 0;
  // kNegativeZero marks a value that rounds to zero from below: the magnitude becomes 0 but
  // negative stays true, so "-0.000" is written.
  const std::uint64_t magnitude = static_cast<std::uint64_t>(units == kNegativeZero ? 0 : negative ? -units : units);
  // Units 12345 with 3 decimals give whole 12 and fraction 345, written "12.345".
  const std::uint64_t whole = magnitude / kPowersOfTen[decimals], fraction = magnitude % kPowersOfTen[decimals];
  int wholeDigits = 1;
  while (wholeDigits < 16 && whole >= kPowersOfTen[wholeDigits]) ++wholeDigits;
  // The end is known first, so the digits are written backwards from it.
  char* const end = out + negative + wholeDigits + (decimals > 0 ? decimals + 1 : 0);
  char* at = end;
  if (decimals > 0) {
    at = WriteDigitsBefore(at, fraction, decimals);
    *--at = '.';
  }
  at = WriteDigitsBefore(at, whole, wholeDigits);
  if (negative) *--at = '-';
  return static_cast<size_t>(end - out);
}

size_t NumberChannel::Write(char* out, const double* numbers, bool inUnits) const {
  size_t length = 0;
  for (int i = 0; i < count; ++i) {
    if (i) out[length++] = ' ';
    length += inUnits ? WriteUnits(out + length, numbers[i], decimals) : WriteFixed(out + length, numbers[i], decimals);
  }
  return length;
}

bool NumberChannel::Changed(const double* values) {
  // sampled always takes the new values so that Unchanged can skip the same bits next time, even
  // when no row follows.
  CopyNumbers(sampled, values, count);
  double units[3] = {0, 0, 0};
  bool clear = true, sameUnits = true;
  for (int i = 0; i < count; ++i) {
    // Every value is rounded, even after one has proved unclear, so units is filled for the row.
    clear = RoundedUnits(values[i], decimals, units[i]) && clear;
    sameUnits = sameUnits && units[i] == rowUnits[i];
  }
  if (written) {
    // Clear units are the same text exactly when they are the same number.
    if (clear && rowClear) {
      if (sameUnits) return false;
    } else if (SameText(values)) {
      return false;
    }
  }
  written = true;
  rowClear = clear;
  CopyNumbers(row, values, count);
  CopyNumbers(rowUnits, units, count);
  return true;
}

bool NumberChannel::SameText(const double* values) const {
  char text[3 * (kFixedRoom + 1)], rowText[3 * (kFixedRoom + 1)];
  const size_t length = Write(text, values, false);
  return Write(rowText, row, false) == length && std::memcmp(text, rowText, length) == 0;
}

}  // namespace varn
