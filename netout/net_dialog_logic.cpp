#include "netout/net_dialog_logic.h"

#include "netout/frm_main.h"
#include "netout/net_module.h"

namespace dmx::netout {

const platform::FormDescription& NetDialogLogic::Description() {
  static const platform::FormDescription form = [] {
    platform::FormDescription f{
        .name = "frmConfig", .caption = "Konfiguration", .clientWidth = 3975, .clientHeight = 495};
    f.controls.push_back({.kind = platform::ControlKind::kLabel,
                          .name = "Label1",
                          .caption = "Adresse des Scenara-Rechners:",
                          .left = 120,
                          .top = 160,
                          .width = 2295,
                          .height = 255,
                          .tabIndex = 0});
    f.controls.push_back({.kind = platform::ControlKind::kTextBox,
                          .name = "txtIP",
                          .left = 2520,
                          .top = 120,
                          .width = 1335,
                          .height = 285,
                          .tabIndex = 1,
                          .text = "127.0.0.1",
                          .initialFocus = true});
    return f;
  }();
  return form;
}

void NetDialogLogic::Load(platform::FormControls& controls) {
  controls.SetText("txtIP", module_.FrmMain().wskDMX().RemoteHost());
}

bool NetDialogLogic::Unload(platform::FormControls& controls) {
  // Closing and setting the host run before the error handler: their failures are not caught.
  module_.FrmMain().wskDMX().Close();
  module_.FrmMain().wskDMX().SetRemoteHost(controls.Text("txtIP"));
  module_.EnableSending();
  return true;
}

}  // namespace dmx::netout
