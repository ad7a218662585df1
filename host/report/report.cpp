#include "report.h"

#include "json_writer.h"

namespace varn {

// The page's parts, compiled in from their own files (see CMakeLists.txt).
extern const char kReportChartJs[];
extern const char kReportJs[];
extern const char kReportCss[];

namespace {

// JSON text made safe inside a <script> element: '<' appears only in strings, where \u003c
// reads the same, so no "</script>" or "<!--" can end or confuse the element.
std::string ScriptSafe(const std::string& json) {
  std::string safe;
  safe.reserve(json.size() + 64);
  for (char c : json) {
    if (c == '<') safe += "\\u003c";
    else safe += c;
  }
  return safe;
}

std::string HtmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

std::string SummaryJson(const ReportInput& input) {
  JsonWriter json;
  json.BeginObject();
  json.Key("program").String(input.program);
  json.Key("scenario").String(input.scenario);
  json.Key("script").String(input.script);
  json.Key("step").Number(input.step);
  json.Key("traceEvery").Number(input.traceEvery);
  json.Key("hostBuild").Int(input.hostBuild);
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

std::string BuildReport(const ReportInput& input) {
  JsonWriter trace;
  trace.String(input.traceCsv);
  std::string html;
  html.reserve(input.traceCsv.size() + input.dumpJson.size() + 300000);
  html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  html += HtmlText(input.scenario) + " - varnsim report</title>\n<style>\n";
  html += kReportCss;
  html += "</style>\n</head>\n<body>\n<main id=\"report\"></main>\n";
  // Errors of any script below are kept for the page's own verdict.
  html += "<script>window.reportErrors = []; window.addEventListener('error', function (e) "
          "{ window.reportErrors.push(String(e.message)); });</script>\n<script>\n";
  html += kReportChartJs;
  html += "\n</script>\n<script>\nconst REPORT_SUMMARY = " + ScriptSafe(SummaryJson(input)) + ";\n";
  html += "const REPORT_DUMP = " + ScriptSafe(input.dumpJson.empty() ? "{}" : input.dumpJson) + ";\n";
  html += "const REPORT_TRACE = " + ScriptSafe(trace.Text()) + ";\n</script>\n<script>\n";
  html += kReportJs;
  html += "\n</script>\n</body>\n</html>\n";
  return html;
}

}  // namespace varn
