// The one export of libquentor-qt.so (platform/window/qt/qt_module.h).
#include "platform/window/qt/qt_backend.h"

extern "C" __attribute__((visibility("default"))) win::Backend* QuentorCreateQtBackend(int* argc, char** argv) {
  return win::CreateQtBackend(*argc, argv).release();
}
