/*
 * Opens a shared library found relative to the code that asks for it and looks up functions in it.
 * LoadLibraryA turns its return address into the caller's folder, builds candidate paths from that
 * folder and the name, and hands them to dlopen in order until one opens. The handle is dlopen's
 * own pointer, so GetProcAddress and FreeLibrary pass it straight back to the dl functions and no
 * table of modules is kept.
 */
#include "platform/sockets/module_loader.h"

#include <dlfcn.h>
#include <link.h>

#include <cctype>

namespace win {
namespace {

// dladdr names the object file that holds the address. An unknown address or a file name without a
// slash gives ".", and a file directly under the root gives "/".
std::string DirectoryOf(const void* code) {
  Dl_info info{};
  if (code == nullptr || dladdr(code, &info) == 0 || info.dli_fname == nullptr) return ".";
  const std::string file = info.dli_fname;
  const std::string::size_type slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

std::string ModuleFilePath(const std::string& name, const std::string& callerDir) {
  if (name.find('/') != std::string::npos) return name;
  std::string stem;
  for (char c : name) stem += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string dll = ".dll";
  // The strict size test keeps a bare ".dll" whole: "wsock32.dll" shrinks to "wsock32", while
  // ".dll" stays as it is.
  if (stem.size() > dll.size() && stem.compare(stem.size() - dll.size(), dll.size(), dll) == 0) {
    stem.resize(stem.size() - dll.size());
  }
  return callerDir + "/lib" + stem + ".so";
}

std::vector<std::string> ModuleFileCandidates(const std::string& name,
                                              const std::string& callerDir) {
  if (name.find('/') != std::string::npos) return {name};
  const std::string beside = ModuleFilePath(name, callerDir);
  const std::string file = beside.substr(callerDir.size());  // "/libwsock32.so"
  return {callerDir + "/quentor" + file, beside};
}

// noinline: the return address must be in the caller's object.
__attribute__((noinline)) HMODULE LoadLibraryA(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  for (const std::string& path :
       ModuleFileCandidates(name, DirectoryOf(__builtin_return_address(0)))) {
    // RTLD_LOCAL: the module's names never join the process's global scope,
    // so a Windows "socket" or "select" never stands in for the C library's.
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      return static_cast<HMODULE>(module);
    }
  }
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  void* handle = module;
  dlerror();
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) return nullptr;
  // dlsym also searches the module's dependencies; keep only its own exports.
  link_map* own = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) return nullptr;
  Dl_info info{};
  link_map* found = nullptr;
  // The dynamic linker keeps one link_map per loaded object, so equal pointers mean that the
  // symbol's address lies in the module itself.
  if (dladdr1(symbol, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) == 0 || found != own) {
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

bool FreeLibrary(HMODULE module) {
  if (module == nullptr) return false;
  return dlclose(module) == 0;
}

}  // namespace win
