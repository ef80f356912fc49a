// Interface of the platform layer: code above the layer may include this header.
// Where the running program lies, for what is installed beside it (the Qt
// window module, the example scenario, the gate program): the folder of
// /proc/self/exe, with symbolic links resolved by the kernel.
#pragma once

#include <string>

namespace win {

// "/usr/bin" for /usr/bin/quentor, "/" for a program in the root folder, "."
// when the kernel does not say.
std::string ProgramFolder();

}  // namespace win
