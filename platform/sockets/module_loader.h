// Interface of the platform layer: code above the layer may include this header.
// The module loader in the Win32 manner, over dlopen/dlsym/dlclose.
//
// A name with a slash is a file path and is loaded as it is. Any other name
// is a module name in the Windows form, case-insensitive: "WSOCK32.DLL" (or
// "wsock32") means the file libwsock32.so BESIDE THE CALLING LIBRARY, the
// shared object (or program) whose code called LoadLibraryA. There is no
// search of LD_LIBRARY_PATH or the system folders, so a plug-in can only load
// the socket library it was installed with. Tests point the loader at another
// build by placing the calling library and that build in one folder, or by
// loading a path.
//
// GetProcAddress finds only the module's OWN exports, as on Windows: a name
// that the module itself lacks does not resolve, even when one of the
// libraries it depends on (the C library, say) defines it.
#pragma once

#include <string>

namespace win {

struct ModuleObject;
using HMODULE = ModuleObject*;
using FARPROC = void (*)();

// nullptr when the file is missing or cannot be loaded.
HMODULE LoadLibraryA(const char* name);
// nullptr when the module does not export the name itself.
FARPROC GetProcAddress(HMODULE module, const char* name);
// False for nullptr or a failed unload.
bool FreeLibrary(HMODULE module);

// The file that LoadLibraryA(name) opens when called from code whose shared
// object lives in callerDir: "WSOCK32.DLL" -> callerDir + "/libwsock32.so".
std::string ModuleFilePath(const std::string& name, const std::string& callerDir);

}  // namespace win
