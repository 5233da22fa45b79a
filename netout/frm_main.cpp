#include "netout/frm_main.h"

#include <vector>

#include "base/runtime_error.h"
#include "netout/net_module.h"
#include "netout/poll_responder.h"

namespace dmx::netout {

frmMain::frmMain(NetModule& module) {
  wskDMX_ = module.Services().CreateUdpSocket(
      platform::UdpSocketSettings{},
      [this](std::int32_t bytesTotal) { wskDMX_DataArrival(bytesTotal); });
}

std::string frmMain::GetStringFromBytes(std::span<const std::uint8_t> data, std::int32_t Offset,
                                        std::int32_t length) {
  std::string result;
  for (std::int64_t i = 0; i <= length; ++i) {
    std::int64_t position = Offset + i;
    if (position > INT32_MAX) throw base::Overflow();
    if (position < 0 || static_cast<std::uint64_t>(position) >= data.size()) {
      throw base::SubscriptOutOfRange();
    }
    result.push_back(static_cast<char>(data[static_cast<std::size_t>(position)]));
  }
  return result;
}

void frmMain::wskDMX_DataArrival(std::int32_t bytesTotal) {
  // Too short to hold a tag: dropped unread.
  if (bytesTotal < 4) return;
  // The extra zero byte makes buffer[4] valid for a bare four-byte "ESPP", which then counts as
  // selector 0.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytesTotal) + 1, 0);
  wskDMX().ReadDatagram(std::span(buffer).first(static_cast<std::size_t>(bytesTotal)));
  if (GetStringFromBytes(buffer, 0, 3) != "ESPP") return;
  wskDMX().SendToSender(PollAnswer(buffer[4]));
}

}  // namespace dmx::netout
