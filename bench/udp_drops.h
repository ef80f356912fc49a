// The kernel's count of datagrams it dropped for a UDP socket of this
// machine because the socket's receive queue was full (the last column of
// /proc/net/udp), found by the socket's local port.
#pragma once

// The count for the socket bound to port (on any local address), or -1 when
// no such socket is listed.
long long UdpSocketDrops(unsigned short port);
