/*
 * Finds the closest candidate by case-insensitive edit distance, keeping only one row of the
 * distance table at a time.
 */
#include "nearest_name.h"

#include <algorithm>
#include <cctype>

namespace varn {

namespace {

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // diagonal holds the previous row's value at j-1 before it is overwritten, which supplies the
    // cost of a replace or a match.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      const size_t next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = row[j];
      row[j] = next;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string NearestName(const std::string& word, const std::vector<std::string>& candidates) {
  // The allowed edits are about a third of the word's length, and at least one. "Modul" (5
  // letters) allows 2 and is 1 away from "Module"; "xyz" allows 1, and "Mass" is 4 away.
  const size_t allowed = std::max<size_t>(1, (word.size() + 2) / 3);
  std::string best;
  // Starting one above allowed means only distances within allowed are accepted, and the strict <
  // keeps the earlier candidate on a tie.
  size_t bestDistance = allowed + 1;
  for (const std::string& candidate : candidates) {
    const size_t distance = EditDistance(word, candidate);
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace varn
