// The connection to olad on this machine, through OLA's client library, served by the node's
// select server. Connect tries once and returns at once (olad listens on loopback, so a refusal
// is immediate). When olad goes away the handler given is called; the answers that connection
// still owed are dropped, never delivered late, so the caller can simply send again after the
// next Connect.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <ola/client/ClientTypes.h>
#include <ola/client/OlaClient.h>
#include <ola/client/Result.h>
#include <ola/io/SelectServer.h>
#include <ola/network/TCPSocket.h>

#include "tools/common/frame_check.h"

namespace dmx::dmxnode {

class OlaLink {
 public:
  // OLA's answer: empty when it did what was asked, otherwise its reason.
  using Answer = std::function<void(const std::string& error)>;

  OlaLink(ola::io::SelectServer& server, std::uint16_t port, std::function<void()> lost);
  ~OlaLink();
  OlaLink(const OlaLink&) = delete;
  OlaLink& operator=(const OlaLink&) = delete;

  bool Connect();
  bool Connected() const { return client_ != nullptr; }

  // Only while connected.
  void SendDmx(std::uint32_t universe, const tools::Levels& levels, Answer answer);
  // Whether OLA has the universe (it takes levels only for a universe with a port patched to it).
  void CheckUniverse(std::uint32_t universe, Answer answer);

 private:
  using Connection =
      std::pair<std::unique_ptr<ola::client::OlaClient>, std::unique_ptr<ola::network::TCPSocket>>;

  class CloseNotice;

  void Closed();
  void DropRetired();
  std::uint64_t Owe(Answer answer);
  void Settled(std::uint64_t generation, std::uint64_t id, const ola::client::Result& result);
  void UniverseSettled(std::uint64_t generation, std::uint64_t id,
                       const ola::client::Result& result, const ola::client::OlaUniverse&);

  ola::io::SelectServer& server_;
  std::uint16_t port_;
  std::function<void()> lost_;
  std::unique_ptr<ola::network::TCPSocket> socket_;
  std::unique_ptr<ola::client::OlaClient> client_;
  // Closed connections, destroyed once OLA's close handling has returned.
  std::vector<Connection> retired_;
  ola::thread::timeout_id dropTimeout_ = ola::thread::INVALID_TIMEOUT;
  // The close handler of the current connection, while it exists: OLA deletes it only when it
  // runs, so one that never ran is the link's to delete.
  CloseNotice* closeNotice_ = nullptr;
  bool destroying_ = false;
  std::uint64_t generation_ = 0;
  std::uint64_t nextId_ = 0;
  std::map<std::uint64_t, Answer> owed_;
};

}  // namespace dmx::dmxnode
