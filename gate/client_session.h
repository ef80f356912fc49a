// One client's connection, served on a thread of its own, so that a client
// that is slow or waits for the SMBus lock holds up nobody else: the hello
// and the welcome, then the client's records in order. Writes and unlocks
// are done without an answer; answers of one batch go out in one send. A
// malformed record, a hello that does not come within a few seconds, or a
// client that stops reading its answers ends this connection alone; the
// lock it held is then abandoned. The records of one batch reach the bus
// with no other client's in between, except across an SMBus lock wait.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "gate/allow_list.h"
#include "gate/gate_bus.h"
#include "gate/lock_arbiter.h"
#include "gate/peer_credentials.h"

namespace gate {

struct GateContext {
  win::PortBus& bus;
  const AllowList& allow;
  LockArbiter& lock;
  std::string configPath;
  // Held while one batch of a client's records runs (all that one receive
  // brought, up to a lock wait): the LM78 is reached through one index
  // register, so another client's index write between this client's index
  // and its data reads would make it read the wrong register.
  std::mutex batch;
};

// Serves fd until the client closes it or breaks the protocol; does not
// close fd (its owner does, after the thread ends).
void RunClientSession(int fd, std::uint64_t serial, const PeerCredentials& peer,
                      GateContext& context);

}  // namespace gate
