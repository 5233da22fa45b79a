// Where the card plug-in looks for its outside libraries: its own folder, then the system's
// standard places, never the current directory, even when a relative search path would lead
// the dynamic linker there.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/key_file_settings_store.h"
#include "tests/support/automation_client.h"
#include "tests/support/temp_home.h"

namespace dmx::test {
namespace {

namespace fs = std::filesystem;

// Runs dmxhost in `directory` with LD_LIBRARY_PATH "." and returns what it printed.
std::string RunHostIn(const fs::path& directory, const fs::path& script) {
  const fs::path output = directory / "host.out";
  pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    setenv("LD_LIBRARY_PATH", ".", 1);
    std::FILE* out = std::freopen(output.c_str(), "w", stdout);
    if (out == nullptr) _exit(126);
    const std::string host = BinDir() + "/dmxhost";
    execl(host.c_str(), host.c_str(), "run", "Veltrano.clsOutputDriver", script.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream file(output);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(LibrarySearchTest, ALibraryInTheCurrentDirectoryIsNeverLoaded) {
  TempHome home;
  const fs::path plugin = home.Root() / "plugin";
  const fs::path current = home.Root() / "current";
  fs::create_directories(plugin);
  fs::create_directories(current);
  fs::copy_file(BinDir() + "/Veltrano.out.so", plugin / "Veltrano.out.so");
  // A port library the dynamic linker would find through the relative search path.
  for (const char* file : {"libdlportio.so", "libdmxsim.so"}) {
    fs::copy_file(fs::path(SimDir()) / file, current / file);
  }
  ASSERT_TRUE(RegisterServer((plugin / "Veltrano.out.so").string()));
  posix::KeyFileSettingsStore().Save("Search Host", "Plugins\\Veltrano.out", "CardType", "1");
  const fs::path script = home.Root() / "script.txt";
  std::ofstream(script) << "Init \"Search Host\" \"Veltrano.out\"\nEnable\nDisable\n";

  EXPECT_EQ(RunHostIn(current, script),
            "Init -> False\n"
            "Enable -> error 48: Error in loading DLL\n"
            "Disable -> True\n");
}

}  // namespace
}  // namespace dmx::test
