/*
 * Describes and runs the dialog that edits the socket's remote host. Show passes the fixed
 * description and this object to the UI service; Load fills the text box from the socket, and
 * Unload writes the text back and reopens the socket.
 */
#include "netout/frm_config.h"

#include "netout/frm_main.h"
#include "netout/net_module.h"

namespace dmx::net {

const FormDescription& frmConfig::Description() {
  // Built on the first call and shared afterwards, so the returned reference stays valid.
  static const FormDescription form = [] {
    FormDescription f;
    f.name = "frmConfig";
    f.caption = "Konfiguration";
    f.clientWidth = 3975;
    f.clientHeight = 495;
    ControlDescription label;
    label.kind = ControlKind::kLabel;
    label.name = "Label1";
    label.caption = "Adresse des Scenara-Rechners:";
    label.left = 120;
    label.top = 160;
    label.width = 2295;
    label.height = 255;
    label.tabIndex = 0;
    ControlDescription address;
    address.kind = ControlKind::kTextBox;
    address.name = "txtIP";
    address.left = 2520;
    address.top = 120;
    address.width = 1335;
    address.height = 285;
    address.tabIndex = 1;
    address.text = "127.0.0.1";
    address.initialFocus = true;
    f.controls = {label, address};
    return f;
  }();
  return form;
}

void frmConfig::Show() {
  module_.Services().Ui().ShowDialog(Description(), *this);
}

void frmConfig::Load(FormControls& controls) {
  // Replaces the description's preset address with the one in use.
  controls.SetText("txtIP", module_.FrmMain().wskDMX().RemoteHost());
}

bool frmConfig::Unload(FormControls& controls) {
  // Closing and setting the host run before the error handler: their failures are not caught.
  module_.FrmMain().wskDMX().Close();
  module_.FrmMain().wskDMX().SetRemoteHost(controls.Text("txtIP"));
  // The socket was closed above, so this opens it with the new host; it also turns sending on if
  // it was off before.
  module_.EnableSending();
  return true;
}

}  // namespace dmx::net
