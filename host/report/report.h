// The report of a run: one self-contained HTML page (its charting library, styles and data
// inlined) that opens offline in any browser. It shows a summary of the run, per vessel plots of
// every field of the trace that changed, and each vessel's final state from the dump, folded away.
// The page reads the trace and the dump generically, so new fields and dump keys show up in it
// without a change here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varn {

struct ReportInput {
  std::string program;    // name and version of the program that ran
  std::string scenario;   // the scenario file as given
  std::string script;     // the script file as given, or empty
  double step = 0;        // seconds
  double traceEvery = 0;  // seconds between samples; 0: every step
  int hostBuild = 0;
  // The script's events, as written, with their times.
  struct ScriptLine {
    double time;
    std::string text;
  };
  std::vector<ScriptLine> scriptLines;
  std::string_view dumpJson;  // the dump at the end of the run
  std::string_view traceCsv;  // the trace of the whole run
};

// The page, whose text is head, trace and tail in that order. The trace is the input's own text
// where it needs no escaping (it usually does not), so that a long trace is never copied; the
// input's texts must then outlive the page.
struct ReportPage {
  std::string head, tail;
  std::string escapedTrace;  // the trace with its special characters escaped, if it had any
  std::string_view trace;
};

ReportPage BuildReport(const ReportInput& input);

}  // namespace varn
