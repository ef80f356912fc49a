/*
 * Formats the version text once, in the constructor, and copies it into the dialog's version
 * control whenever the dialog is initialised.
 */
#include "ui/about_box.h"

#include <cstdio>

#include "monitor/settings.h"
#include "platform/system/translate.h"
#include "ui/resources.h"

namespace {
std::string FormatVersion(const char* version) {
  char text[64];
  // snprintf cuts a longer translated text to 63 bytes plus the zero.
  std::snprintf(text, sizeof text, win::Tr("Version %s"), version);
  return text;
}
}  // namespace

AboutBox::AboutBox(win::HINSTANCE module)
    : win::DialogBase(module, IDD_ABOUTBOX, nullptr),
      version_(FormatVersion(kProfileVersion)) {}

AboutBox::~AboutBox() = default;

bool AboutBox::OnInitDialog() {
  const bool focus = DialogBase::OnInitDialog();
  SetDlgItemText(IDC_VERSION, version_);
  return focus;
}
