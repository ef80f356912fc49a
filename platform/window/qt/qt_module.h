// Interface of the platform layer: code above the layer may include this header.
// The Qt backend as a module of its own (libquentor-qt.so), loaded only when
// the program opens a window: a program that runs headless never maps Qt.
//
// The module lives beside the program (the folder of /proc/self/exe), or, in
// an installed tree, in ../lib/quentor relative to it. It resolves the window
// system's functions from the program that loads it, so only a program that
// links the whole window system (quentor does) may load it. Needs no Qt
// headers or libraries itself.
#pragma once

#include <memory>
#include <string>

#include "platform/window/window_system.h"

namespace win {

// The module's file name and the C entry point that it exports:
//   Backend* QuentorCreateQtBackend(int* argc, char** argv)
// which does what CreateQtBackend(argc, argv) does (qt_backend.h).
inline constexpr char kQtModuleFile[] = "libquentor-qt.so";
inline constexpr char kQtModuleEntry[] = "QuentorCreateQtBackend";

// Loads the module and builds the backend (see CreateQtBackend). nullptr when
// the module is missing or cannot be loaded; error then says which file and
// why. The module stays loaded for the rest of the process.
std::unique_ptr<Backend> LoadQtBackend(int& argc, char** argv, std::string& error);

}  // namespace win
