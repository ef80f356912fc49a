// Internal to platform/sockets/wsock32/: not for code outside this subsystem.
// State shared by the two halves of the Windows Sockets stand-in: the
// process-wide start-up count and the calling thread's last error.
#pragma once

namespace win::wsock {

// True while at least one WSAStartup is outstanding; otherwise sets the last
// error to WSANOTINITIALISED and returns false.
bool RequireStarted();

// Sets the thread's last error and returns SOCKET_ERROR (-1).
int Fail(int wsaError);

}  // namespace win::wsock
