// A name server of the test's own on a loopback address, and this process's resolver pointed at
// it: in a mount and network namespace of the process's own, /etc/resolv.conf names the server,
// and names outside /etc/hosts reach it. The server answers nothing until told to, so a lookup
// can be held in flight for as long as a test needs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/udp_endpoint.h"

namespace dmx::test {

// Enters the namespaces (once per process) and puts files of our own over the resolver's: the
// name server at `address`, with the resolver `options` ("timeout:2 attempts:2"), and a hosts
// file that knows localhost alone. The files are written to `folder`. Empty when done,
// otherwise why it cannot be.
std::string UseNameServerAt(const std::string& address, const std::string& options,
                            const std::filesystem::path& folder);

class NameServer {
 public:
  // Binds `address`, port 53; Bound() tells whether it did.
  explicit NameServer(const std::string& address);

  bool Bound() const { return socket_.Bound(); }

  // Reads the queries that have come, without waiting, and keeps them unanswered; their count.
  int TakeQueries();
  // Waits up to `timeoutMs` for a query to come; whether one did (it is kept unanswered).
  bool WaitForQuery(int timeoutMs);
  // Answers every query taken so far: an IPv4 query with `ipv4`, any other with no address.
  void AnswerAll(const std::string& ipv4);
  // How many queries have come in all.
  int Queries() const { return queries_; }

 private:
  UdpEndpoint socket_;
  std::vector<Datagram> waiting_;
  int queries_ = 0;
};

}  // namespace dmx::test
