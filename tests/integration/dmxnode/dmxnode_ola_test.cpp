// dmxnode between the real network plug-in, driven by dmxhost, and a real olad of the test's
// own, in a network namespace of the test's own. What the host set is read back from olad
// through OLA's client, and every change olad announced is kept, so a test can tell that levels
// never reached OLA at all.
#include <glib.h>
#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "tests/support/child_process.h"
#include "tests/support/ola_probe.h"
#include "tests/support/olad_process.h"
#include "tests/support/private_network.h"
#include "tests/support/temp_home.h"
#include "tests/support/udp_endpoint.h"

namespace dmx::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using Bytes = std::vector<std::uint8_t>;

constexpr int kGenerousMs = 10000;

std::string Bin(const char* name) {
  return BinDir() + "/" + name;
}

Universe Levels(std::initializer_list<std::pair<int, int>> channels) {
  Universe levels{};
  for (auto [channel, level] : channels) {
    levels[static_cast<std::size_t>(channel - 1)] = static_cast<std::uint8_t>(level);
  }
  return levels;
}

Bytes Frame(const Universe& levels) {
  Bytes frame = {0x45, 0x53, 0x44, 0x44, 0x00, 0x01, 0x01, 0x00, 0x02};
  frame.resize(9 + levels.size());
  std::copy(levels.begin(), levels.end(), frame.begin() + 9);
  return frame;
}

// Whether any change olad announced had channel `channel` at `level`.
bool EverHeld(const OlaProbe& probe, int channel, int level) {
  for (const auto& change : probe.Changes()) {
    if (change[static_cast<std::size_t>(channel - 1)] == level) return true;
  }
  return false;
}

class DmxnodeOlaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string failure = EnterPrivateNetwork();
    if (!failure.empty()) {
      GTEST_SKIP() << "dmxnode's tests with olad run only in a private network namespace: "
                   << failure;
    }
    if (const std::string why = OladProcess::WhyItCannotRun(); NeedsOlad() && !why.empty()) {
      GTEST_SKIP() << "olad cannot run here: " << why;
    }
    ChildProcess registration({Bin("dmxhost"), "register", Bin("Scenara.out.so")});
    ASSERT_EQ(registration.Finish(kGenerousMs), 0) << registration.Err();
  }

  virtual bool NeedsOlad() const { return true; }

  // olad running and the probe connected. With `patch`, the dummy output is patched to the
  // universe and the probe follows it; without, olad has no universe at all (following one
  // would make it).
  void StartOla(bool patch = true, std::uint32_t universe = 1) {
    ASSERT_TRUE(olad_.Start(kGenerousMs)) << olad_.Log();
    probe_ = std::make_unique<OlaProbe>(OladProcess::kRpcPort);
    ASSERT_TRUE(probe_->Connected());
    if (patch) PatchAndFollow(universe);
  }

  void PatchAndFollow(std::uint32_t universe) {
    ASSERT_EQ(probe_->PatchDummy(universe), "");
    ASSERT_EQ(probe_->Follow(universe), "");
  }

  std::unique_ptr<ChildProcess> StartNode(std::vector<std::string> options = {}) {
    // Should the test die without stopping the node, the kernel does.
    options.insert(options.begin(), Bin("dmxnode"));
    g_autofree gchar* setpriv = g_find_program_in_path("setpriv");
    if (setpriv != nullptr) options.insert(options.begin(), {setpriv, "--pdeathsig", "KILL"});
    auto node = std::make_unique<ChildProcess>(options);
    EXPECT_TRUE(node->WaitForError("listening on [::]:3333", kGenerousMs)) << node->Err();
    return node;
  }

  // The show: Init and Enable, the lines, Disable and Term, in a file for dmxhost.
  std::vector<std::string> HostCommand(const std::vector<std::string>& lines) {
    const auto file = home_.Root() / ("show" + std::to_string(++shows_) + ".txt");
    std::ofstream show(file);
    show << "Init \"Test Host\" \"Scenara.out\"\nEnable\n";
    for (const auto& line : lines) show << line << "\n";
    show << "Disable\nTerm\n";
    return {Bin("dmxhost"), "run", "Scenara.clsOutputDriver", file.string()};
  }

  void RunShow(const std::vector<std::string>& lines) {
    ChildProcess host(HostCommand(lines));
    ASSERT_EQ(host.Finish(kGenerousMs), 0) << host.Err();
    ASSERT_THAT(host.Out(), Not(HasSubstr("error")));
  }

  void ExpectOlaHolds(const Universe& expected, std::uint32_t universe = 1) {
    std::optional<Universe> last;
    EXPECT_TRUE(probe_->WaitForLevels(universe, expected, kGenerousMs, last))
        << "OLA holds " << (last ? Describe(*last) : "nothing") << ", expected "
        << Describe(expected) << "\nolad's log:\n"
        << olad_.Log();
  }

  // Stops the node as a service manager would and returns what it wrote.
  std::string StopNode(ChildProcess& node) {
    node.Signal(SIGTERM);
    EXPECT_EQ(node.Finish(kGenerousMs), 0) << node.Err();
    return node.Err();
  }

  TempHome home_;
  OladProcess olad_;
  std::unique_ptr<OlaProbe> probe_;
  int shows_ = 0;
};

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(DmxnodeOlaTest, TheLevelsTheHostSetAreTheLevelsOlaHolds) {
  ASSERT_NO_FATAL_FAILURE(StartOla());
  auto node = StartNode();
  ASSERT_TRUE(node->WaitForError("connected to OLA on 127.0.0.1:9010", kGenerousMs)) << node->Err();

  // A fade as fast as the host can send it: OLA must end with its last step, whatever it
  // skipped on the way.
  std::vector<std::string> show = {"SetChannel 300 42", "SetChannel 512 7"};
  for (int step = 1; step <= 255; ++step) {
    show.push_back("SetChannel 1 " + std::to_string(step));
    show.push_back("SetChannel 2 " + std::to_string(255 - step));
  }
  ASSERT_NO_FATAL_FAILURE(RunShow(show));
  ExpectOlaHolds(Levels({{1, 255}, {300, 42}, {512, 7}}));

  const std::string err = StopNode(*node);
  EXPECT_THAT(err, HasSubstr("dmxnode: 512 frames ("));
  EXPECT_THAT(err, HasSubstr("0 malformed datagrams, 0 ignored; stopped by a signal"));
}

