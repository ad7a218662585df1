#include "report.h"

#include "json_writer.h"
#include "thin_trace.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace varn {

// The page's parts, compiled in from their own files (see CMakeLists.txt).
extern const char kReportChartJs[];
extern const char kReportThreeJs[];
extern const char kReportJs[];
extern const char kReportCss[];

namespace {

// JSON text made safe inside a <script> element: '<' appears only in strings, where \u003c
// reads the same, so no "</script>" or "<!--" can end or confuse the element.
std::string ScriptSafe(std::string_view json) {
  std::string safe;
  safe.reserve(json.size() + 64);
  for (char c : json) {
    if (c == '<') safe += "\\u003c";
    else safe += c;
  }
  return safe;
}

// Text as the content of an HTML element: '&' and '<' as character references, and a carriage
// return too, so that the parser keeps it. Plain runs are copied whole; each character sought
// is found by its own scan, which is much faster over a long text than testing every character.
void AppendHtmlText(std::string& html, std::string_view text) {
  const char special[] = {'&', '<', '\r'};
  const char* const references[] = {"&amp;", "&lt;", "&#13;"};
  size_t next[3];
  for (int k = 0; k < 3; ++k) next[k] = text.find(special[k]);
  size_t from = 0;
  for (;;) {
    const int k = static_cast<int>(std::min_element(next, next + 3) - next);
    if (next[k] == std::string_view::npos) break;
    html.append(text, from, next[k] - from);
    html += references[k];
    from = next[k] + 1;
    next[k] = text.find(special[k], from);
  }
  html.append(text.substr(from));
}

// Whether a vessel flew, faster than the kFlyingSpeed in m/s (vessels on the ground stand
// still): the 3D view and its library are only for such runs.
const double kFlyingSpeed = 30;
bool SomeVesselFlew(std::string_view csv) {
  // A searcher that skips ahead, not one that stops at every comma of a long trace.
  const std::string_view field = ",airspeed,";
  const std::boyer_moore_horspool_searcher searcher(field.begin(), field.end());
  for (auto at = std::search(csv.begin(), csv.end(), searcher); at != csv.end();
       at = std::search(at + 1, csv.end(), searcher))
    if (std::strtod(&*at + field.size(), nullptr) > kFlyingSpeed) return true;
  return false;
}

std::string SummaryJson(const ReportInput& input, const ThinnedTrace& thinned) {
  JsonWriter json;
  json.BeginObject();
  json.Key("program").String(input.program);
  json.Key("scenario").String(input.scenario);
  json.Key("script").String(input.script);
  json.Key("step").Number(input.step);
  json.Key("traceEvery").Number(input.traceEvery);
  json.Key("hostBuild").Int(input.hostBuild);
  json.Key("traceRows").Int(static_cast<long long>(thinned.rows));
  json.Key("keptRows").Int(static_cast<long long>(thinned.keptRows));
  json.Key("thinColumns").Int(kThinColumns);
  json.Key("scriptLines").BeginArray();
  for (const auto& line : input.scriptLines) {
    json.BeginArray();
    json.Number(line.time);
    json.String(line.text);
    json.EndArray();
  }
  json.EndArray();
  json.EndObject();
  return json.Text();
}

}  // namespace

ReportPage BuildReport(const ReportInput& input) {
  ReportPage page;
  std::string& html = page.head;
  html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendHtmlText(html, input.scenario);
  html += " - varnsim report</title>\n<style>\n";
  html += kReportCss;
  html += "</style>\n</head>\n<body>\n<main id=\"report\"></main>\n";
  // The trace as it was written, in an element whose text the parser takes as it is.
  html += "<textarea id=\"trace\" hidden>\n";
  ThinnedTrace thinned;
  if (input.traceCsv.size() > kThinFromBytes) thinned = ThinTrace(input.traceCsv);
  const std::string_view csv = thinned.rows ? std::string_view(thinned.csv) : input.traceCsv;
  if (csv.find('&') == csv.npos && csv.find('<') == csv.npos && csv.find('\r') == csv.npos) {
    if (thinned.rows) page.ownTrace = std::move(thinned.csv);
    page.trace = thinned.rows ? std::string_view(page.ownTrace) : csv;
  } else {
    AppendHtmlText(page.ownTrace, csv);
    page.trace = page.ownTrace;
  }
  std::string& tail = page.tail;
  tail += "</textarea>\n";
  // Errors of any script below are kept for the page's own verdict.
  tail += "<script>window.reportErrors = []; window.addEventListener('error', function (e) "
          "{ window.reportErrors.push(String(e.message)); });</script>\n<script>\n";
  tail += kReportChartJs;
  // The 3D library only where a vessel flew, the one thing it draws.
  if (SomeVesselFlew(input.traceCsv)) {
    tail += "\n</script>\n<script>\n";
    tail += kReportThreeJs;
  }
  tail += "\n</script>\n<script>\nconst REPORT_SUMMARY = " + ScriptSafe(SummaryJson(input, thinned)) + ";\n";
  tail += "const REPORT_DUMP = " + ScriptSafe(input.dumpJson.empty() ? "{}" : input.dumpJson) + ";\n";
  tail += "</script>\n<script>\n";
  tail += kReportJs;
  tail += "\n</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace varn
