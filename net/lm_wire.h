// The status wire protocol of QUENTOR, the one definition for both ends: the
// monitor's UDP server (net/) and the plug-in library QUENLINK (plugin/).
//
// One request is one UDP datagram of exactly one byte, the command code; one
// reply is one datagram, an LMDATA (code 1) or an LMSTATUS (the others). The
// records are bytes only, so they have no byte order. Self-contained: besides
// the standard headers it needs only platform/sockets/winsock_types.h, which defines
// no macros and nothing outside namespace win.
#pragma once

#include <cstddef>

#include "platform/sockets/winsock_types.h"

// The monitor's server port (an IPv4 UDP port on the any-address).
constexpr unsigned short LM_PORT = 10005;

// The monitor's version text, sent in LMSTATUS and shown in the version dialog;
// the build checks it against project(VERSION) (net/dispatch.cpp).
constexpr char LM_VERSION_TEXT[] = "1.50";

// Request codes. The byte on the wire is signed: 128 to 255 arrive as -128 to -1.
enum class LmCommand : signed char {
  Test = 0,   // no action; LMSTATUS
  Get = 1,    // the latest readings; LMDATA
  Start = 2,  // resume a paused measurement; LMSTATUS
  Stop = 3,   // pause a running measurement; LMSTATUS
  Low = 4,    // HighMonitor off (idle priority class); LMSTATUS
  High = 5,   // HighMonitor on (high priority class); LMSTATUS
};
constexpr int LM_COMMAND_COUNT = 6;

// "Test", "Get", "Start", "Stop", "Low", "High"; nullptr for any other code.
constexpr const char* LmCommandName(int code) {
  constexpr const char* kNames[LM_COMMAND_COUNT] = {"Test", "Get", "Start", "Stop", "Low", "High"};
  return code >= 0 && code < LM_COMMAND_COUNT ? kNames[code] : nullptr;
}

// Width of one LMDATA text field: at most 7 ASCII characters and a zero byte.
constexpr std::size_t LM_FIELD_SIZE = 8;

// The readings: thirteen zero-filled texts exactly as the status window shows
// them ("%2.1f" temperatures, "%2.2f" volts, "%d" rpm), no unit. Note the
// order: temperatures, voltages, then fans. All zero before the first cycle.
struct LMDATA {
  char CPU[LM_FIELD_SIZE];
  char PWR[LM_FIELD_SIZE];
  char SYS[LM_FIELD_SIZE];
  char VID[LM_FIELD_SIZE];
  char VTT[LM_FIELD_SIZE];
  char P33V[LM_FIELD_SIZE];
  char P5V[LM_FIELD_SIZE];
  char M5V[LM_FIELD_SIZE];
  char P12V[LM_FIELD_SIZE];
  char M12V[LM_FIELD_SIZE];
  char Fan1[LM_FIELD_SIZE];
  char Fan2[LM_FIELD_SIZE];
  char Fan3[LM_FIELD_SIZE];
};
static_assert(sizeof(LMDATA) == 104, "LMDATA is 104 bytes on the wire");
static_assert(alignof(LMDATA) == 1, "LMDATA has no padding");
static_assert(offsetof(LMDATA, CPU) == 0);
static_assert(offsetof(LMDATA, PWR) == 8);
static_assert(offsetof(LMDATA, SYS) == 16);
static_assert(offsetof(LMDATA, VID) == 24);
static_assert(offsetof(LMDATA, VTT) == 32);
static_assert(offsetof(LMDATA, P33V) == 40);
static_assert(offsetof(LMDATA, P5V) == 48);
static_assert(offsetof(LMDATA, M5V) == 56);
static_assert(offsetof(LMDATA, P12V) == 64);
static_assert(offsetof(LMDATA, M12V) == 72);
static_assert(offsetof(LMDATA, Fan1) == 80);
static_assert(offsetof(LMDATA, Fan2) == 88);
static_assert(offsetof(LMDATA, Fan3) == 96);

// Result byte of LMSTATUS: 255 only when a Start or Stop could not switch.
constexpr unsigned char LM_RESULT_OK = 0;
constexpr unsigned char LM_RESULT_FAILED = 255;

// The status record, filled after the command's action (the state after it).
// Bytes 8 to 14 are the low 8 bits of the monitor's in-memory settings.
struct LMSTATUS {
  char Version[5];            // "1.50" and a zero byte
  unsigned char Result;       // LM_RESULT_OK or LM_RESULT_FAILED
  unsigned char Running;      // 1 measuring, 0 paused
  unsigned char Warning;      // 1 after a check that found a condition, else AnimeDebug
  unsigned char TaskBar;
  unsigned char Style;
  unsigned char Iconic;
  unsigned char TopMost;
  unsigned char NoSave;
  unsigned char WarnDialog;
  unsigned char HighMonitor;
};
static_assert(sizeof(LMSTATUS) == 15, "LMSTATUS is 15 bytes on the wire");
static_assert(alignof(LMSTATUS) == 1, "LMSTATUS has no padding");
static_assert(offsetof(LMSTATUS, Version) == 0);
static_assert(offsetof(LMSTATUS, Result) == 5);
static_assert(offsetof(LMSTATUS, Running) == 6);
static_assert(offsetof(LMSTATUS, Warning) == 7);
static_assert(offsetof(LMSTATUS, TaskBar) == 8);
static_assert(offsetof(LMSTATUS, Style) == 9);
static_assert(offsetof(LMSTATUS, Iconic) == 10);
static_assert(offsetof(LMSTATUS, TopMost) == 11);
static_assert(offsetof(LMSTATUS, NoSave) == 12);
static_assert(offsetof(LMSTATUS, WarnDialog) == 13);
static_assert(offsetof(LMSTATUS, HighMonitor) == 14);
static_assert(sizeof(LM_VERSION_TEXT) == sizeof(LMSTATUS::Version),
              "the version text and its zero byte fill the Version field");

// One start-up of the socket library (WSAStartup for version 1.1). The
// monitor's server thread holds one for its whole run; every QUENLINK object
// holds one. The monitor links the socket calls directly (net/socklib.cpp);
// the plug-in calls them through its run-time entry-point table
// (plugin/socklib.cpp). The member layout is part of QUENLINK's binary
// interface.
class SOCKLIB {
 public:
  // Clears the area (and the start-up record); starts nothing.
  SOCKLIB();
  // Does nothing: releasing the library is the owner's explicit Cleanup().
  ~SOCKLIB() {}
  // Copies all members unchanged.
  SOCKLIB& operator=(const SOCKLIB& other);

  // WSAStartup(0x0101): 0 when the library accepts, -1 otherwise.
  int Startup();
  // WSACleanup: 0 on success, -1 otherwise.
  int Cleanup();

  // Reserved; SOCKLIB's own operations never touch it after the constructor.
  char m_Area[256];
  win::WSADATA m_WSAData;
};
static_assert(offsetof(SOCKLIB, m_Area) == 0);
static_assert(offsetof(SOCKLIB, m_WSAData) == 256);
#if defined(__x86_64__)
static_assert(sizeof(win::WSADATA) == 408, "WSADATA layout on x86_64");
static_assert(sizeof(SOCKLIB) == 664, "SOCKLIB layout on x86_64");
#endif
