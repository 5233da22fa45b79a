// A test's own OLA client: patches the dummy output to a universe, reads the universe back as
// olad holds it, and records every change olad announces for it, so a test can tell that some
// levels never reached OLA at all.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <ola/DmxBuffer.h>
#include <ola/client/ClientTypes.h>
#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>
#include <ola/network/TCPSocket.h>

namespace dmx::test {

using Universe = std::array<std::uint8_t, 512>;

class OlaProbe {
 public:
  // Connects to olad on 127.0.0.1:port; Connected() tells whether it did.
  explicit OlaProbe(std::uint16_t port);
  ~OlaProbe();
  OlaProbe(const OlaProbe&) = delete;
  OlaProbe& operator=(const OlaProbe&) = delete;

  bool Connected() const { return client_ != nullptr; }

  // The dummy device's output port to `universe`; empty on success, otherwise OLA's reason.
  std::string PatchDummy(std::uint32_t universe);
  // From now on every change of `universe` is recorded.
  std::string Follow(std::uint32_t universe);

  // The universe as olad holds it; none when olad has no such universe or no levels for it.
  std::optional<Universe> Fetch(std::uint32_t universe);
  // Fetches until olad holds `expected`; the last levels fetched are left in `last`.
  bool WaitForLevels(std::uint32_t universe, const Universe& expected, int timeoutMs,
                     std::optional<Universe>& last);

  // Serves olad's messages until `done` is true or the time is up.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs);

  const std::vector<Universe>& Changes() const { return changes_; }

 private:
  void Changed(const ola::client::DMXMetadata& metadata, const ola::DmxBuffer& buffer);
  std::string Wait(const std::function<void(ola::client::SetCallback*)>& request);

  ola::io::SelectServer server_;
  std::unique_ptr<ola::network::TCPSocket> socket_;
  std::unique_ptr<ola::client::OlaClient> client_;
  std::vector<Universe> changes_;
};

// `levels` as "channel=level" for the channels that are not 0.
std::string Describe(const Universe& levels);

}  // namespace dmx::test
