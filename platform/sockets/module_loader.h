// Interface of the platform layer: code above the layer may include this header.
// The module loader in the Win32 manner, over dlopen/dlsym/dlclose.
//
// A name with a slash is a file path and is loaded as it is. Any other name
// is a module name in the Windows form, case-insensitive: "WSOCK32.DLL" (or
// "wsock32") means the file libwsock32.so in the private folder "quentor/"
// of the folder of THE CALLING LIBRARY (the shared object or program whose
// code called LoadLibraryA), as installed: /usr/lib/<triplet>/libquenlink.so.1
// loads /usr/lib/<triplet>/quentor/libwsock32.so, a Windows stand-in that no
// other program finds on the library path; failing that, libwsock32.so
// beside the calling library, as in the build tree. There is no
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
#include <vector>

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

// Every file LoadLibraryA(name) tries, in order: for a module name the
// private folder's file first ("/quentor/libwsock32.so"), then ModuleFilePath;
// a path alone.
std::vector<std::string> ModuleFileCandidates(const std::string& name, const std::string& callerDir);

}  // namespace win
