// The senders whose frames the node takes: the addresses of the hosts it was given, or every
// sender when it was given none. Names are resolved once, at the start.
#pragma once

#include <string>
#include <vector>

namespace dmx::dmxnode {

class SenderFilter {
 public:
  SenderFilter() = default;  // every sender

  // Raises mon::SocketError for a host that stands for no address.
  static SenderFilter ForHosts(const std::vector<std::string>& hosts);

  // `address` as mon::Endpoint writes it.
  bool Accepts(const std::string& address) const;
  bool TakesEveryone() const { return addresses_.empty(); }
  const std::vector<std::string>& Addresses() const { return addresses_; }

 private:
  std::vector<std::string> addresses_;
};

}  // namespace dmx::dmxnode
