// The trace's numbers: written with a fixed number of decimals exactly as printf's "%.Nf" writes
// them, and a channel that tells, cheaply, whether a sampled value would be written differently
// from the channel's last row.
//
// Most samples change a value below its written decimals, so the channel compares values in
// "units of the last written decimal" (integers) and never formats them; only where rounding
// could go either way does it write both texts and compare them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace varn {

// Room WriteFixed needs for any double: "-", 309 digits, ".", 9 decimals and the end.
constexpr size_t kFixedRoom = 330;

// Writes the value with `decimals` (0 to 9) decimals as printf's "%.Nf" does, except that an
// exact zero of either sign is written "0"; returns the length.
size_t WriteFixed(char* out, double value, int decimals);
// Writes a value given in units of its last decimal (as RoundedUnits gives them) the same way.
size_t WriteUnits(char* out, double units, int decimals);

// The value in units of its last written decimal, as an integer, as "%.Nf" rounds it (a value
// that rounds to "-0.00..." gives kNegativeZero); false where the rounding could go either way or
// the value is too large, where only printf itself tells.
constexpr double kNegativeZero = -0.5;
inline bool RoundedUnits(double value, int decimals, double& units) {
  static constexpr double kPowersOfTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const double scaled = value * kPowersOfTen[decimals];
  if (!(scaled < 1e15 && scaled > -1e15)) return false;
  // floor() by way of an integer, which is exact below 2^53 and much cheaper.
  double whole = static_cast<double>(static_cast<std::int64_t>(scaled));
  if (whole > scaled) whole -= 1;
  const double fraction = scaled - whole, fromHalf = fraction - 0.5;
  units = fraction < 0.5 ? whole : whole + 1;
  if (units == 0 && scaled < 0) units = kNegativeZero;
  // The product is within a few units of its last binary place of the exact one.
  return (fromHalf < 0 ? -fromHalf : fromHalf) > 1e-9 + (scaled < 0 ? -scaled : scaled) * 1e-15;
}

// One to three numbers written together with the same decimals (a vector is one row).
class NumberChannel {
 public:
  NumberChannel(int count, int decimals) : count(count), decimals(decimals) {}

  // Whether `values` are bit for bit the ones last sampled: most samples change nothing.
  bool Unchanged(const double* values) const {
    if (!written) return false;
    for (int i = 0; i < count; ++i) {
      std::uint64_t a, b;
      std::memcpy(&a, values + i, sizeof a);
      std::memcpy(&b, sampled + i, sizeof b);
      if (a != b) return false;
    }
    return true;
  }
  // For values not Unchanged: whether they would be written differently from the last row, or
  // there is none yet; if so they become the last row.
  bool Changed(const double* values);

  // The last row's numbers: in units of the last decimal where RowInUnits, else raw.
  const double* RowNumbers() const { return rowClear ? rowUnits : row; }
  bool RowInUnits() const { return rowClear; }

  // Writes numbers as a row writes them (space between them), from units or raw values; needs
  // count * (kFixedRoom + 1).
  size_t Write(char* out, const double* numbers, bool inUnits) const;

  int Count() const { return count; }

 private:
  bool SameText(const double* values) const;

  int count, decimals;
  bool written = false, rowClear = false;
  double sampled[3] = {0, 0, 0};   // the values last sampled, bit for bit
  double row[3] = {0, 0, 0};       // the values of the last row
  double rowUnits[3] = {0, 0, 0};  // and their units, where rowClear
};

}  // namespace varn
