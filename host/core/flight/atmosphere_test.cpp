// The air against the published table of the US Standard Atmosphere 1976.
#include "atmosphere.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TableRow {
  double altitude, temperature, pressure, density;
};

// The standard's table, geometric altitude; one row inside each layer, where a wrong lapse rate
// shows.
const TableRow kStandardTable[] = {
    {0, 288.150, 101325.0, 1.2250},      {1000, 281.651, 89874.6, 1.1117},  {5000, 255.676, 54048.3, 0.73643},
    {11000, 216.774, 22699.9, 0.36480},  {20000, 216.650, 5529.30, 0.088910}, {32000, 228.490, 889.063, 0.013555},
    {40000, 250.350, 287.143, 3.9957e-3}, {50000, 270.650, 79.7790, 0.0010269}, {70000, 219.585, 5.22090, 8.2829e-5},
    {80000, 198.639, 1.05240, 1.8458e-5},
};

// Above 86 km, where the gas is no longer mixed: the standard's table.
const TableRow kUpperTable[] = {
    {100000, 195.08, 3.2011e-2, 5.604e-7},  {120000, 360.00, 2.5382e-3, 2.222e-8},
    {150000, 634.39, 4.5422e-4, 2.076e-9},  {200000, 854.56, 8.4736e-5, 2.541e-10},
    {300000, 976.01, 8.7704e-6, 1.916e-11}, {500000, 999.24, 3.0236e-7, 5.215e-13},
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

TEST(StandardAtmosphere, UpperAirFollowsThePublishedTableTo1000Kilometres) {
  for (const TableRow& row : kUpperTable) {
    const varn::Atmosphere air = varn::AirAt(row.altitude);
    EXPECT_NEAR(air.temperature, row.temperature, row.temperature * 1e-4) << row.altitude << " m";
    EXPECT_NEAR(air.pressure, row.pressure, row.pressure * 1e-3) << row.altitude << " m";
    EXPECT_NEAR(air.density, row.density, row.density * 1e-3) << row.altitude << " m";
  }
  // Continuous where the mixed air ends, thinning all the way up, none from 1000 km on.
  EXPECT_NEAR(varn::AirAt(86000.001).density / varn::AirAt(86000).density, 1, 1e-3);
  double previous = varn::AirAt(86000).density;
  for (double h = 87000; h < 1000000; h += 1000) {
    const double density = varn::AirAt(h).density;
    ASSERT_LT(density, previous) << h;
    ASSERT_GT(density, 0) << h;
    previous = density;
  }
  EXPECT_EQ(varn::AirAt(1000000).density, 0);
  EXPECT_EQ(varn::AirAt(2000000).pressure, 0);
}

}  // namespace
