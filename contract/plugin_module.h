// What the module state of every plug-in starts with: the platform it runs on, the name it shows
// its host, and its two forms: the hidden frmMain that owns the plug-in's event source, created on
// first use, and frmConfig, created by the first Configure. Both stay until the module goes.
//
// A plug-in's module derives from PluginModule<itself, its frmMain>, and its header declares with
// DMX_DECLARE_PLUGIN_OPERATIONS the parts of clsOutputDriver and frmConfig the plug-in defines.
#pragma once

#include <memory>
#include <string_view>

#include "contract/cls_output_driver.h"
#include "contract/frm_config.h"
#include "platform/platform.h"

namespace dmx {

template <typename Module, typename Main>
class PluginModule {
 public:
  PluginModule(Platform& platform, std::string_view displayName)
      : platform_(platform), displayName_(displayName) {}
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  Platform& Services() { return platform_; }
  // What PluginName answers.
  std::string_view DisplayName() const { return displayName_; }

  Main& FrmMain() {
    if (!frmMain_) frmMain_ = std::make_unique<Main>(Self());
    return *frmMain_;
  }
  bool HasFrmMain() const { return frmMain_ != nullptr; }

  frmConfig<Module>& FrmConfig() {
    if (!frmConfig_) frmConfig_ = std::make_unique<frmConfig<Module>>(Self());
    return *frmConfig_;
  }

 protected:
  // Where the module's destructor is defined, both forms are complete types.
  ~PluginModule() = default;

 private:
  Module& Self() { return static_cast<Module&>(*this); }

  Platform& platform_;
  std::string_view displayName_;
  std::unique_ptr<Main> frmMain_;
  std::unique_ptr<frmConfig<Module>> frmConfig_;
};

}  // namespace dmx

// In namespace dmx, after the module class, so that every use of the plug-in's driver object and
// dialog sees which of their members are the plug-in's own.
#define DMX_DECLARE_PLUGIN_OPERATIONS(Module)                                         \
  template <>                                                                         \
  bool clsOutputDriver<Module>::Disable();                                            \
  template <>                                                                         \
  bool clsOutputDriver<Module>::Enable();                                             \
  template <>                                                                         \
  bool clsOutputDriver<Module>::SetChannel(std::int32_t channel, std::int32_t value); \
  template <>                                                                         \
  bool clsOutputDriver<Module>::Term();                                               \
  template <>                                                                         \
  void clsOutputDriver<Module>::ReadSettings();                                       \
  template <>                                                                         \
  const FormDescription& frmConfig<Module>::Description();                            \
  template <>                                                                         \
  void frmConfig<Module>::Load(FormControls& controls);                               \
  template <>                                                                         \
  bool frmConfig<Module>::Unload(FormControls& controls)
