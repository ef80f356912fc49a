// A text file rewritten whole by rename, so a reader never sees half of it:
// quengraph's state report for the window tests (QUENGRAPH_STATE=FILE).
//   view       from=MS  to=MS  span=WORD|-  follow=0|1   (-: a span of no button)
//   button     SPAN  x=X  y=Y  w=W  h=H  checked=0|1   (screen pixels)
//   plot       CHART  x=X  y=Y  w=W  h=H        (screen pixels of the plot area)
//   series     NAME  n=N  T:V,T:V,...           (the points drawn; a line more
//                                               for each break at a gap)
//   band       warning|paused|silent  from=MS  to=MS
//   threshold  NAME  VALUE
//   stats      NAME  n=N  min=V  max=V  mean=V
//   readout    time=MS  NAME=VALUE ...          (the pointer's moment; "-" no value)
//   report     TEXT
#pragma once

#include <QString>

#include <string>

namespace graph {

class StateFile {
 public:
  explicit StateFile(QString path) : path_(std::move(path)) {}
  // Writes text when it differs from the last one written.
  void Write(const std::string& text);

 private:
  QString path_;
  std::string last_;
};

}  // namespace graph
