// Reads the Qt backend's state report (QUENTOR_QT_STATE, described in
// platform/window/qt/state_report.h) of a running program.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/gui/x_session.h"

namespace guitest {

struct ReportRecord {
  std::string kind;
  std::vector<std::string> fields;          // after the kind, in order
  std::map<std::string, std::string> named;  // the name=value fields
  std::string Named(const std::string& name) const {
    const auto it = named.find(name);
    return it != named.end() ? it->second : std::string();
  }
};

// The records of the report file as it is now (empty when there is none).
std::vector<ReportRecord> ReadReport(const std::string& path);

// "X,Y,W,H" as a rectangle; "L,T,R,B" as four numbers.
XRect ParseBox(const std::string& text);
std::vector<int> ParseNumbers(const std::string& text);
// Undoes the report's escapes (\\, \t, \n).
std::string Unescape(const std::string& text);

}  // namespace guitest
