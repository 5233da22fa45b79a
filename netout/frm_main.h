// The hidden form of the network plug-in: owns the socket wskDMX and answers polls.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/udp_socket.h"

namespace dmx::netout {

class NetModule;

class frmMain {
 public:
  explicit frmMain(NetModule& module);

  platform::UdpSocket& wskDMX() { return *wskDMX_; }

  // The characters with the codes data[Offset] .. data[Offset + length] (length + 1 of them),
  // one byte each. Raises 9 for a position outside `data`.
  static std::string GetStringFromBytes(std::span<const std::uint8_t> data, std::int32_t Offset,
                                        std::int32_t length);

  // The receive handler of wskDMX, for a datagram of `bytesTotal` bytes.
  void wskDMX_DataArrival(std::int32_t bytesTotal);

 private:
  std::unique_ptr<platform::UdpSocket> wskDMX_;
};

}  // namespace dmx::netout
