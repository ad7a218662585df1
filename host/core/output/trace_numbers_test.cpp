#include "trace_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

std::string Fixed(double value, int decimals) {
  char text[varn::kFixedRoom];
  return std::string(text, varn::WriteFixed(text, value, decimals));
}

std::string Printf(double value, int decimals) {
  char text[varn::kFixedRoom];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The trace's numbers read as printf writes them: checked against printf itself on values where
// rounding is easy to get wrong (halves, values just below and above them, tiny negatives, the
// largest values) and on many random ones of every size.
TEST(TraceNumbers, WritesAsPrintfDoes) {
  const double cases[] = {0.5,     1.5,      2.5,    -0.5,   0.125,  0.00015, 0.00005,  -0.00005, 1e-12, -1e-12,
                          -0.0004, 0.9999995, 9.5,   99.5,   -99.95, 1e14,    9.99e14,  -9.99e14, 1e15,  1e16,
                          1e300,   -1e300,   123.456789012, 28.608123456, -80.6041234567, 4503599627370495.5};
  for (int decimals = 0; decimals <= 9; ++decimals) {
    for (double value : cases) {
      for (double nearby : {std::nextafter(value, -INFINITY), value, std::nextafter(value, INFINITY)})
        EXPECT_EQ(Fixed(nearby, decimals), Printf(nearby, decimals)) << nearby << " with " << decimals;
    }
    EXPECT_EQ(Fixed(NAN, decimals), Printf(NAN, decimals));
    EXPECT_EQ(Fixed(-INFINITY, decimals), Printf(-INFINITY, decimals));
  }
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-12, 16), decimals(0, 9);
  for (int i = 0; i < 200000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    const int places = decimals(random);
    ASSERT_EQ(Fixed(value, places), Printf(value, places)) << value << " with " << places;
  }
}

// A zero of either sign is written "0": a value that only rounds to zero keeps its sign.
TEST(TraceNumbers, WritesZeroWithoutSign) {
  EXPECT_EQ(Fixed(-0.0, 3), "0.000");
  EXPECT_EQ(Fixed(0.0, 0), "0");
  EXPECT_EQ(Fixed(-1e-9, 3), "-0.000");
}

// A channel gives a row exactly when the written text changes, also around values whose
// rounding only printf can tell.
TEST(TraceNumbers, ChannelChangesWithItsText) {
  struct Step {
    double value;
    bool row;
  };
  const Step steps[] = {
      {0.0045, true},    // "0.004": 0.0045 is stored a little below the half
      {0.0041, false},   // "0.004"
      {0.0049, true},    // "0.005", though the same number of thousandths as 0.0045 rounded up
      {0.0051, false},   // "0.005"
      {0.0055, false},   // "0.005": stored below the half
      {0.0056, true},    // "0.006"
      {-0.0001, true},   // "-0.000"
      {-0.0, true},      // "0.000"
      {0.0, false},
  };
  varn::NumberChannel channel(1, 3);
  for (const Step& step : steps) {
    const bool row = !channel.Unchanged(&step.value) && channel.Changed(&step.value);
    EXPECT_EQ(row, step.row) << step.value << " written " << Fixed(step.value, 3);
  }
}

}  // namespace
