/*
 * Splits the trace into rows that point into the text, then walks them once, keeping for each
 * series a Column for the span of time it is in: its first and last rows and the rows holding each
 * component's lowest and highest value. When a series moves to another span, the previous column
 * is closed, which marks those rows in keep. Event, keydown and failure rows and non-finite
 * numbers are marked at once. Finally the header and the marked rows are copied out in their
 * original order.
 */
#include "thin_trace.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace varn {

namespace {

// One row of the CSV text: where it starts and ends (after its line break), its time, the
// "vessel,field" part that names its series, and its value as written (still quoted, if it was).
struct Row {
  // Byte offsets into the csv; end lies past the row's line break, or at the text's end for a last
  // row without one.
  size_t start = 0, end = 0;
  double time = 0;
  std::string_view series, value;
};

// Skips a CSV field from `at`: a quoted one up to its closing quote, a plain one up to `stop`.
size_t SkipField(std::string_view text, size_t at, char stop) {
  // Inside quotes a doubled quote is an escaped one and is stepped over; an unclosed quote runs to
  // the end of the text.
  if (at < text.size() && text[at] == '"') {
    for (at = at + 1; at < text.size(); ++at) {
      if (text[at] != '"') continue;
      if (at + 1 < text.size() && text[at + 1] == '"') ++at;
      else return at + 1;
    }
    return text.size();
  }
  const size_t found = text.find(stop, at);
  return found == text.npos ? text.size() : found;
}

std::vector<Row> Rows(std::string_view csv) {
  std::vector<Row> rows;
  // The header line is skipped, so a text without a line break yields no rows.
  size_t at = csv.find('\n');
  at = at == csv.npos ? csv.size() : at + 1;
  while (at < csv.size()) {
    Row row;
    row.start = at;
    row.time = std::strtod(csv.data() + at, nullptr);
    const size_t vessel = csv.find(',', at) + 1;
    const size_t field = SkipField(csv, vessel, ',') + 1;
    const size_t value = SkipField(csv, field, ',') + 1;
    const size_t end = SkipField(csv, std::min(value, csv.size()), '\n');
    // The series spans the vessel and field columns and the comma between them, e.g.
    // "\"A,B\",sine".
    row.series = csv.substr(vessel, value - 1 - vessel);
    row.value = csv.substr(std::min(value, csv.size()), end - std::min(value, csv.size()));
    row.end = std::min(end + 1, csv.size());
    rows.push_back(row);
    at = row.end;
  }
  return rows;
}

// Up to three numbers of a value ("1.5", "1 2 3"); false for a text.
bool Numbers(std::string_view value, double (&numbers)[3], int& count) {
  const std::string text(value);
  const char* at = text.c_str();
  count = 0;
  while (*at && count < 3) {
    char* end = nullptr;
    numbers[count] = std::strtod(at, &end);
    if (end == at) return false;
    ++count;
    at = end;
    while (*at == ' ') ++at;
  }
  // An empty value gives count 0, so it counts as text; "1 2 3 4" stops after three numbers with
  // "4" left over, so it is text too.
  return count > 0 && *at == '\0';
}

// A series' rows chosen within the present column of time.
struct Column {
  long index = -1;
  size_t first = 0, last = 0;
  size_t lowest[3] = {}, highest[3] = {};
  double low[3] = {}, high[3] = {};
};

}  // namespace

ThinnedTrace ThinTrace(std::string_view csv) {
  ThinnedTrace thinned;
  const std::vector<Row> rows = Rows(csv);
  thinned.rows = rows.size();
  const double end = rows.empty() ? 0 : rows.back().time;
  std::vector<char> keep(rows.size(), 0);
  std::unordered_map<std::string_view, Column> columns;
  auto close = [&](const Column& column, int count) {
    if (column.index < 0) return;
    // A fresh Column has index -1 and marks nothing.
    keep[column.first] = keep[column.last] = 1;
    for (int c = 0; c < count; ++c) keep[column.lowest[c]] = keep[column.highest[c]] = 1;
  };
  std::unordered_map<std::string_view, int> widths;
  for (size_t k = 0; k < rows.size(); ++k) {
    const Row& row = rows[k];
    const std::string_view field = row.series.substr(row.series.rfind(',') + 1);
    double numbers[3];
    int count = 0;
    const bool numeric = Numbers(row.value, numbers, count);
    bool finite = numeric;
    for (int c = 0; c < count; ++c) finite = finite && std::isfinite(numbers[c]);
    if (field == "event" || field == "keydown" || field == "failure" || (numeric && !finite)) {
      keep[k] = 1;
      continue;
    }
    // The 1e-9 keeps the last row in the last column: at time == end, floor(1500 - 1e-9) gives
    // 1499, not 1500.
    const long index = end > 0 ? std::lround(std::floor(row.time / end * (kThinColumns - 1e-9))) : 0;
    Column& column = columns[row.series];
    int& width = widths[row.series];
    if (column.index != index) {
      close(column, width);
      column = Column{};
      column.index = index;
      column.first = k;
      // The column's component count is taken from its first row; later rows compare only that
      // many components.
      width = count;
      for (int c = 0; c < count; ++c) {
        column.lowest[c] = column.highest[c] = k;
        column.low[c] = column.high[c] = numbers[c];
      }
    }
    column.last = k;
    for (int c = 0; c < count && c < width; ++c) {
      if (numbers[c] < column.low[c]) column.low[c] = numbers[c], column.lowest[c] = k;
      if (numbers[c] > column.high[c]) column.high[c] = numbers[c], column.highest[c] = k;
    }
  }
  // Each series' last column is still open after the loop.
  for (const auto& [series, column] : columns) close(column, widths[series]);
  const size_t header = csv.find('\n');
  thinned.csv.reserve(csv.size() / 2);
  thinned.csv.append(csv.substr(0, header == csv.npos ? csv.size() : header + 1));
  for (size_t k = 0; k < rows.size(); ++k) {
    if (!keep[k]) continue;
    thinned.csv.append(csv.substr(rows[k].start, rows[k].end - rows[k].start));
    ++thinned.keptRows;
  }
  return thinned;
}

}  // namespace varn
