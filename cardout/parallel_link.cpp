// The parallel link's byte transfer with its handshake, and the counter-based wait behind it.
#include "base/runtime_error.h"
#include "cardout/card_module.h"

namespace dmx::cardout {
namespace {

constexpr int kMaxPolls = 100;
constexpr std::int32_t kSpinLimitMicroseconds = 10000;
constexpr std::uint8_t kNotBusy = 0x80;  // status bit 7
constexpr std::uint8_t kOnline = 0x50;   // status bits 6 and 4
constexpr std::uint8_t kStrobe = 0x01;   // control bit 0
constexpr std::uint8_t kStatusReady = 0;
constexpr std::uint8_t kStatusBusy = 128;
constexpr std::uint8_t kStatusOffline = 64;

}  // namespace

void CardModule::WaitMicroseconds(std::int32_t us) {
  platform::Clock& clock = Services().Time();
  const std::int64_t start = clock.Counter();
  for (;;) {
    if (us > kSpinLimitMicroseconds) clock.Sleep(1);
    const std::int64_t now = clock.Counter();
    if (PortState.PerfFrequency == 0) throw base::DivisionByZero();
    double elapsed =
        static_cast<double>(now - start) / static_cast<double>(PortState.PerfFrequency) * 1000000.0;
    if (elapsed > us) return;
  }
}

std::uint8_t CardModule::SendParallelByte(std::int32_t port, std::uint8_t value) {
  const std::uint16_t status = RegisterPort(port, 1);
  std::uint8_t result = kStatusReady;
  for (int poll = 1; poll <= kMaxPolls; ++poll) {
    const std::uint8_t s = ports_.Read(status);
    result = kStatusReady;
    if ((s & kNotBusy) == 0) result = kStatusBusy;
    if ((s & kOnline) == 0) result = kStatusOffline;
    if (result == kStatusReady) break;
    WaitMicroseconds(PortState.ParallelWait);
  }
  const std::uint16_t control = RegisterPort(port, 2);
  const std::uint8_t c = ports_.Read(control);
  ports_.Write(RegisterPort(port, 0), value);
  WaitMicroseconds(PortState.ParallelWait);
  ports_.Write(control, static_cast<std::uint8_t>(c | kStrobe));
  WaitMicroseconds(PortState.ParallelWait);
  ports_.Write(control, static_cast<std::uint8_t>(c & ~kStrobe));
  return result;
}

}  // namespace dmx::cardout
