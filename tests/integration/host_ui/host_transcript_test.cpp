// dmxhost's transcript stays one answer a line whatever bytes a script's member names or the
// texts of a corrupt settings or registry file hold: such bytes are printed escaped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/automation_client.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace dmx::test {
namespace {

constexpr int kTimeoutMs = 10000;

class HostTranscriptTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(RegisterServer(BinDir() + "/Scenara.out.so")); }

  // Runs `script` in dmxhost; its exit status, the output in `output`.
  int Run(const std::string& script, std::string& output) {
    const std::string path = (home.Root() / "script.txt").string();
    std::ofstream(path, std::ios::binary) << script;
    ChildProcess host({BinDir() + "/dmxhost", "run", "Scenara.clsOutputDriver", path},
                      ChildProcess::Attach::kOnePipe);
    EXPECT_TRUE(host.Started());
    const int status = host.Finish(kTimeoutMs);
    output = host.Out();
    return status;
  }

  static void Append(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
  }

  TempHome home;
};

TEST_F(HostTranscriptTest, AZeroInAMemberNameIsPrintedEscapedAndCallsNothing) {
  std::string output;
  ASSERT_EQ(Run(std::string("Init\0x \"Show\" \"Scenara.out\"\nPluginName\n", 38), output), 0);
  EXPECT_EQ(output,
            "Init\\x00x -> failed 0x80020006 (unknown name)\n"
            "PluginName -> \"Scenara Interface\"\n");
  // Init was not called, so nothing was read or saved for the title.
  EXPECT_FALSE(std::filesystem::exists(home.Settings() / "Show.ini"));
}

TEST_F(HostTranscriptTest, AnEscapeSequenceFromACorruptSettingsFileIsPrintedEscaped) {
  Append(home.Settings() / "Show.ini",
         "[Plugins\\Scenara.out]\nRemoteHost=127.0.0.1\ngarbage \x1B[31mRED\x1B[0m\n");
  std::string output;
  ASSERT_EQ(Run("Init \"Show\" \"Scenara.out\"\nPluginName\n", output), 0);
  EXPECT_EQ(output.find('\x1B'), std::string::npos) << output;
  const std::size_t end = output.find('\n');
  ASSERT_NE(end, std::string::npos) << output;
  const std::string first = output.substr(0, end);
  EXPECT_TRUE(first.starts_with("Init -> error 75: ")) << first;
  EXPECT_NE(first.find("garbage \\x1B[31mRED\\x1B[0m"), std::string::npos) << first;
  EXPECT_EQ(output.substr(end + 1), "PluginName -> \"Scenara Interface\"\n");
}

TEST_F(HostTranscriptTest, ControlBytesFromACorruptRegistryArePrintedEscaped) {
  Append(home.Data() / "registry.ini", "\x1B]0;title\x07 junk\n");
  std::string output;
  EXPECT_NE(Run("PluginName\n", output), 0);
  EXPECT_TRUE(output.starts_with("dmxhost: cannot create Scenara.clsOutputDriver: ")) << output;
  EXPECT_NE(output.find("\\x1B]0;title\\x07 junk"), std::string::npos) << output;
  EXPECT_EQ(output.find_first_of("\x1B\x07"), std::string::npos) << output;
  EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
}

}  // namespace
}  // namespace dmx::test
