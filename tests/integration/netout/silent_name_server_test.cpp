// Scenara.out with a receiver name that only a name server could answer, and a name server that
// never answers: in a mount and network namespace of this test's own, /etc/resolv.conf points at
// a bound loopback port that reads nothing back, so every lookup waits out its time-out.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <sched.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/posix/key_file_settings_store.h"
#include "platform/posix_system/user_interface.h"
#include "tests/support/automation_client.h"
#include "tests/support/private_network.h"
#include "tests/support/temp_home.h"
#include "tests/support/udp_endpoint.h"

namespace dmx::test {
namespace {

constexpr const char* kTitle = "Silent Resolver Host";
constexpr const char* kFile = "Scenara.out";
constexpr const char* kReceiver = "receiver.invalid.example";

std::string Reason(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Puts `text` in place of the system file `path`, for this namespace alone.
std::string Replace(const std::filesystem::path& folder, const char* path,
                    const std::string& text) {
  const std::filesystem::path own = folder / std::filesystem::path(path).filename();
  std::ofstream(own) << text;
  if (mount(own.c_str(), path, nullptr, MS_BIND, nullptr) != 0) {
    return Reason(std::string("cannot put a file of our own over ") + path);
  }
  return "";
}

// Empty when the namespaces are made and the name server's files are ours, otherwise why not.
std::string UseNameServerAt(const std::string& address, const std::filesystem::path& folder) {
  if (std::string failure = EnterPrivateNetwork(); !failure.empty()) return failure;
  if (unshare(CLONE_NEWNS) != 0) return Reason("cannot make a private mount namespace");
  // Nothing mounted here may reach the system's own namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return Reason("cannot make the mounts private");
  }
  // The name must reach the name server: no hosts entry for it, no other source before dns.
  for (const auto& [path, text] :
       {std::pair{"/etc/resolv.conf", "nameserver " + address + "\noptions timeout:1 attempts:1\n"},
        std::pair{"/etc/nsswitch.conf", std::string("hosts: files dns\n")},
        std::pair{"/etc/hosts", std::string("127.0.0.1 localhost\n")}}) {
    if (std::string failure = Replace(folder, path, text); !failure.empty()) return failure;
  }
  return "";
}

class SilentNameServerTest : public ::testing::Test {
 protected:
  TempHome home;
};

// Each channel change fails with "host not found", but only the first of a quick run asks the
// name server; the rest fail at once.
TEST_F(SilentNameServerTest, TwentyChannelChangesWaitForOneLookup) {
  if (std::string failure = UseNameServerAt("127.0.0.1", home.Root()); !failure.empty()) {
    GTEST_SKIP() << failure;
  }
  UdpEndpoint nameServer("127.0.0.1", 53);
  ASSERT_TRUE(nameServer.Bound()) << "cannot bind the name server's port";
  auto queries = [&] {
    int count = 0;
    while (nameServer.Receive(0)) ++count;
    return count;
  };

  ASSERT_TRUE(RegisterServer(BinDir() + "/Scenara.out.so"));
  AutomationClient plugin("Scenara.clsOutputDriver");
  ASSERT_TRUE(plugin.Valid()) << std::hex << plugin.CreateStatus();
  posix::SelectUiBackend(posix::UiBackend::kNonInteractive);
  posix::KeyFileSettingsStore().Save(kTitle, std::string("Plugins\\") + kFile, "RemoteHost",
                                     kReceiver);
  ASSERT_TRUE(plugin.Call("Init", {std::string(kTitle), std::string(kFile)}).Succeeded());
  plugin.Call("Enable");

  CallResult first = plugin.Call("SetChannel", {1, 1});
  EXPECT_EQ(first.error, 11001);
  EXPECT_NE(first.text.find(kReceiver), std::string::npos) << first.text;
  const int firstQueries = queries();
  ASSERT_GE(firstQueries, 1) << "the lookup did not reach the silent name server";

  for (int channel = 2; channel <= 20; ++channel) {
    CallResult result = plugin.Call("SetChannel", {channel, 1});
    EXPECT_EQ(result.error, 11001) << "channel " << channel;
    EXPECT_EQ(result.text, first.text) << "channel " << channel;
  }
  EXPECT_EQ(queries(), 0) << "later channel changes asked the name server again";
}

}  // namespace
}  // namespace dmx::test
