// AboutBox: the version dialog (template 100), opened from the system-menu
// item "ﾊﾞｰｼﾞｮﾝ情報(&A)" and the notification-area menu. It shows
// "Version 1.50" in control 1016; OK and Escape close it.
#pragma once

#include <string>

#include "platform/window/window_system.h"

class AboutBox : public win::DialogBase {
 public:
  // No parent window. The version text is "Version %s" of the program's
  // version.
  explicit AboutBox(win::HINSTANCE module);
  ~AboutBox() override;

  const std::string& VersionText() const { return version_; }

 protected:
  // The framework's initialisation, then the data exchange: control 1016
  // shows the version text.
  bool OnInitDialog() override;

 private:
  std::string version_;
};
