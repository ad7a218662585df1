#include "number_text.h"

#include <charconv>
#include <cmath>

namespace varn {

std::string FormatShortest(double value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value + 0.0);  // + 0.0 turns -0 into 0
  return std::string(text, written.ptr);
}

std::string FormatScaled(double kept, double scale) {
  if (!(scale != 0) || !std::isfinite(kept / scale)) return FormatShortest(kept);
  // Reading multiplies by scale, which rounds: the numbers that read back as kept, if any, lie
  // within a few units of the last place of kept / scale. Of those nearest kept, the shortest
  // text wins; the smaller number breaks a tie, so the choice depends on kept alone.
  const int kReach = 4;
  double number = kept / scale;
  for (int k = 0; k < kReach; ++k) number = std::nextafter(number, -INFINITY);
  std::string best;
  double bestNumber = 0, bestMiss = INFINITY;
  for (int k = 0; k <= 2 * kReach; ++k, number = std::nextafter(number, INFINITY)) {
    const double miss = std::fabs(number * scale - kept);
    const std::string text = FormatShortest(number);
    const bool better = miss < bestMiss ||
                        (miss == bestMiss && (text.size() < best.size() || (text.size() == best.size() && number < bestNumber)));
    if (better) best = text, bestNumber = number, bestMiss = miss;
  }
  return best;
}

}  // namespace varn
