#include "platform/window/qt/qt_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include "platform/system/program_folder.h"
#include "platform/system/translate.h"

namespace win {
namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

std::unique_ptr<Backend> LoadQtBackend(int& argc, char** argv, std::string& error) {
  const std::string dir = ProgramFolder();
  const std::string beside = dir + "/" + kQtModuleFile;
  const std::string installed = dir + "/../lib/quentor/" + kQtModuleFile;
  const std::string& path = Exists(beside) || !Exists(installed) ? beside : installed;
  if (!Exists(path)) {
    // An installed monitor without its window lacks the package that holds it.
    error = Format(Tr("the Qt window module %s is missing (looked for %s and %s); the package quentor-desktop "
                      "provides it"),
                   kQtModuleFile, beside.c_str(), installed.c_str());
    return nullptr;
  }
  // RTLD_LOCAL: Qt's names stay out of the program's global scope. The
  // handle is never closed: the backend's code and Qt's must outlive every
  // window, and a process that opened Qt keeps it to its end anyway.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    error = Format(Tr("the Qt window module %s cannot be loaded: %s"), path.c_str(),
                   why != nullptr ? why : Tr("unknown error"));
    return nullptr;
  }
  using Entry = Backend* (*)(int*, char**);
  auto create = reinterpret_cast<Entry>(dlsym(module, kQtModuleEntry));
  if (create == nullptr) {
    error = Format(Tr("the Qt window module %s lacks its entry point %s"), path.c_str(), kQtModuleEntry);
    return nullptr;
  }
  return std::unique_ptr<Backend>(create(&argc, argv));
}

}  // namespace win
