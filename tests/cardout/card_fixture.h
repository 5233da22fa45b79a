// A card plug-in on fake platform services and fake hardware: the messages it reports and the
// accesses it makes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardout/card_module.h"
#include "cardout/frm_main.h"
#include "tests/cardout/fake_hardware.h"
#include "tests/support/plugin_fixture.h"

namespace dmx::test {

class CardFixture : public PluginFixture<cardout::CardModule> {
 protected:
  CardFixture() { hardware.Offer(platform.libraries); }

  // The timer of frmMain, created on first use.
  FakeTimer& Timer() {
    module.FrmMain();
    return *platform.timers.front();
  }

  // The messages reported so far, as "level N: text".
  const std::vector<std::string>& Messages() const { return platform.traces; }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& box : platform.ui.boxes) texts.push_back(box.text);
    return texts;
  }
  void ClearLogs() {
    platform.traces.clear();
    platform.ui.boxes.clear();
    hardware.log.clear();
  }

  FakeIsaCard& AddCard(std::int32_t base, std::vector<std::uint8_t> ids,
                       bool startsOnControlWrite = false) {
    FakeIsaCard& card = hardware.cards[base];
    card.idAtStart.assign(ids.begin(), ids.end());
    card.startsOnControlWrite = startsOnControlWrite;
    return card;
  }
  void AddFirmware(const std::string& name, std::vector<std::uint8_t> bytes) {
    platform.files.files[platform.files.folder + "/" + name] = std::move(bytes);
  }

  FakeHardware hardware;
};

// The port accesses of writing `value` to card memory `address`.
inline std::vector<std::string> MemoryWrite(std::int32_t base, std::int32_t address,
                                            std::uint8_t value) {
  return {"W " + std::to_string(base) + " " + std::to_string(address & 255),
          "W " + std::to_string(base + 1) + " " + std::to_string(address / 256),
          "W " + std::to_string(base + 2) + " " + std::to_string(value)};
}

inline std::vector<std::string> MemoryRead(std::int32_t base, std::int32_t address,
                                           std::uint8_t value) {
  return {"W " + std::to_string(base) + " " + std::to_string(address & 255),
          "W " + std::to_string(base + 1) + " " + std::to_string(address / 256),
          "R " + std::to_string(base + 2) + " " + std::to_string(value)};
}

// Names parameterised cases after their `name` field.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
    return param.param.name;
  }
};

inline void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace dmx::test
