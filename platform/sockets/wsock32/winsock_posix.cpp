// The half of the Windows Sockets stand-in that talks to the kernel.
//
// libwsock32.so exports the Windows names (socket, bind, recvfrom, ...) as C
// symbols, so inside that library a call of the C library's function of the
// same name would come back to us. Calls here therefore use only C library
// entry points that we do not export: the socket system calls through
// syscall(), recvmsg, sendmsg, ppoll, accept4, close, the _r resolvers.
#include "platform/sockets/winsock.h"

namespace {
// The Windows values, taken before the POSIX headers define macros with the
// same names.
constexpr int kWinAfInet = win::AF_INET;
constexpr int kWinSockStream = win::SOCK_STREAM;
constexpr int kWinSockDgram = win::SOCK_DGRAM;
constexpr int kWinMsgOob = win::MSG_OOB;
constexpr int kWinMsgPeek = win::MSG_PEEK;
constexpr int kWinMsgDontRoute = win::MSG_DONTROUTE;
constexpr int kWinSolSocket = win::SOL_SOCKET;
constexpr int kWinSoReuseAddr = win::SO_REUSEADDR;
constexpr int kWinSoKeepAlive = win::SO_KEEPALIVE;
constexpr int kWinSoBroadcast = win::SO_BROADCAST;
constexpr int kWinSoLinger = win::SO_LINGER;
constexpr int kWinSoSndBuf = win::SO_SNDBUF;
constexpr int kWinSoRcvBuf = win::SO_RCVBUF;
constexpr int kWinSoSndTimeo = win::SO_SNDTIMEO;
constexpr int kWinSoRcvTimeo = win::SO_RCVTIMEO;
constexpr long kWinFionbio = win::FIONBIO;
constexpr int kWinIpprotoTcp = win::IPPROTO_TCP;
constexpr int kWinTcpNoDelay = win::TCP_NODELAY;
constexpr win::u_long kWinInaddrNone = win::INADDR_NONE;
constexpr int kWinSocketError = win::SOCKET_ERROR;
constexpr win::SOCKET kWinInvalidSocket = win::INVALID_SOCKET;
}  // namespace

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sockets/wsock32/wsock_state.h"

