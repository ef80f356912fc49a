// QUENLINK: the client library of the QUENTOR status service (libquenlink.so).
//
// One QUENLINK object is one connection to one monitor over UDP. A host
// program links libquenlink.so or loads it with dlopen and binds to the
// exported (Itanium-mangled) names of the class, for instance
//   _ZN8QUENLINKC1Ev                       QUENLINK::QUENLINK()
//   _ZN8QUENLINK6CreateEPKc                QUENLINK::Create(const char*)
//   _ZN8QUENLINK3GetER6LMDATAj             QUENLINK::Get(LMDATA&, unsigned int)
// (docs/network.md lists them all). The host provides the object's storage:
// the member layout below is part of the binary interface.
//
// Self-contained: this header needs net/lm_wire.h and platform/sockets/winsock_types.h
// beside it (the three files are the public header set) and nothing else; it
// defines no macros and can be included with the POSIX socket headers.
//
// Sequence: construct, Create(host) once, commands as often as needed,
// Destroy() once, destruct. Create() and Destroy() of all objects run on one
// thread or one after the other; one object is used by one thread at a time.
#pragma once

#include "net/lm_wire.h"
#include "platform/sockets/winsock_types.h"

// A module handle (the loaded socket library), opaque to hosts.
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;

// The run-time loader of the socket library "WSOCK32.DLL" (libwsock32.so
// beside libquenlink.so). One process-wide load shared by a count.
int WS32LIB_LoadDLL();                 // 0 loaded or shared, -1 failed
void WS32LIB_UnloadDLL();              // gives back one load; at 0 nothing
int WS32LIB_IsLoadDLL();               // 1 while the count is above 0, else 0
unsigned int WS32LIB_GetLoadCount();   // the count
HINSTANCE WS32LIB_GetDLLHandle();      // the library, or nullptr

// The library's UDP endpoint towards one monitor. Hosts see it only as part
// of QUENLINK's layout (and its exported assignment); its operations are the
// library's own.
class UDPCSock {
 public:
  // Results.
  static constexpr int kOk = 0;
  static constexpr int kFailed = -1;
  static constexpr int kWaitOther = -2;      // woke up, socket not readable
  static constexpr int kForeign = -3;        // a datagram from another sender: discarded
  static constexpr int kWaitTimedOut = -10;
  static constexpr int kWaitReadable = -12;  // a datagram can be read

  UDPCSock();
  ~UDPCSock();  // Close()
  UDPCSock& operator=(const UDPCSock& other);

  int OpenByAddress(win::u_long address, unsigned short port);
  int OpenByName(const char* host, unsigned short port);
  void SetTimeout(unsigned int ms);  // 0: no limit
  int Wait();
  int Send(const char* data, int size);
  // Bytes read from the server address and port, -1 for a failed or empty
  // read (a datagram longer than size is a failed read and is gone), or
  // kForeign for a datagram from anyone else.
  int Receive(char* buffer, int size);
  void Close();

  win::sockaddr_in m_ServerAddr;   // destination of every send
  win::sockaddr_in m_ReplySource;  // sender of the last datagram read
  int m_AddrLen;                   // 16
  win::u_long m_LastPeer;          // network order
  win::hostent* m_pHost;           // the socket library's record of the last lookup
  char* m_pAddrEntry;              // the chosen entry of its address list
  char* m_pAddrText;               // the chosen address as text
  win::SOCKET m_Socket;            // 0 while no socket is open
  unsigned int m_TimeoutSec;
  unsigned int m_TimeoutUsec;
};

class QUENLINK {
 public:
  // Clears the SOCKLIB area; loads and starts nothing.
  QUENLINK();
  // Closes the socket if one is open; gives back nothing else (Destroy does).
  ~QUENLINK();
  // Copies both parts unchanged. The copy shares the socket; it does not own
  // what the original's Create() took, so its Destroy() gives back nothing.
  QUENLINK& operator=(const QUENLINK& other);

  // host: a host name or dotted-decimal IPv4 address, optionally followed by
  // ":port" (1 to 65535; default LM_PORT). 1 ready, 0 failed (after a 0, call
  // Destroy(): it gives back exactly what this object took).
  int Create(const char* host);
  // Closes the socket, releases the socket library start-up and gives back
  // the library load that this object's Create() took; nothing else.
  void Destroy();

  // Commands 0 to 5. timeout in milliseconds, 0 waits without limit. 1 when a
  // reply from the monitor's address and port was read into the record, 0
  // otherwise. A shorter reply writes only its bytes. Datagrams from any
  // other sender are discarded while the wait goes on.
  int Test(LMSTATUS& status, unsigned int timeout);
  int Get(LMDATA& data, unsigned int timeout);
  int Start(LMSTATUS& status, unsigned int timeout);
  int Stop(LMSTATUS& status, unsigned int timeout);
  int Low(LMSTATUS& status, unsigned int timeout);
  int High(LMSTATUS& status, unsigned int timeout);

 private:
  int Command(char code, LMDATA& data, unsigned int timeout);
  int Command(char code, LMSTATUS& status, unsigned int timeout);

  SOCKLIB m_SockLib;
  UDPCSock m_Sock;
};

#if defined(__x86_64__)
static_assert(sizeof(UDPCSock) == 80, "UDPCSock layout on x86_64");
static_assert(sizeof(QUENLINK) == 744, "QUENLINK layout on x86_64");
#endif
