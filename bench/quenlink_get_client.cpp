/*
 * Sends Get requests through a QUENLINK object aimed at loopback. Open passes the object on only
 * after Create() returned 1, so Get and the destructor can use link_ unchecked.
 */
#include "bench/quenlink_get_client.h"

#include "plugin/quenlink.h"

QuenlinkGetClient::QuenlinkGetClient(std::unique_ptr<QUENLINK> link, unsigned timeoutMs)
    : link_(std::move(link)), timeoutMs_(timeoutMs) {}

QuenlinkGetClient::~QuenlinkGetClient() { link_->Destroy(); }

std::unique_ptr<QuenlinkGetClient> QuenlinkGetClient::Open(unsigned short port, unsigned timeoutMs,
                                                           std::string& error) {
  auto link = std::make_unique<QUENLINK>();
  const std::string host = "127.0.0.1:" + std::to_string(port);
  if (link->Create(host.c_str()) != 1) {
    link->Destroy();  // gives back what this Create() took
    error = "QUENLINK::Create(\"" + host + "\") failed";
    return nullptr;
  }
  return std::unique_ptr<QuenlinkGetClient>(new QuenlinkGetClient(std::move(link), timeoutMs));
}

bool QuenlinkGetClient::Get() {
  // The reply's contents are dropped; only whether the call returned 1 counts.
  LMDATA data;
  return link_->Get(data, timeoutMs_) == 1;
}
