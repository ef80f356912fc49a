// Internal to platform/window/qt/: not for code outside this subsystem.
// A report of what is on screen, for the window tests: with the environment
// variable QUENTOR_QT_STATE naming a file, the backend rewrites that file
// (atomically, by rename) whenever what it shows changes, checked ten times a
// second, also while a menu or message box runs its own loop.
//
// One record per line, fields separated by tabs; texts last, with "\\",
// tab and line end written as \\ \t \n. Coordinates are screen pixels.
//   metrics  caption=N  titled=L,T,R,B  bordered=L,T,R,B
//   window   N  template=ID  xid=X11-WINDOW  visible=0|1  iconic=0|1  topmost=0|1
//            enabled=0|1  style=0xXXXXXXXX  decoration=titled|bordered|none
//            rect=L,T,R,B  client=X,Y,W,H  frame=L,T,R,B|unknown
//            font=FAMILY  units=X,Y  title=TEXT
//   control  N  ID  KIND  X,Y,W,H  TEXT  need=W   (KIND label|value|group|button|icon;
//                                       W: the pixels the text needs, 0 for none)
//   menu     popup|system  X,Y,W,H
//   item     ID  checked=0|1  separator=0|1  enabled=0|1  X,Y,W,H  TEXT
//   box      X,Y,W,H  xid=X11-WINDOW  icon=N  title=TITLE  text=TEXT
//   button   X,Y,W,H  default=0|1  TEXT      (of the box above)
//   tray     ID  window=N  resource=N  visible=0|1  X,Y,W,H  TIP
// Windows are numbered in creation order (N), the menu and box records
// describe what is open, innermost last.
#pragma once

#include <QString>
#include <QTimer>

#include <string>

#include "platform/window/qt/backend_context.h"

namespace win::qt {

class StateReport {
 public:
  StateReport(BackendContext& context, QString path);
  // The report as it would be written now.
  std::string Render() const;

 private:
  void WriteIfChanged();

  BackendContext& context_;
  QString path_;
  QTimer timer_;
  std::string last_;
};

}  // namespace win::qt
