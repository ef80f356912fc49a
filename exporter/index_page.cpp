/*
 * Builds the page as one string: fixed markup joined with the version, time-out and target count,
 * then one list item per target, whose text goes through Html first so that it cannot add markup.
 */
#include "exporter/index_page.h"

#include "quentor_version.h"

namespace exporter {

namespace {

std::string Html(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      // The output is never scanned again, so this ampersand stays single: "a<b&c" becomes
      // "a&lt;b&amp;c".
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string IndexPage(const std::vector<std::string>& targets, unsigned timeoutMs) {
  std::string out =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>quenexporter</title></head>\n<body>\n"
      "<h1>quenexporter " QUENTOR_VERSION_TEXT "</h1>\n"
      "<p>Readings of QUENTOR monitors for Prometheus: <a href=\"/metrics\">/metrics</a>. Each scrape asks "
      "every target (time-out " + std::to_string(timeoutMs) + " ms).</p>\n<h2>Targets (" +
      std::to_string(targets.size()) + ")</h2>\n<ul>\n";
  for (const std::string& t : targets) out += "<li>" + Html(t) + "</li>\n";
  out += "</ul>\n</body></html>\n";
  return out;
}

}  // namespace exporter
