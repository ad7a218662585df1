// The report of a run: one self-contained HTML page (its charting and 3D libraries, styles and
// data inlined) that opens offline in any browser. It shows a summary of the run (and its failure,
// if it failed), per vessel plots of every field of the trace that changed with the run's events
// marked, a 3D view of the flying vessels, and each vessel's final state from the dump.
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
// where it needs neither thinning nor escaping (it usually does not), so that a long trace is
// never copied; the input's texts must then outlive the page. A trace longer than
// kThinFromBytes is thinned (thin_trace.h), so that a long run's page stays a few megabytes.
struct ReportPage {
  std::string head, tail;
  std::string ownTrace;  // the trace thinned or with its special characters escaped, if it was
  std::string_view trace;
};

const size_t kThinFromBytes = 2500000;

ReportPage BuildReport(const ReportInput& input);

}  // namespace varn
