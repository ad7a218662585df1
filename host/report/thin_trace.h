// The trace as a report page carries it: a long run's rows thinned to what a plot about a
// thousand pixels wide can show. The run is cut into kThinColumns equal spans of time; in each
// span, of every numeric field the rows that set each component's lowest and highest value and
// the span's first and last rows are kept, of every text field the first and last rows. Every
// event, key and failure row and every row whose value is not a finite number is kept. Rows stay
// in order.
#pragma once

#include <string>
#include <string_view>

namespace varn {

const int kThinColumns = 1500;

struct ThinnedTrace {
  std::string csv;  // header and kept rows
  size_t rows = 0, keptRows = 0;
};

// csv: a trace as the trace recorder writes it (header line, then "time,vessel,field,value").
ThinnedTrace ThinTrace(std::string_view csv);

}  // namespace varn