TEST_F(DmxnodeOlaTest, OladStartedAfterTheNodeGetsTheLatestLevels) {
  auto node = StartNode();
  ASSERT_TRUE(node->WaitForError("OLA is not reachable on 127.0.0.1:9010", kGenerousMs))
      << node->Err();
  ASSERT_NO_FATAL_FAILURE(RunShow({"SetChannel 1 10", "SetChannel 1 20", "SetChannel 5 50"}));
  ASSERT_TRUE(node->WaitForError("frames from 127.0.0.1:", kGenerousMs)) << node->Err();

  ASSERT_NO_FATAL_FAILURE(StartOla());
  ExpectOlaHolds(Levels({{1, 20}, {5, 50}}));
  const std::string err = StopNode(*node);
  EXPECT_EQ(Count(err, "OLA is not reachable"), 1u) << "said once, whatever the attempts\n" << err;
  EXPECT_THAT(err, HasSubstr("connected to OLA on 127.0.0.1:9010"));
}

TEST_F(DmxnodeOlaTest, OladRestartedMidShowGetsTheLatestLevelsAgain) {
  ASSERT_NO_FATAL_FAILURE(StartOla());
  auto node = StartNode();
  ASSERT_TRUE(node->WaitForError("connected to OLA", kGenerousMs)) << node->Err();
  ASSERT_NO_FATAL_FAILURE(RunShow({"SetChannel 1 100", "SetChannel 2 200"}));
  ExpectOlaHolds(Levels({{1, 100}, {2, 200}}));

  probe_.reset();
  olad_.Stop();
  ASSERT_TRUE(node->WaitForError("lost the connection to OLA", kGenerousMs)) << node->Err();
  // Each show is a new host with a socket of its own: the second sender line tells that its
  // frames arrived while olad was away.
  ASSERT_NO_FATAL_FAILURE(RunShow({"SetChannel 1 33", "SetChannel 3 44"}));
  ASSERT_TRUE(node->WaitForError("frames from ", kGenerousMs, 2)) << node->Err();

  // The restarted olad keeps its patch from its configuration; it gets the levels without
  // another frame.
  ASSERT_NO_FATAL_FAILURE(StartOla(false));
  ExpectOlaHolds(Levels({{1, 33}, {3, 44}}));
  StopNode(*node);
}

TEST_F(DmxnodeOlaTest, ASenderNotNamedWithFromIsIgnored) {
  ASSERT_NO_FATAL_FAILURE(StartOla());
  auto node = StartNode({"--from", "127.0.0.1"});
  ASSERT_TRUE(node->WaitForError("frames only from 127.0.0.1", kGenerousMs)) << node->Err();
  UdpEndpoint stray("127.0.0.2", 0);
  ASSERT_TRUE(stray.Bound());
  stray.SendTo("127.0.0.1", 3333, Frame(Levels({{100, 99}})));
  ASSERT_TRUE(node->WaitForError(
      "ignoring datagrams from 127.0.0.2:" + std::to_string(stray.Port()) + ": not a --from sender",
      kGenerousMs))
      << node->Err();

  ASSERT_NO_FATAL_FAILURE(RunShow({"SetChannel 1 77"}));
  ExpectOlaHolds(Levels({{1, 77}}));
  EXPECT_FALSE(EverHeld(*probe_, 100, 99)) << "the stray frame reached OLA";
  const std::string err = StopNode(*node);
  EXPECT_THAT(err, HasSubstr("1 frame ("));
  EXPECT_THAT(err, HasSubstr("1 ignored;"));
}

