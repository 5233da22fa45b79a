#include "cardout/frm_main.h"

#include <exception>
#include <string>

#include "base/runtime_error.h"
#include "cardout/card_module.h"

namespace dmx::cardout {

// The callback captures this object, which therefore must not move while the timer exists.
frmMain::frmMain(CardModule& module)
    : module_(module),
      timSend_(
          module.Services().CreateTimer(kSendPeriodMilliseconds, [this] { timSend_Timer(); })) {}

void frmMain::timSend_Timer() {
  try {
    module_.SendDMX();
  } catch (const base::RuntimeError& error) {
    module_.ReportMessage(3,
                          "SendDMX: Error " + std::to_string(error.Number()) + ": " + error.Text());
  } catch (const std::exception& error) {
    module_.ReportMessage(3, std::string("SendDMX: ") + error.what());
  }
}

}  // namespace dmx::cardout
