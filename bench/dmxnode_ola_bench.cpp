// The network plug-in's frames through dmxnode into olad, in a network namespace of the
// benchmark's own (as in the tests): how many frames a second the whole road carries when
// dmxhost runs a show as fast as it can, and how long a level takes from SetChannel until olad
// holds it (median and 99th percentile). The show comes from dmxhost for the rate; for the
// delay the benchmark is the host itself, through the same automation layer, so it can take
// the time at the call.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>

#include "tests/support/automation_client.h"
#include "tests/support/child_process.h"
#include "tests/support/ola_probe.h"
#include "tests/support/olad_process.h"
#include "tests/support/private_network.h"
#include "tests/support/temp_home.h"

namespace {

using Clock = std::chrono::steady_clock;
using dmx::test::Universe;

constexpr int kGenerousMs = 20000;
constexpr int kShowFrames = 20000;
constexpr int kDelaySamples = 2000;

// olad with universe 1 on the dummy output, dmxnode in front of it, and a probe following the
// universe; SkipWithError says what is missing.
class Road {
 public:
  explicit Road(benchmark::State& state) {
    const std::string failure = dmx::test::EnterPrivateNetwork();
    if (!failure.empty()) {
      state.SkipWithError(("needs a private network namespace: " + failure).c_str());
      return;
    }
    const std::string bin = dmx::test::BinDir();
    if (!dmx::test::RegisterServer(bin + "/Scenara.out.so")) {
      state.SkipWithError("cannot register Scenara.out.so (set DMX_BIN_DIR)");
      return;
    }
    if (!olad_.Start(kGenerousMs)) {
      state.SkipWithError(("olad did not start: " + olad_.Log()).c_str());
      return;
    }
    probe_ = std::make_unique<dmx::test::OlaProbe>(dmx::test::OladProcess::kRpcPort);
    if (!probe_->Connected() || !probe_->PatchDummy(1).empty() || !probe_->Follow(1).empty()) {
      state.SkipWithError("cannot patch and follow universe 1");
      return;
    }
    node_ = std::make_unique<dmx::test::ChildProcess>(std::vector<std::string>{bin + "/dmxnode"});
    if (!node_->WaitForError("connected to OLA", kGenerousMs)) {
      state.SkipWithError(("dmxnode did not connect: " + node_->Err()).c_str());
      return;
    }
    ready_ = true;
  }
  ~Road() { StopNode(); }

  // Stops dmxnode; the number of frames it took, from its summary.
  double StopNode() {
    if (!node_) return 0;
    node_->Signal(SIGTERM);
    node_->Finish(kGenerousMs);
    const std::string err = node_->Err();
    node_.reset();
    const auto end = err.find(" frames (");
    if (end == std::string::npos) return 0;
    const auto start = err.rfind(' ', end - 1);
    return std::stod(err.substr(start + 1, end - start - 1));
  }

  bool Ready() const { return ready_; }
  dmx::test::OlaProbe& Probe() { return *probe_; }
  const dmx::test::TempHome& Home() const { return home_; }

  // Serves olad's announcements until one has channel `channel` at `level`.
  bool WaitForLevel(std::size_t channel, std::uint8_t level) {
    return probe_->RunUntil(
        [&] {
          const auto& changes = probe_->Changes();
          return !changes.empty() && changes.back()[channel - 1] == level;
        },
        kGenerousMs);
  }

 private:
  dmx::test::TempHome home_;
  dmx::test::OladProcess olad_;
  std::unique_ptr<dmx::test::OlaProbe> probe_;
  std::unique_ptr<dmx::test::ChildProcess> node_;
  bool ready_ = false;
};

// dmxhost runs a show of kShowFrames SetChannel calls without pauses; the rate is taken from the
// first level olad announces to the show's last.
void FramesFromDmxhostIntoOlad(benchmark::State& state) {
  Road road(state);
  if (!road.Ready()) return;
  const auto script = road.Home().Root() / "show.txt";
  double seconds = 0;
  double updates = 0;
  std::uint8_t round = 0;
  for (auto _ : state) {
    ++round;
    {
      std::ofstream show(script);
      show << "Init \"Bench\" \"Scenara.out\"\nEnable\n";
      // Channel 2 marks the round's first frame and channel 3 its last; channel 1 runs through
      // the levels in between.
      show << "SetChannel 2 " << int(round) << "\n";
      for (int i = 1; i < kShowFrames - 1; ++i) show << "SetChannel 1 " << (i & 0xFF) << "\n";
      show << "SetChannel 3 " << int(round) << "\nDisable\nTerm\n";
    }
    const std::size_t before = road.Probe().Changes().size();
    // Its line per call goes nowhere: a full pipe would hold the host up.
    dmx::test::ChildProcess host({"/bin/sh", "-c",
                                  "exec \"$0\" run Scenara.clsOutputDriver \"$1\" >/dev/null",
                                  dmx::test::BinDir() + "/dmxhost", script.string()});
    if (!road.WaitForLevel(2, round)) {
      state.SkipWithError("the show's first frame did not reach olad");
      return;
    }
    const auto first = Clock::now();
    if (!road.WaitForLevel(3, round)) {
      state.SkipWithError("the show's last frame did not reach olad");
      return;
    }
    seconds += std::chrono::duration<double>(Clock::now() - first).count();
    updates += static_cast<double>(road.Probe().Changes().size() - before);
    host.Finish(kGenerousMs);
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["frames_per_s"] = (kShowFrames - 1) * rounds / seconds;
  state.counters["olad_updates_per_s"] = updates / seconds;
  // Against kShowFrames a round: what the kernel dropped before dmxnode could read it.
  state.counters["frames_taken"] = road.StopNode();
}

// One SetChannel at a time; the delay runs from the call until olad announces the level.
void SetChannelUntilOladHoldsIt(benchmark::State& state) {
  Road road(state);
  if (!road.Ready()) return;
  dmx::test::AutomationClient plugin("Scenara.clsOutputDriver");
  plugin.Call("Init", {std::string("Bench"), std::string("Scenara.out")});
  plugin.Call("Enable");
  std::vector<double> delays;
  std::uint8_t level = 0;
  for (auto _ : state) {
    for (int i = 0; i < kDelaySamples; ++i) {
      level = static_cast<std::uint8_t>(level % 255 + 1);
      const auto start = Clock::now();
      plugin.Call("SetChannel", {std::int32_t{1}, std::int32_t{level}});
      if (!road.WaitForLevel(1, level)) {
        state.SkipWithError("a level did not reach olad");
        return;
      }
      delays.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  plugin.Call("Disable");
  plugin.Call("Term");
  std::sort(delays.begin(), delays.end());
  state.counters["median_us"] = delays[delays.size() / 2];
  state.counters["p99_us"] = delays[delays.size() * 99 / 100];
  state.counters["max_us"] = delays.back();
}

BENCHMARK(FramesFromDmxhostIntoOlad)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(SetChannelUntilOladHoldsIt)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
