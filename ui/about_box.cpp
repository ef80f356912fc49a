/*
 * Builds the version text once in the constructor and writes it to its control after the base
 * class has initialised the dialog.
 */
#include "ui/about_box.h"

#include "monitor/settings.h"
#include "ui/resources.h"

AboutBox::AboutBox(win::HINSTANCE module)
    : win::DialogBase(module, IDD_ABOUTBOX, nullptr),
      version_(std::string("Version ") + kProfileVersion) {}

AboutBox::~AboutBox() = default;

bool AboutBox::OnInitDialog() {
  const bool focus = DialogBase::OnInitDialog();
  SetDlgItemText(IDC_VERSION, version_);
  return focus;
}
