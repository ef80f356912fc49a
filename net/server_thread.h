// The body of the server thread: answers the status protocol on one UDP port
// until it is asked to stop.
#pragma once

#include "net/access_policy.h"
#include "net/lm_wire.h"
#include "net/server_control.h"
#include "net/server_host.h"

struct ServerOptions {
  unsigned short port = LM_PORT;
  // The local address, and who may read, control and how often.
  AccessPolicy access;
  // The stop and the counts, shared with the thread that stops the server;
  // nullptr: a control of its own, which nobody can stop (tests of failures).
  ServerControl* control = nullptr;
};

// The receive queue the server asks for: 4 MiB, which Linux doubles to
// 8 MiB where net.core.rmem_max allows it (about 10000 one-byte requests at
// 832 bytes of kernel bookkeeping each: a flood of a million requests a
// second for 10 ms while the server thread is off its CPU). Where rmem_max
// is smaller the kernel grants twice rmem_max.
inline constexpr int kServerReceiveBufferBytes = 4 << 20;

// A request that the access policy refuses is dropped like a malformed one:
// no reply, no action, no message.
// Returns after a stop, or after a failure with the reaction of its kind:
//  socket library start-up failed  "ソケットの初期化に失敗しました。", exit requested
//  no socket or bind failed        "ソケット関数 bind() に失敗しました。", exit requested
//  the socket cannot be read       "ソケット関数 select() に失敗しました。", no exit
//  (the wait for requests failed)
// Messages and exit requests are left out once a stop has been asked for.
void RunStatusServer(ServerHost& host, const ServerOptions& options);
