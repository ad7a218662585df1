// The air against the published table of the US Standard Atmosphere 1976.
#include "atmosphere.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TableRow {
  double altitude, temperature, pressure, density;
};

// The standard's table, geometric altitude.
const TableRow kStandardTable[] = {
    {0, 288.150, 101325.0, 1.2250},      {1000, 281.651, 89874.6, 1.1117},  {5000, 255.676, 54048.3, 0.73643},
    {11000, 216.774, 22699.9, 0.36480},  {20000, 216.650, 5529.30, 0.088910}, {32000, 228.490, 889.063, 0.013555},
    {50000, 270.650, 79.7790, 0.0010269}, {70000, 219.585, 5.22090, 8.2829e-5}, {80000, 198.639, 1.05240, 1.8458e-5},
};

TEST(StandardAtmosphere, MatchesThePublishedTable) {
  for (const TableRow& row : kStandardTable) {
    const varn::Atmosphere air = varn::AirAt(row.altitude);
    EXPECT_NEAR(air.temperature, row.temperature, row.temperature * 1e-4) << row.altitude << " m";
    EXPECT_NEAR(air.pressure, row.pressure, row.pressure * 1e-3) << row.altitude << " m";
    EXPECT_NEAR(air.density, row.density, row.density * 1e-3) << row.altitude << " m";
  }
  EXPECT_NEAR(varn::AirAt(0).speedOfSound, 340.294, 0.01);
  EXPECT_NEAR(varn::AirAt(86000).pressure, 0.37338, 0.37338 * 1e-3);
}

TEST(StandardAtmosphere, FadesSmoothlyToNoneAt200Kilometres) {
  // Continuous at 86 km, falling all the way, nothing from 200 km on.
  EXPECT_NEAR(varn::AirAt(86000.001).density / varn::AirAt(86000).density, 1, 1e-6);
  double previous = varn::AirAt(86000).density;
  for (double h = 90000; h < 200000; h += 10000) {
    const double density = varn::AirAt(h).density;
    EXPECT_LT(density, previous) << h;
    EXPECT_GT(density, 0) << h;
    previous = density;
  }
  EXPECT_EQ(varn::AirAt(200000).density, 0);
  EXPECT_EQ(varn::AirAt(400000).pressure, 0);
}

}  // namespace
