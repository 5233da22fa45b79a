// The interposer in a real process: a child with LD_PRELOAD set runs the platform's device code
// against the machine that DMXSIM_CONFIG describes, and leaves its record in DMXSIM_RECORD.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// sim-bin/, beside the build's bin/.
std::string SimFolder() {
  const char* folder = std::getenv("DMX_BIN_DIR");
  // Without DMX_BIN_DIR this gives ./../sim-bin, which depends on the working directory.
  return std::string(folder != nullptr ? folder : ".") + "/../sim-bin";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    // Descriptor numbers and the process are the system's to choose.
    line = std::regex_replace(line, std::regex("handle [0-9]+"), "handle H");
    if (!line.starts_with("# machine started")) lines.push_back(line);
  }
  return lines;
}

// The probe's standard output; the child's environment is set after the fork only.
std::string RunProbe(const std::string& config, const std::string& record) {
  int ends[2];
  if (pipe(ends) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    // Standard output becomes the pipe's write end, so both original descriptors can be closed.
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    // The dynamic loader reads this when execl starts the new program, so the test process itself
    // stays without the interposer.
    setenv("LD_PRELOAD", (SimFolder() + "/libdmxsim_devices.so").c_str(), 1);
    setenv("DMXSIM_RECORD", record.c_str(), 1);
    if (config.empty()) {
      // An inherited value would otherwise describe a machine where the case wants none.
      unsetenv("DMXSIM_CONFIG");
    } else {
      setenv("DMXSIM_CONFIG", config.c_str(), 1);
    }
    const std::string probe = DMXSIM_DEVICE_PROBE;
    // The record doubles as the file the probe opens. The probe prints "file open ok" only after
    // reading one byte, so the record must exist and hold something by then.
    execl(probe.c_str(), probe.c_str(), record.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied from the
    // parent, and 127 makes the parent add "probe failed".
    _exit(127);
  }
  // While the parent holds its own copy of the write end, read would never report end of file and
  // the loop below would hang.
  close(ends[1]);
  std::string output;
  char buffer[512];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(ends[0]);
  int status = 0;
  // Waiting comes after draining, because a child blocked on a full pipe could never exit.
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) output += "probe failed\n";
  return output;
}

TEST(DeviceInterposerTest, ServesTheDriversFromTheMachineAndForwardsTheRest) {
#if defined(DMXSIM_SANITIZED)
  GTEST_SKIP() << "the interposer cannot be preloaded ahead of the sanitizer runtime";
#endif
  const auto folder =
      std::filesystem::temp_directory_path() / ("dmxsim-interposer-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string config = (folder / "machine.ini").string();
  // The address 0x800 comes back as word 2048 in the expected output, and request=fails lets the
  // PCI driver open yet refuse its query.
  std::ofstream(config) << "[pccard]\naddress=0x800\n[pci]\nrequest=fails\n";

  const struct {
    const char* name;
    std::string config;
    std::vector<std::string> output;
    std::vector<std::string> record;
  } cases[] = {
      {"both drivers present",
       config,
       {"pccard open ok", "pccard control ok bytes 8 words 2048 0", "pccard close ok",
        "pci open ok", "pci control failed", "pci close ok", "file open ok", "pipe FIONREAD 3"},
       {"open /dev/dmxcard -> handle H",
        "ioctl /dev/dmxcard handle H code 0x00000001 input 0 output 8 -> ok",
        "close /dev/dmxcard handle H", "open /dev/dmxpci -> handle H",
        "ioctl /dev/dmxpci handle H code 0x9C406800 input 4 output 20 -> failed",
        "close /dev/dmxpci handle H"}},
      {"an empty machine",
       "",
       {"pccard open failed", "pci open failed", "file open ok", "pipe FIONREAD 3"},
       // The platform tries a driver opened without access rights read-write, then read-only.
       {"open /dev/dmxcard -> absent", "open /dev/dmxcard -> absent",
        "open /dev/dmxpci -> absent"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string record = (folder / "record.txt").string();
    // Each case must start without the record the previous one left.
    std::filesystem::remove(record);
    EXPECT_EQ(Lines(RunProbe(c.config, record)), c.output);
    std::ifstream file(record);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(Lines(text.str()), c.record);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
