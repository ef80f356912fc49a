// The body of the server thread: answers the status protocol on one UDP port
// until it is woken to stop.
#pragma once

#include "net/access_policy.h"
#include "net/lm_wire.h"
#include "net/server_host.h"

struct ServerOptions {
  unsigned short port = LM_PORT;
  // The descriptor whose readability ends the server quietly: no message, no
  // reply, no exit request. -1: the stop descriptor of the calling win::Thread.
  int wakeFd = -1;
  // The local address, and who may read, control and how often.
  AccessPolicy access;
};

// A request that the access policy refuses is dropped like a malformed one:
// no reply, no action, no message.
// Returns after a stop, or after a failure with the reaction of its kind:
//  socket library start-up failed  "ソケットの初期化に失敗しました。", exit requested
//  no socket or bind failed        "ソケット関数 bind() に失敗しました。", exit requested
//  the wait failed                 "ソケット関数 select() に失敗しました。", no exit
// Messages and exit requests are left out once a stop has been asked for.
void RunStatusServer(ServerHost& host, const ServerOptions& options);
