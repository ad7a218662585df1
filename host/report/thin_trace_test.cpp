// Thinning a long trace for the report page: what a plot draws stays, the rest goes.
#include "thin_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

TEST(ThinTrace, KeepsEachColumnsExtremesEveryEventAndEveryNonFiniteValue) {
  // 30 rows per column: a noisy series with a peak and a trough in the middle of each column, a
  // vector, a text, events and keys.
  std::string csv = "time,vessel,field,value\n";
  const int rows = varn::kThinColumns * 30;
  char line[160];
  for (int k = 0; k <= rows; ++k) {
    const double t = k * 0.01;
    const int column = k / 30;
    const double value = k % 30 == 10 ? 5 + column : k % 30 == 20 ? -5 - column : std::sin(k * 0.7);
    std::snprintf(line, sizeof line, "%.4f,\"A,B\",sine,%.4f\n%.4f,A,vec,%d %.1f 0\n%.4f,A,hud0,\"speed, %d\"\n", t,
                  value, t, k % 2, t, t, k);
    csv += line;
    if (k % 997 == 0) {
      std::snprintf(line, sizeof line, "%.4f,A,event,created\n%.4f,A,keydown,G consumed\n", t, t);
      csv += line;
    }
    if (k == rows / 2) {
      std::snprintf(line, sizeof line, "%.4f,A,sine,-nan\n%.4f,A,sine,inf\n", t, t);
      csv += line;
    }
  }
  const varn::ThinnedTrace thinned = varn::ThinTrace(csv);
  EXPECT_LT(thinned.csv.size(), csv.size() / 3);
  EXPECT_EQ(thinned.csv.rfind("time,vessel,field,value\n", 0), 0u);
  // The first and last rows of each series, every event, key and non-finite value.
  for (const std::string row : {"0.0000,\"A,B\",sine,0.0000\n", "0.0000,A,vec,0 0.0 0\n", "0.0000,A,hud0,\"speed, 0\"\n",
                                "-nan\n", ",A,sine,inf\n"})
    EXPECT_NE(thinned.csv.find(row), std::string::npos) << row;
  std::snprintf(line, sizeof line, "%.4f,A,hud0,\"speed, %d\"\n", rows * 0.01, rows);
  EXPECT_NE(thinned.csv.find(line), std::string::npos) << line;
  size_t events = 0, keys = 0;
  for (size_t at = thinned.csv.find(",A,event,created"); at != std::string::npos;
       at = thinned.csv.find(",A,event,created", at + 1))
    ++events;
  for (size_t at = thinned.csv.find(",A,keydown,G consumed"); at != std::string::npos;
       at = thinned.csv.find(",A,keydown,G consumed", at + 1))
    ++keys;
  EXPECT_EQ(events, static_cast<size_t>(rows / 997 + 1));
  EXPECT_EQ(keys, events);
  // Every column's peak and trough.
  for (int column = 0; column < varn::kThinColumns; ++column) {
    for (const int k : {column * 30 + 10, column * 30 + 20}) {
      std::snprintf(line, sizeof line, "%.4f,\"A,B\",sine,%.4f\n", k * 0.01, k % 30 == 10 ? 5.0 + column : -5.0 - column);
      ASSERT_NE(thinned.csv.find(line), std::string::npos) << line;
    }
  }
  // The vector's first component alternates 0 and 1 in every column: both kept per column.
  EXPECT_GE(thinned.keptRows, static_cast<size_t>(varn::kThinColumns * 2 * 3));
}

}  // namespace