TEST_F(DmxnodeOlaTest, MalformedDatagramsAreCountedAndNeverForwarded) {
  ASSERT_NO_FATAL_FAILURE(StartOla());
  auto node = StartNode();
  ASSERT_TRUE(node->WaitForError("connected to OLA", kGenerousMs)) << node->Err();
  UdpEndpoint sender("127.0.0.1", 0);
  ASSERT_TRUE(sender.Bound());
  const std::string from = "127.0.0.1:" + std::to_string(sender.Port());
  Bytes shortFrame = Frame(Levels({{100, 99}}));
  shortFrame.pop_back();
  Bytes wrongCount = Frame(Levels({{100, 99}}));
  wrongCount[8] = 0x01;
  sender.SendTo("127.0.0.1", 3333, shortFrame);
  sender.SendTo("127.0.0.1", 3333, wrongCount);
  UdpEndpoint v6("::1", 0);
  ASSERT_TRUE(v6.Bound());
  v6.SendTo("::1", 3333, {'E', 'S', 'P', 'P', 1});
  sender.SendTo("127.0.0.1", 3333, Frame(Levels({{1, 10}})));

  ExpectOlaHolds(Levels({{1, 10}}));
  EXPECT_FALSE(EverHeld(*probe_, 100, 99)) << "a malformed frame reached OLA";
  const std::string err = StopNode(*node);
  EXPECT_THAT(err, HasSubstr("malformed from " + from + ": length 520, expected 521"));
  EXPECT_THAT(err, HasSubstr("malformed from " + from +
                             ": byte 8 (channel count, high byte) is 0x01, expected 0x02"));
  EXPECT_THAT(err, HasSubstr("malformed from [::1]:" + std::to_string(v6.Port()) + ": length 5"));
  EXPECT_THAT(err, HasSubstr("1 frame (1 update taken by OLA), 3 malformed datagrams"));
}

// The node and the plug-in alone, without olad.
class DmxnodeWithoutOlaTest : public DmxnodeOlaTest {
 protected:
  bool NeedsOlad() const override { return false; }
};

TEST_F(DmxnodeWithoutOlaTest, PollsAreAnsweredAndASilenceIsReported) {
  auto node = StartNode({"--poll", "127.0.0.1", "--poll-interval", "100"});
  // The plug-in keeps its socket open while enabled and answers polls on it; Disable closes it.
  ChildProcess host(HostCommand({"SetChannel 1 1", "@wait 500", "Disable", "@wait 1000"}));

  ASSERT_TRUE(node->WaitForError("node name \"Pultavion\"", kGenerousMs)) << node->Err();
  const std::string err = node->Err();
  const auto at = err.find("frames from 127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << err;
  const std::string plugin = err.substr(at + 12, err.find('\n', at) - at - 12);
  EXPECT_THAT(err, HasSubstr("poll answer from " + plugin +
                             ": poll reply \"ESPR\" (28 bytes): value 2, node name \"Pultavion\""));
  EXPECT_TRUE(
      node->WaitForError(plugin + " fell silent: no frame and no poll answer for", kGenerousMs))
      << node->Err();
  EXPECT_EQ(host.Finish(kGenerousMs), 0) << host.Err();
  StopNode(*node);
}

TEST_F(DmxnodeOlaTest, ARefusedUniverseIsReportedAndTakenOnceItIsPatched) {
  ASSERT_NO_FATAL_FAILURE(StartOla(false));
  auto node = StartNode({"--universe", "5"});
  ASSERT_TRUE(node->WaitForError("OLA refuses universe 5: Universe doesn't exist", kGenerousMs))
      << node->Err();
  ASSERT_NO_FATAL_FAILURE(RunShow({"SetChannel 1 11", "SetChannel 2 22"}));

  ASSERT_NO_FATAL_FAILURE(PatchAndFollow(5));
  ExpectOlaHolds(Levels({{1, 11}, {2, 22}}), 5);
  EXPECT_TRUE(node->WaitForError("OLA takes universe 5 now", kGenerousMs)) << node->Err();
  const std::string err = StopNode(*node);
  EXPECT_EQ(Count(err, "OLA refuses"), 1u) << err;
}

}  // namespace
}  // namespace dmx::test
