// One frame to the open interface, on every tick of timSend. Each type is guarded by the fields
// it needs, so a tick while an opening is unfinished leaves a half-open interface alone.
#include "cardout/card_module.h"
#include "cardout/isa_card.h"

namespace dmx::cardout {
namespace {

constexpr std::uint8_t kKeepAliveAfter = 100;   // a keep-alive follows every 101st frame
constexpr std::size_t kParallelChannels = 256;  // the command's index is one byte
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kLevelCommand = 'd';

}  // namespace

void CardModule::SendDMX() {
  switch (PortState.ActiveType) {
    case card_type::kIsa1512AB:
      if (PortState.CardAddress > 255) {
        SendIsaFrame(true);
      } else {
        ReportMessage(3, "SendDMX: No 1512A, 1512B-LC or 1512B interface detected");
      }
      break;
    case card_type::kIsa1512C:
      if (PortState.CardAddress > 255) {
        SendIsaFrame(false);
      } else {
        ReportMessage(3, "SendDMX: No 1512C interface detected");
      }
      break;
    case card_type::kUsb:
      if (PortState.UsbOpen) {
        SendUsbFrame();
      } else {
        ReportMessage(3, "SendDMX: No USB interface detected");
      }
      break;
    case card_type::kPcCard:
    case card_type::kPci:
      if (PortState.CardAddress != 0) {
        cards_.DMXSEND(&PortState.CardAddress, ChannelData32.data());
      } else {
        ReportMessage(3, PortState.ActiveType == card_type::kPcCard
                             ? "SendDMX: No PCMCIA interface detected"
                             : "SendDMX: No PCI interface detected");
      }
      break;
    case card_type::kParallel:
      if (PortState.ParallelAddress != 0) {
        SendChangedChannels();
      } else {
        ReportMessage(3, "SendDMX: No parallel port adress");
      }
      break;
    default:
      break;  // nothing open
  }
}

// The type-1 cards take a frame between a cleared address register and a control read.
void CardModule::SendIsaFrame(bool withRegisterAccesses) {
  const std::int32_t base = PortState.CardAddress;
  if (withRegisterAccesses) ClearBaseRegister(ports_, base);
  for (std::size_t i = 0; i < kChannels; ++i) {
    WriteCardMemory(ports_, base, kDmxLevelsAddress + static_cast<std::int32_t>(i), ChannelData[i]);
  }
  if (withRegisterAccesses) ReadControlRegister(ports_, base);
}

void CardModule::SendUsbFrame() {
  usb_.DasHardCommand(usb_command::kFrame, static_cast<std::int32_t>(kChannels),
                      ChannelData.data());
  ++PortState.KeepAliveCount;
  if (PortState.KeepAliveCount > kKeepAliveAfter) {
    ReportMessage(3, "SendDMX: Keeping USB conection alive");
    PortState.KeepAliveCount = 0;
    usb_.SimpleCommand(usb_command::kKeepAlive);
  }
}

void CardModule::SendChangedChannels() {
  for (std::size_t i = 0; i < kParallelChannels; ++i) {
    if (!ChannelDirty[i]) continue;
    for (std::uint8_t b : {kEscape, kLevelCommand, static_cast<std::uint8_t>(i), ChannelData[i]}) {
      SendParallelByte(PortState.ParallelAddress, b);
    }
    ChannelDirty[i] = false;
  }
}

}  // namespace dmx::cardout
