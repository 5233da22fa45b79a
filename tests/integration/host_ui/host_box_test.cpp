// A message box held up by the script: the card plug-in's timer keeps ticking meanwhile, and
// its ticks leave the interface that is still being opened alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/automation_client.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace dmx::test {
namespace {

constexpr int kTimeoutMs = 10000;

std::size_t Count(const std::string& text, const std::string& what, std::size_t from,
                  std::size_t to) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what, from); at != std::string::npos && at < to;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

TEST(HostBoxTest, TicksRunWhileTheBoxOfAnOpeningIsUp) {
  TempHome home;
  ASSERT_TRUE(RegisterServer(SimDir() + "/Veltrano.out.so"));
  const std::string record = (home.Root() / "ports.log").string();
  const std::string script = (home.Root() / "script.txt").string();
  // The simulated machine has no ISA card: the opening of type 1 (the default) shows a box.
  std::ofstream(script) << "Init \"Box Host\" \"Veltrano.out\"\n"
                           "@box 400\n"
                           "Enable\n"
                           "@wait 150\n"
                           "Disable\n";
  setenv("DMXOUT_TRACE", "1", 1);
  setenv("DMXSIM_RECORD", record.c_str(), 1);
  unsetenv("DMXSIM_CONFIG");
  ChildProcess host({BinDir() + "/dmxhost", "run", "Veltrano.clsOutputDriver", script},
                    ChildProcess::Attach::kOnePipe);
  ASSERT_TRUE(host.Started());
  ASSERT_EQ(host.Finish(kTimeoutMs), 0) << host.Out();
  const std::string& out = host.Out();

  const std::size_t box = out.find(
      "MessageBox \"Veltrano-Universaltreiber\": OpenPort: No card of selected type found");
  const std::size_t enabled = out.find("Enable -> False");
  ASSERT_NE(box, std::string::npos) << out;
  ASSERT_NE(enabled, std::string::npos) << out;
  ASSERT_LT(box, enabled);
  // About 400 ms at 45 ms a tick, each seeing the type being opened without a card address.
  const std::string tick = "level 3: SendDMX: No 1512A, 1512B-LC or 1512B interface detected";
  EXPECT_GE(Count(out, tick, box, enabled), 4u) << out;
  // Once the opening has failed, ticks have nothing to do and say nothing.
  EXPECT_EQ(Count(out, tick, enabled, out.size()), 0u) << out;

  // The ports saw the probe of the four candidate bases and nothing else.
  std::ifstream log(record);
  std::string line;
  int accesses = 0;
  while (std::getline(log, line)) {
    if (line.starts_with("in ") || line.starts_with("out ")) ++accesses;
  }
  EXPECT_EQ(accesses, 4 * 4);
}

}  // namespace
}  // namespace dmx::test
