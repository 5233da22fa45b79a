#include "tools/dmxnode/sender_filter.h"

#include <algorithm>

#include "tools/common/datagram_socket.h"

namespace dmx::dmxnode {

SenderFilter SenderFilter::ForHosts(const std::vector<std::string>& hosts) {
  SenderFilter filter;
  for (const auto& host : hosts) {
    for (auto& address : tools::ResolveAddresses(host)) {
      auto& known = filter.addresses_;
      if (std::find(known.begin(), known.end(), address) == known.end()) {
        known.push_back(std::move(address));
      }
    }
  }
  return filter;
}

bool SenderFilter::Accepts(const std::string& address) const {
  // Another spelling of a listed address does not match.
  return addresses_.empty() ||
         std::find(addresses_.begin(), addresses_.end(), address) != addresses_.end();
}

}  // namespace dmx::dmxnode
