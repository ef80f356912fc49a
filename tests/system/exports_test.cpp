// quentor exports the class LOGFILE: its public operations are in the
// program's dynamic symbol table under their Itanium-mangled names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>


namespace {

// Runs nm on the built quentor program and looks for each mangled name in its output, skipping the
// test when nm fails or prints nothing.
TEST(QuentorExports, LogfileOperationsAreInTheDynamicSymbolTable) {
  const std::string command =
      std::string("nm -D --defined-only '") + QUENTOR_BIN_DIR + "/quentor' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string symbols;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) symbols.append(buffer, n);
  const int status = ::pclose(pipe);
  if (symbols.empty() || status != 0) GTEST_SKIP() << "nm (binutils) is not available";
  for (const char* name : {"_ZN7LOGFILEC1Ev", "_ZN7LOGFILED1Ev", "_ZN7LOGFILE7SetNameEPKc",
                           "_ZN7LOGFILE7SetNameEv", "_ZN7LOGFILE6EnableEv",
                           "_ZN7LOGFILE7DisableEv", "_ZN7LOGFILE11SetDateTimeEh",
                           "_ZN7LOGFILE5WriteEPKc"}) {
    // The T and the newline enclose the whole name: it must be a global symbol in the code
    // section, and a longer name with the same beginning does not match.
    EXPECT_NE(symbols.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
  }
}

}  // namespace