namespace win {
namespace {

using wsock::Fail;
using wsock::RequireStarted;

// Folds several kernel errors into one Windows code: EBADF and ENOTSOCK both become WSAENOTSOCK,
// ENFILE joins EMFILE, ENOMEM joins ENOBUFS, and EPIPE joins ESHUTDOWN. EWOULDBLOCK has no case of
// its own because Linux gives it the number of EAGAIN, and a second label with that value would
// not compile. An errno without a case becomes WSAEINVAL.
int WsaFromErrno(int e) {
  switch (e) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case ENOTSOCK: return WSAENOTSOCK;
    case EACCES: return WSAEACCES;
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: return WSAEMFILE;
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEINPROGRESS;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ENOBUFS: return WSAENOBUFS;
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case EPIPE: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

// Reads errno, so it has to follow the failed call directly, before anything else can overwrite
// it.
int FailErrno() { return Fail(WsaFromErrno(errno)); }

// Handle 0 stays "no socket", as on Windows, and is never passed on: a
// closesocket(0) must not close the process's standard input.
bool ValidHandle(SOCKET s) {
  // SOCKET is unsigned while a descriptor is an int, so a handle above INT_MAX would turn negative
  // in Fd. Whether the descriptor is open is not tested here; the kernel answers that with EBADF,
  // which also becomes WSAENOTSOCK.
  if (s != 0 && s != kWinInvalidSocket && s <= static_cast<SOCKET>(INT_MAX)) return true;
  Fail(WSAENOTSOCK);
  return false;
}
int Fd(SOCKET s) { return static_cast<int>(s); }

// A new descriptor never becomes handle 0 (possible when standard input is closed).
int AvoidZero(int fd) {
  // A negative fd from a failed call passes through unchanged.
  if (fd != 0) return fd;
  // Duplicates onto the lowest free descriptor from 1 upward. The CLOEXEC form is needed because a
  // duplicate does not inherit the close-on-exec flag.
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
  ::close(fd);
  // Is -1 when no descriptor was free, so callers test the result again even though the descriptor
  // they passed in was good.
  return moved;
}

// Checks a caller's address and copies it into the form handed to the kernel. Inside namespace win
// the plain name sockaddr_in means the Windows struct; its 16 bytes are laid out as Linux lays
// them out, so it can go to a system call as it is.
bool ToPosix(const sockaddr* name, int namelen, sockaddr_in& out) {
  if (name == nullptr || namelen < static_cast<int>(sizeof(win::sockaddr_in))) {
    Fail(WSAEFAULT);
    return false;
  }
  win::sockaddr_in in;
  // Copied bytewise because the caller's pointer is typed as the generic sockaddr, not as the IPv4
  // struct.
  std::memcpy(&in, name, sizeof in);
  if (in.sin_family != kWinAfInet) {
    Fail(WSAEAFNOSUPPORT);
    return false;
  }
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  // Port and address are in network order on both sides, so neither is swapped.
  out.sin_port = in.sin_port;
  out.sin_addr.s_addr = in.sin_addr.s_addr;
  return true;
}

// Fills a Windows address from a POSIX one; false (WSAEFAULT) when the
// caller's room is too small.
bool FromPosix(const sockaddr_in& in, sockaddr* to, int* tolen) {
  // A null address means the caller does not want it: that is success, and tolen is not looked at.
  if (to == nullptr) return true;
  if (tolen == nullptr || *tolen < static_cast<int>(sizeof(win::sockaddr_in))) {
    Fail(WSAEFAULT);
    return false;
  }
  win::sockaddr_in out;
  std::memset(&out, 0, sizeof out);
  out.sin_family = static_cast<short>(kWinAfInet);
  out.sin_port = in.sin_port;
  out.sin_addr.s_addr = in.sin_addr.s_addr;
  std::memcpy(to, &out, sizeof out);
  *tolen = static_cast<int>(sizeof out);
  return true;
}

// Translates Windows flag bits to the POSIX ones; allowed is a mask of Windows values. Receive
// allows 0x1 | 0x2, so a call with MSG_DONTROUTE (0x4) keeps the bit 0x4 after masking and fails
// with WSAEOPNOTSUPP instead of having the flag dropped unnoticed.
bool MapFlags(int winFlags, int allowed, int& posix) {
  if ((winFlags & ~allowed) != 0) {
    Fail(WSAEOPNOTSUPP);
    return false;
  }
  posix = 0;
  if (winFlags & kWinMsgOob) posix |= MSG_OOB;
  if (winFlags & kWinMsgPeek) posix |= MSG_PEEK;
  if (winFlags & kWinMsgDontRoute) posix |= MSG_DONTROUTE;
  return true;
}

// A datagram socket bound to the any-address answers from the local address
// that its peer's last datagram came to, not from whatever address the route
// back would pick: a client that accepts replies only from the address it
// asked (the plug-in does) then also reaches a monitor through 127.0.1.1, a
// second loopback address or one address of a host with several. The kernel
// tells the arrival address (IP_PKTINFO); this table keeps it per socket.
struct ReplySource {
  // Set by MarkAnyBound; NoteArrival ignores sockets without it.
  bool anyBound = false;
  // False until a first datagram has been noted; the peer and local fields mean nothing before
  // that.
  bool known = false;
  // Peer address and port stay in network order, as they are compared with a destination in that
  // same order.
  std::uint32_t peerAddr = 0;
  std::uint16_t peerPort = 0;
  ::in_addr local{};
};
// Guards g_replySources, since sockets may be used from several threads at once.
std::mutex g_replyLock;
// Keyed by descriptor number, which the kernel hands out again after a close. Entries are
// therefore erased both when a socket is closed and when a new one is created or accepted.
std::unordered_map<int, ReplySource> g_replySources;

void ForgetReplySource(int fd) {
  std::lock_guard<std::mutex> hold(g_replyLock);
  g_replySources.erase(fd);
}

// Asks the kernel to attach the arrival address to received datagrams. If it refuses, no entry is
// made and replies simply leave by the address the route picks. A fresh entry starts with known
// false.
void MarkAnyBound(int fd) {
  const int on = 1;
  if (::syscall(SYS_setsockopt, fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) return;
  std::lock_guard<std::mutex> hold(g_replyLock);
  g_replySources[fd] = ReplySource{true, false, 0, 0, {}};
}

// Stores the arrival address of the datagram just read, together with its sender. One peer is kept
// per socket: a datagram from B replaces what was noted for A, and a later reply to A finds no
// match and leaves by the route's choice.
void NoteArrival(int fd, const sockaddr_in& from, const msghdr& msg) {
  for (cmsghdr* c = CMSG_FIRSTHDR(const_cast<msghdr*>(&msg)); c != nullptr;
       c = CMSG_NXTHDR(const_cast<msghdr*>(&msg), c)) {
    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
    in_pktinfo info;
    // The payload of a control message has no guaranteed alignment for in_pktinfo, hence the copy.
    std::memcpy(&info, CMSG_DATA(c), sizeof info);
    std::lock_guard<std::mutex> hold(g_replyLock);
    auto it = g_replySources.find(fd);
    // Looked up again under the lock, as the socket may have been closed by another thread since
    // the read.
    if (it == g_replySources.end() || !it->second.anyBound) return;
    it->second.known = true;
    it->second.peerAddr = from.sin_addr.s_addr;
    it->second.peerPort = from.sin_port;
    it->second.local = info.ipi_addr;
    return;
  }
}

// An address a reply can be sent from: not the any-address, broadcast or multicast.
bool Unicast(::in_addr a) {
  const std::uint32_t host = ntohl(a.s_addr);
  return host != 0 && host != 0xffffffffu && (host >> 28) != 0xe;
}

// The local address to answer dest from, when dest is the socket's last peer.
bool ReplyAddressFor(int fd, const sockaddr_in& dest, ::in_addr& local) {
  std::lock_guard<std::mutex> hold(g_replyLock);
  auto it = g_replySources.find(fd);
  if (it == g_replySources.end() || !it->second.known) return false;
  // Address and port must both match: after a datagram from port 4000 of a host, a send to port
  // 4001 of the same host gets no stored address.
  if (it->second.peerAddr != dest.sin_addr.s_addr || it->second.peerPort != dest.sin_port) return false;
  if (!Unicast(it->second.local)) return false;  // no unicast arrival
  local = it->second.local;
  return true;
}

// Returns -1 when the kernel cannot tell, which equals neither SOCK_STREAM nor SOCK_DGRAM.
int SocketType(int fd) {
  int type = 0;
  socklen_t len = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return -1;
  return type;
}

// recv and recvfrom: one read; a datagram longer than the buffer fails with
// WSAEMSGSIZE and is consumed (unless peeked), the sender still reported.
int Receive(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
  // Uses recvmsg even for a plain recv, because one call then yields the bytes, the sender, the
  // arrival address and the truncation flag.
  if (!RequireStarted() || !ValidHandle(s)) return kWinSocketError;
  if (len < 0 || (buf == nullptr && len > 0)) return Fail(WSAEFAULT);
  // Tested before the read: discovering too little room afterwards would lose a datagram already
  // taken from the queue.
  if (from != nullptr && (fromlen == nullptr || *fromlen < static_cast<int>(sizeof(win::sockaddr_in)))) {
    return Fail(WSAEFAULT);
  }
  int posixFlags = 0;
  if (!MapFlags(flags, kWinMsgOob | kWinMsgPeek, posixFlags)) return kWinSocketError;
  sockaddr_in source;
  // Zeroed so that the family test below cannot match leftover stack bytes when the kernel
  // supplies no sender.
  std::memset(&source, 0, sizeof source);
  iovec iov{buf, static_cast<size_t>(len)};
  msghdr msg;
  std::memset(&msg, 0, sizeof msg);
  msg.msg_name = &source;
  msg.msg_namelen = sizeof source;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // Room for exactly one IP_PKTINFO message, aligned because the CMSG macros access it as a
  // cmsghdr.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do {
    // A signal restarts the read, so WSAEINTR does not come out of this loop.
    n = ::recvmsg(Fd(s), &msg, posixFlags);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return FailErrno();
  const bool haveSource = msg.msg_namelen >= sizeof(sockaddr_in) && source.sin_family == AF_INET;
  // A peeked datagram is still queued; it is noted when it is really read.
  if (haveSource && (posixFlags & MSG_PEEK) == 0) NoteArrival(Fd(s), source, msg);
  // Has to come before the truncation test, so that the sender is filled in even when the call
  // then fails with WSAEMSGSIZE.
  if (haveSource && !FromPosix(source, from, fromlen)) return kWinSocketError;
  // A 600-byte datagram read into 512 bytes returns 512 with MSG_TRUNC set, which becomes the
  // Windows failure. Streams are excepted because they have no message boundary to overrun. The
  // type is looked up after the flag is seen, which spares ordinary reads a system call.
  if ((msg.msg_flags & MSG_TRUNC) != 0 && SocketType(Fd(s)) != SOCK_STREAM) return Fail(WSAEMSGSIZE);
  return static_cast<int>(n);
}

// Shared by send and sendto. With to null, no destination is set and no reply address is looked
// up, and the kernel uses the connected peer.
int Send(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
  if (!RequireStarted() || !ValidHandle(s)) return kWinSocketError;
  if (len < 0 || (buf == nullptr && len > 0)) return Fail(WSAEFAULT);
  int posixFlags = 0;
  if (!MapFlags(flags, kWinMsgOob | kWinMsgDontRoute, posixFlags)) return kWinSocketError;
  sockaddr_in dest;
  msghdr msg;
  std::memset(&msg, 0, sizeof msg);
  if (to != nullptr) {
    if (!ToPosix(to, tolen, dest)) return kWinSocketError;
    msg.msg_name = &dest;
    msg.msg_namelen = sizeof dest;
  }
  // The const is cast away because iovec serves reading and writing alike; sendmsg does not write
  // to the buffer.
  iovec iov{const_cast<char*>(buf), static_cast<size_t>(len)};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
  ::in_addr local{};
  // Answering the socket's last peer: the address its datagram came to is attached as the source
  // of this one.
  if (to != nullptr && ReplyAddressFor(Fd(s), dest, local)) {
    std::memset(control, 0, sizeof control);
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // When sending, ipi_spec_dst is the source address. The interface index stays 0, so the route
    // still chooses the interface.
    info.ipi_spec_dst = local;
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
  }
  ssize_t n;
  for (;;) {
    // MSG_NOSIGNAL turns the SIGPIPE of a closed stream into EPIPE, reported as WSAESHUTDOWN.
    n = ::sendmsg(Fd(s), &msg, posixFlags | MSG_NOSIGNAL);
    if (n >= 0 || errno == EINTR) {
      if (n >= 0) break;
      continue;
    }
    // A failure with the source address attached is tried once more without it, whatever the error
    // was. The pointer is null on the second round, so that failure ends the loop and its errno is
    // the one reported.
    if (msg.msg_control == nullptr) break;
    msg.msg_control = nullptr;  // the arrival address cannot send: let the route choose
    msg.msg_controllen = 0;
  }
  if (n < 0) return FailErrno();
  return static_cast<int>(n);
}

// The per-thread records that the resolver calls hand out.
struct HostRecord {
  std::string name;
  std::vector<std::string> aliases;
  std::vector<std::string> addresses;  // 4 bytes each, network order
  // Null-terminated pointer lists into the strings above, in the shape that hostent expects.
  std::vector<char*> aliasList;
  std::vector<char*> addressList;
  win::hostent entry{};
};

// Deep-copies a resolver result, whose strings lie in the local buffer of Resolve and vanish when
// it returns. The one record per thread serves lookups by name and by address alike, so either
// kind overwrites the result of the one before.
win::hostent* StoreHost(const ::hostent& h) {
  thread_local HostRecord record;
  record.name = h.h_name != nullptr ? h.h_name : "";
  record.aliases.clear();
  record.addresses.clear();
  for (char** a = h.h_aliases; a != nullptr && *a != nullptr; ++a) record.aliases.emplace_back(*a);
  for (char** a = h.h_addr_list; a != nullptr && *a != nullptr; ++a) {
    record.addresses.emplace_back(*a, 4);
  }
  // The pointers are collected after both string vectors are complete. A vector that grows moves
  // its strings, and short strings keep their characters inside the object, so pointers taken
  // earlier would dangle.
  record.aliasList.clear();
  record.addressList.clear();
  for (std::string& a : record.aliases) record.aliasList.push_back(a.data());
  record.aliasList.push_back(nullptr);
  for (std::string& a : record.addresses) record.addressList.push_back(a.data());
  record.addressList.push_back(nullptr);
  record.entry.h_name = record.name.data();
  record.entry.h_aliases = record.aliasList.data();
  record.entry.h_addrtype = static_cast<short>(kWinAfInet);
  record.entry.h_length = 4;
  record.entry.h_addr_list = record.addressList.data();
  return &record.entry;
}

int WsaFromHerrno(int e) {
  switch (e) {
    case HOST_NOT_FOUND: return WSAHOST_NOT_FOUND;
    case TRY_AGAIN: return WSATRY_AGAIN;
    case NO_RECOVERY: return WSANO_RECOVERY;
    // Covers NO_DATA, a name that exists without an address of the wanted kind, and any other
    // value.
    default: return WSANO_DATA;
  }
}

// Runs one of the _r resolvers with a buffer that grows on ERANGE.
template <typename Lookup>
win::hostent* Resolve(Lookup lookup) {
  // The lookup returns an error number and sets result and herr; ERANGE means that the buffer was
  // too small. The size doubles from 1024 up to 1048576 bytes, ten doublings, and ERANGE at that
  // size ends as WSANO_RECOVERY.
  std::vector<char> buffer(1024);
  for (;;) {
    ::hostent h;
    ::hostent* result = nullptr;
    int herr = 0;
    const int rc = lookup(&h, buffer.data(), buffer.size(), &result, &herr);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // Not found may come as rc 0 with a null result or as ENOENT, and herr then holds the reason.
    // Any other rc is a failure of the resolver itself.
    if (rc != 0 || result == nullptr) {
      Fail(rc != 0 && rc != ENOENT ? WSANO_RECOVERY : WsaFromHerrno(herr));
      return nullptr;
    }
    // StoreHost copies 4 bytes per address, so nothing but IPv4 results may reach it.
    if (result->h_addrtype != AF_INET || result->h_length != 4) {
      Fail(WSANO_DATA);
      return nullptr;
    }
    return StoreHost(*result);
  }
}

}  // namespace

SOCKET socket(int af, int type, int protocol) {
  if (!RequireStarted()) return kWinInvalidSocket;
  if (af != kWinAfInet) {
    Fail(WSAEAFNOSUPPORT);
    return kWinInvalidSocket;
  }
  // Refuses other types, raw sockets among them, before the kernel is asked.
  if (type != kWinSockStream && type != kWinSockDgram) {
    Fail(WSAESOCKTNOSUPPORT);
    return kWinInvalidSocket;
  }
  // Close-on-exec keeps the socket out of programs that the process starts.
  const int posixType = (type == kWinSockStream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC;
  const long fd = ::syscall(SYS_socket, AF_INET, posixType, protocol);
  if (fd < 0) {
    FailErrno();
    return kWinInvalidSocket;
  }
  const int handle = AvoidZero(static_cast<int>(fd));
  if (handle < 0) {
    FailErrno();
    return kWinInvalidSocket;
  }
  // The number may still have an entry from a socket that was closed without closesocket; the new
  // socket must not inherit its peer.
  ForgetReplySource(handle);
  return static_cast<SOCKET>(handle);
}

int closesocket(SOCKET s) {
  if (!RequireStarted() || !ValidHandle(s)) return kWinSocketError;
  // Erased before the close: once the number is free, another thread can be given it, and a later
  // erase would hit that thread's new entry.
  ForgetReplySource(Fd(s));
  // Linux has already released the descriptor when close reports EINTR, so this counts as success.
  // Closing again could hit a descriptor opened meanwhile by another thread.
  if (::close(Fd(s)) != 0 && errno != EINTR) return FailErrno();
  return 0;
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
  if (!RequireStarted() || !ValidHandle(s)) return kWinSocketError;
  sockaddr_in addr;
  if (!ToPosix(name, namelen, addr)) return kWinSocketError;
  if (::syscall(SYS_bind, Fd(s), &addr, sizeof addr) != 0) return FailErrno();
  // Done after a successful bind, and for datagram sockets alone. A socket bound to one particular
  // address already sends from it and needs no table entry.
  if (addr.sin_addr.s_addr == htonl(INADDR_ANY) && SocketType(Fd(s)) == SOCK_DGRAM) MarkAnyBound(Fd(s));
  return 0;
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
  if (!RequireStarted() || !ValidHandle(s)) return kWinSocketError;
  sockaddr_in addr;
  if (!ToPosix(name, namelen, addr)) return kWinSocketError;
  if (::syscall(SYS_connect, Fd(s), &addr, sizeof addr) != 0) return FailErrno();
  return 0;
}

int listen(SOCKET s, int backlog) {
  if (!RequireStarted() || !ValidHandle(s)) return kWinSocketError;
  if (::syscall(SYS_listen, Fd(s), backlog) != 0) return FailErrno();
  return 0;
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) {
  if (!RequireStarted() || !ValidHandle(s)) return kWinInvalidSocket;
  // Tested before accept4, so that a bad argument does not take a waiting connection off the queue
  // and lose it.
  if (addr != nullptr && (addrlen == nullptr || *addrlen < static_cast<int>(sizeof(win::sockaddr_in)))) {
    Fail(WSAEFAULT);
    return kWinInvalidSocket;
  }
  sockaddr_in peer;
  socklen_t len = sizeof peer;
  int fd;
  do {
    fd = ::accept4(Fd(s), reinterpret_cast<::sockaddr*>(&peer), &len, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    FailErrno();
    return kWinInvalidSocket;
  }
  fd = AvoidZero(fd);
  if (fd < 0) {
    FailErrno();
    return kWinInvalidSocket;
  }
  ForgetReplySource(fd);
  // The result can be ignored because the room was checked above.
  FromPosix(peer, addr, addrlen);
  return static_cast<SOCKET>(fd);
}

int send(SOCKET s, const char* buf, int len, int flags) {
  return Send(s, buf, len, flags, nullptr, 0);
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
  // A missing destination is refused here because Send would take null to mean a plain send. The
  // start-up check goes first, so that its error takes precedence.
  if (to == nullptr) return RequireStarted() ? Fail(WSAEFAULT) : kWinSocketError;
  return Send(s, buf, len, flags, to, tolen);
}

int recv(SOCKET s, char* buf, int len, int flags) {
  return Receive(s, buf, len, flags, nullptr, nullptr);
}

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
  return Receive(s, buf, len, flags, from, fromlen);
}

int shutdown(SOCKET s, int how) {
  if (!RequireStarted() || !ValidHandle(s)) return kWinSocketError;
  if (how < 0 || how > 2) return Fail(WSAEINVAL);
  // SD_RECEIVE/SD_SEND/SD_BOTH have the values of SHUT_RD/SHUT_WR/SHUT_RDWR.
  if (::syscall(SYS_shutdown, Fd(s), how) != 0) return FailErrno();
  return 0;
}

// Translates level, option and value in three steps: the switch picks the POSIX names and, where
// the layout differs, a converted value; a plain int is read afterwards; one system call then
// applies the result. Unsupported options fail with WSAENOPROTOOPT.
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  if (!RequireStarted() || !ValidHandle(s)) return kWinSocketError;
  if (optval == nullptr || optlen < 0) return Fail(WSAEFAULT);
  int posixLevel = 0;
  int posixName = 0;
  int intValue = 0;
  ::linger lingerValue{};
  ::timeval timeValue{};
  // Points at the int by default; the linger and time-out cases redirect it together with
  // valueLen.
  const void* value = &intValue;
  socklen_t valueLen = sizeof intValue;
  auto readInt = [&]() {
    if (optlen < static_cast<int>(sizeof(int))) return false;
    std::memcpy(&intValue, optval, sizeof intValue);
    return true;
  };
  if (level == kWinSolSocket) {
    posixLevel = SOL_SOCKET;
    switch (optname) {
      case kWinSoReuseAddr: posixName = SO_REUSEADDR; break;
      case kWinSoKeepAlive: posixName = SO_KEEPALIVE; break;
      case kWinSoBroadcast: posixName = SO_BROADCAST; break;
      case kWinSoSndBuf: posixName = SO_SNDBUF; break;
      case kWinSoRcvBuf: posixName = SO_RCVBUF; break;
      case kWinSoLinger: {
        win::linger l;
        if (optlen < static_cast<int>(sizeof l)) return Fail(WSAEFAULT);
        // Windows holds two 16-bit fields where Linux holds two ints, so the struct is converted
        // field by field.
        std::memcpy(&l, optval, sizeof l);
        lingerValue.l_onoff = l.l_onoff;
        lingerValue.l_linger = l.l_linger;
        posixName = SO_LINGER;
        value = &lingerValue;
        valueLen = sizeof lingerValue;
        break;
      }
      case kWinSoSndTimeo:
      case kWinSoRcvTimeo: {
        if (!readInt()) return Fail(WSAEFAULT);
        // Unsigned, so that values above INT_MAX do not turn negative. 2500 ms becomes 2 s and
        // 500000 us; 0 becomes a zero timeval, which Linux takes as no limit.
        const unsigned ms = static_cast<unsigned>(intValue);  // a DWORD of milliseconds
        timeValue.tv_sec = ms / 1000;
        timeValue.tv_usec = (ms % 1000) * 1000;
        posixName = optname == kWinSoSndTimeo ? SO_SNDTIMEO : SO_RCVTIMEO;
        value = &timeValue;
        valueLen = sizeof timeValue;
        break;
      }
      default: return Fail(WSAENOPROTOOPT);
    }
  } else if (level == kWinIpprotoTcp && optname == kWinTcpNoDelay) {
    posixLevel = IPPROTO_TCP;
    posixName = TCP_NODELAY;
  } else {
    return Fail(WSAENOPROTOOPT);
  }
  // The plain int options, TCP_NODELAY included, are read here in one place; the pointer
  // comparison shows that no case above supplied a converted value.
  if (value == &intValue && !readInt()) return Fail(WSAEFAULT);
  if (::syscall(SYS_setsockopt, Fd(s), posixLevel, posixName, value, valueLen) != 0) return FailErrno();
  return 0;
}

int getsockname(SOCKET s, sockaddr* name, int* namelen) {
  if (!RequireStarted() || !ValidHandle(s)) return kWinSocketError;
  sockaddr_in local;
  socklen_t len = sizeof local;
  if (::getsockname(Fd(s), reinterpret_cast<::sockaddr*>(&local), &len) != 0) return FailErrno();
  // A descriptor that is not an IPv4 socket ends here.
  if (len < sizeof local || local.sin_family != AF_INET) return Fail(WSAEINVAL);
  // Needed because FromPosix takes a null address as not wanted and would report success.
  if (name == nullptr) return Fail(WSAEFAULT);
  return FromPosix(local, name, namelen) ? 0 : kWinSocketError;
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
  if (!RequireStarted() || !ValidHandle(s)) return kWinSocketError;
  if (optval == nullptr || optlen == nullptr || *optlen < static_cast<int>(sizeof(int))) return Fail(WSAEFAULT);
  if (level != kWinSolSocket || (optname != kWinSoRcvBuf && optname != kWinSoSndBuf)) return Fail(WSAENOPROTOOPT);
  // The size comes back as Linux keeps it, which is twice the size set: 65536 set with setsockopt
  // reads as 131072 if the system's limit allows it.
  int value = 0;
  socklen_t len = sizeof value;
  if (::getsockopt(Fd(s), SOL_SOCKET, optname == kWinSoRcvBuf ? SO_RCVBUF : SO_SNDBUF, &value, &len) != 0) {
    return FailErrno();
  }
  std::memcpy(optval, &value, sizeof value);
  *optlen = static_cast<int>(sizeof value);
  return 0;
}

int ioctlsocket(SOCKET s, long cmd, u_long* argp) {
  if (!RequireStarted() || !ValidHandle(s)) return kWinSocketError;
  if (cmd != kWinFionbio) return Fail(WSAEINVAL);
  if (argp == nullptr) return Fail(WSAEFAULT);
  const int flags = ::fcntl(Fd(s), F_GETFL);
  if (flags < 0) return FailErrno();
  // Changes the one bit and keeps the other status flags, since F_SETFL replaces the whole set.
  const int wanted = *argp != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (wanted != flags && ::fcntl(Fd(s), F_SETFL, wanted) != 0) return FailErrno();
  return 0;
}

int select(int /*nfds: ignored, as on Windows*/, fd_set* readfds, fd_set* writefds, fd_set* exceptfds,
           const timeval* timeout) {
  if (!RequireStarted()) return kWinSocketError;
  // The three sets are flattened into one ppoll list, with owner remembering the set of each
  // entry, and are rebuilt from the results. A handle in two sets has two entries and can count
  // twice: readable and writable adds 2 to the return value.
  fd_set* sets[3] = {readfds, writefds, exceptfds};
  const short events[3] = {POLLIN, POLLOUT, POLLPRI};
  // ppoll reports hang-ups and errors unasked. They count as readable and writable, so that the
  // caller's next receive or send meets the end or the error instead of waiting on; the exception
  // set reacts to POLLPRI alone.
  const short ready[3] = {POLLIN | POLLHUP | POLLERR, POLLOUT | POLLHUP | POLLERR, POLLPRI};
  std::vector<pollfd> fds;
  std::vector<int> owner;  // which set each entry belongs to
  for (int k = 0; k < 3; ++k) {
    if (sets[k] == nullptr) continue;
    // Keeps the loop inside fd_array when a caller passes a set that was not initialised.
    if (sets[k]->fd_count > WINSOCK_FD_SETSIZE) return Fail(WSAEINVAL);
    for (u_int i = 0; i < sets[k]->fd_count; ++i) {
      const SOCKET s = sets[k]->fd_array[i];
      if (!ValidHandle(s)) return kWinSocketError;
      fds.push_back(pollfd{Fd(s), events[k], 0});
      owner.push_back(k);
    }
  }
  // With no handles at all the call fails, as on Windows, so it cannot serve as a plain sleep.
  if (fds.empty()) return Fail(WSAEINVAL);

  using Clock = std::chrono::steady_clock;
  const bool limited = timeout != nullptr;
  Clock::time_point deadline{};
  if (limited) {
    if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return Fail(WSAEINVAL);
    // A fixed end time lets the wait resume correctly after a signal: with 1.5 s asked and a
    // signal after 0.4 s, the next round waits 1.1 s.
    deadline = Clock::now() + std::chrono::seconds(timeout->tv_sec) +
               std::chrono::microseconds(timeout->tv_usec);
  }
  int n;
  for (;;) {
    timespec wait{};
    if (limited) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
      // Clamped because ppoll rejects a negative time; 0 makes one last check without waiting.
      const long long ns = left.count() > 0 ? left.count() : 0;
      wait.tv_sec = static_cast<time_t>(ns / 1000000000);
      wait.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    n = ::ppoll(fds.data(), fds.size(), limited ? &wait : nullptr, nullptr);
    if (n >= 0 || errno != EINTR) break;  // a signal does not cut the wait short
  }
  if (n < 0) return FailErrno();
  for (const pollfd& p : fds) {
    // A descriptor that is not open fails the whole call. The caller's sets are still untouched at
    // this point.
    if (p.revents & POLLNVAL) return Fail(WSAENOTSOCK);
  }
  int count = 0;
  for (int k = 0; k < 3; ++k) {
    // Emptied once no failure is possible any more, so a time-out returns 0 with all given sets
    // empty.
    if (sets[k] != nullptr) sets[k]->fd_count = 0;
  }
  for (std::size_t i = 0; i < fds.size(); ++i) {
    const int k = owner[i];
    if ((fds[i].revents & ready[k]) == 0) continue;
    // Cannot overrun the array: a set gets back at most the handles it came with, in their old
    // order.
    sets[k]->fd_array[sets[k]->fd_count++] = static_cast<SOCKET>(fds[i].fd);
    ++count;
  }
  return count;
}

namespace {

bool ValidBatch(const DatagramEntry* entries, int count) {
  // The upper limit protects the fixed arrays of kMaxDatagramBatch elements in both batch calls.
  if (entries == nullptr || count <= 0 || count > kMaxDatagramBatch) return false;
  for (int i = 0; i < count; ++i) {
    // A null buffer is accepted for an entry of length 0.
    if (entries[i].len < 0 || (entries[i].buf == nullptr && entries[i].len > 0)) return false;
  }
  return true;
}

}  // namespace

// Points one message header at each entry's buffer, reads them in one call, then copies sender,
// arrival address and outcome back. The reply table is neither read nor written: the caller
// carries the local address from the received entry to the one it sends.
int ReceiveDatagrams(SOCKET s, DatagramEntry* entries, int count) {
  if (!RequireStarted() || !ValidHandle(s)) return kWinSocketError;
  if (!ValidBatch(entries, count)) return Fail(WSAEFAULT);
  ::mmsghdr msgs[kMaxDatagramBatch];
  ::iovec iovs[kMaxDatagramBatch];
  sockaddr_in sources[kMaxDatagramBatch];
  alignas(cmsghdr) char control[kMaxDatagramBatch][CMSG_SPACE(sizeof(in_pktinfo))];
  for (int i = 0; i < count; ++i) {
    iovs[i] = iovec{entries[i].buf, static_cast<size_t>(entries[i].len)};
    std::memset(&msgs[i], 0, sizeof msgs[i]);
    msgs[i].msg_hdr.msg_name = &sources[i];
    msgs[i].msg_hdr.msg_namelen = sizeof sources[i];
    msgs[i].msg_hdr.msg_iov = &iovs[i];
    msgs[i].msg_hdr.msg_iovlen = 1;
    msgs[i].msg_hdr.msg_control = control[i];
    msgs[i].msg_hdr.msg_controllen = sizeof control[i];
  }
  int n;
  do {
    // MSG_WAITFORONE makes the call wait for the first datagram and switch to non-blocking after
    // it, so a short queue returns fewer than count.
    n = ::recvmmsg(Fd(s), msgs, static_cast<unsigned>(count), MSG_WAITFORONE, nullptr);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return FailErrno();
  for (int i = 0; i < n; ++i) {
    DatagramEntry& e = entries[i];
    const msghdr& m = msgs[i].msg_hdr;
    // Clears what an earlier use of the entry left behind. Entries from n onward are not touched.
    e.peer = win::sockaddr_in{};
    e.local = win::in_addr{};
    // The source buffers are not zeroed, so the length the kernel reports is tested before the
    // family is read.
    if (m.msg_namelen >= sizeof(sockaddr_in) && sources[i].sin_family == AF_INET) {
      e.peer.sin_family = static_cast<short>(kWinAfInet);
      e.peer.sin_port = sources[i].sin_port;
      e.peer.sin_addr.s_addr = sources[i].sin_addr.s_addr;
    }
    for (cmsghdr* c = CMSG_FIRSTHDR(const_cast<msghdr*>(&m)); c != nullptr;
         c = CMSG_NXTHDR(const_cast<msghdr*>(&m), c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      // Stored as it arrived, even if broadcast or multicast; SendDatagrams filters with Unicast.
      // It stays 0 when the socket has no IP_PKTINFO option, which bind sets for the any-address.
      e.local.s_addr = info.ipi_addr.s_addr;
    }
    // Truncation is judged per datagram: one that is too long marks its own entry, and the rest of
    // the batch stays usable.
    e.error = (m.msg_flags & MSG_TRUNC) != 0 ? WSAEMSGSIZE : 0;
    e.result = e.error != 0 ? kWinSocketError : static_cast<int>(msgs[i].msg_len);
  }
  return n;
}

int SendDatagrams(SOCKET s, DatagramEntry* entries, int count) {
  if (!RequireStarted() || !ValidHandle(s)) return kWinSocketError;
  if (!ValidBatch(entries, count)) return Fail(WSAEFAULT);
  ::mmsghdr msgs[kMaxDatagramBatch];
  ::iovec iovs[kMaxDatagramBatch];
  sockaddr_in dests[kMaxDatagramBatch];
  alignas(cmsghdr) char control[kMaxDatagramBatch][CMSG_SPACE(sizeof(in_pktinfo))];
  for (int i = 0; i < count; ++i) {
    const DatagramEntry& e = entries[i];
    iovs[i] = iovec{e.buf, static_cast<size_t>(e.len)};
    std::memset(&msgs[i], 0, sizeof msgs[i]);
    std::memset(&dests[i], 0, sizeof dests[i]);
    dests[i].sin_family = AF_INET;
    dests[i].sin_port = e.peer.sin_port;
    dests[i].sin_addr.s_addr = e.peer.sin_addr.s_addr;
    msghdr& m = msgs[i].msg_hdr;
    m.msg_name = &dests[i];
    m.msg_namelen = sizeof dests[i];
    m.msg_iov = &iovs[i];
    m.msg_iovlen = 1;
    ::in_addr local{};
    local.s_addr = e.local.s_addr;
    // A local address of 0, or one that is not unicast, gets no control message and leaves the
    // source to the route.
    if (Unicast(local)) {
      std::memset(control[i], 0, sizeof control[i]);
      m.msg_control = control[i];
      m.msg_controllen = sizeof control[i];
      cmsghdr* c = CMSG_FIRSTHDR(&m);
      c->cmsg_level = IPPROTO_IP;
      c->cmsg_type = IP_PKTINFO;
      c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
      in_pktinfo info{};
      info.ipi_spec_dst = local;
      std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
  }
  int done = 0;
  int sent = 0;
  // sendmmsg stops at the first message that fails and reports an error only if nothing went out
  // before it, so an error here concerns msgs[done]. With 5 entries of which index 2 cannot be
  // sent, the first call returns 2, the next fails, entry 2 gets its error, and a further call
  // sends the last two: the result is 4.
  while (done < count) {
    const int n = ::sendmmsg(Fd(s), msgs + done, static_cast<unsigned>(count - done), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      msghdr& first = msgs[done].msg_hdr;
      if (first.msg_control != nullptr) {  // the arrival address cannot send: let the route choose
        // Drops the source address of this one message and tries it again; the null pointer makes
        // a second failure final. Later messages keep theirs.
        first.msg_control = nullptr;
        first.msg_controllen = 0;
        continue;
      }
      entries[done].result = kWinSocketError;
      entries[done].error = WsaFromErrno(errno);
      // Steps over the failed entry, so that one bad destination does not hold back the rest.
      ++done;
      continue;
    }
    for (int i = done; i < done + n; ++i) {
      entries[i].result = static_cast<int>(msgs[i].msg_len);
      entries[i].error = 0;
      // A partly sent entry keeps its byte count in result but is not counted as sent.
      if (entries[i].result == entries[i].len) ++sent;
    }
    done += n;
  }
  return sent;
}

int gethostname(char* name, int namelen) {
  if (!RequireStarted()) return kWinSocketError;
  if (name == nullptr || namelen <= 0) return Fail(WSAEFAULT);
  // Takes the name from uname, because the C library's gethostname shares its name with one of our
  // exports.
  utsname u;
  if (::uname(&u) != 0) return FailErrno();
  const std::size_t len = std::strlen(u.nodename);
  // Equal length is refused too, as the terminator needs a byte: a 4-letter name needs room for 5.
  if (len >= static_cast<std::size_t>(namelen)) return Fail(WSAEFAULT);
  std::memcpy(name, u.nodename, len + 1);
  return 0;
}

hostent* gethostbyname(const char* name) {
  if (!RequireStarted()) return nullptr;
  if (name == nullptr) {
    Fail(WSAEFAULT);
    return nullptr;
  }
  // Adapts the resolver to the signature Resolve expects, which may run it several times with
  // larger buffers. The name is used only until Resolve returns.
  return Resolve([name](::hostent* h, char* buf, size_t len, ::hostent** result, int* herr) {
    return ::gethostbyname2_r(name, AF_INET, h, buf, len, result, herr);
  });
}

hostent* gethostbyaddr(const char* addr, int len, int type) {
  if (!RequireStarted()) return nullptr;
  // A longer len is accepted, but just the first 4 bytes are used, as an address in network order.
  if (addr == nullptr || len < 4) {
    Fail(WSAEFAULT);
    return nullptr;
  }
  if (type != kWinAfInet) {
    Fail(WSAEAFNOSUPPORT);
    return nullptr;
  }
  return Resolve([addr](::hostent* h, char* buf, size_t size, ::hostent** result, int* herr) {
    return ::gethostbyaddr_r(addr, 4, AF_INET, h, buf, size, result, herr);
  });
}

u_long inet_addr(const char* cp) {
  // Works without WSAStartup and leaves the last error alone; INADDR_NONE is the sole sign of
  // failure.
  if (cp == nullptr) return kWinInaddrNone;
  ::in_addr a;
  // inet_aton takes the forms a.b.c.d, a.b.c, a.b and a, each part decimal,
  // octal or hexadecimal, as inet_addr does on Windows; the empty text fails.
  if (::inet_aton(cp, &a) == 0) return kWinInaddrNone;
  return a.s_addr;
}

}  // namespace win
