#include "tests/support/olad_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace dmx::test {
namespace {

using Clock = std::chrono::steady_clock;

// Every plug-in of this OLA but the dummy one; most would look for hardware or send to the
// networks. One this list misses still sees only loopback.
constexpr const char* kDisabledPlugins[] = {
    "artnet",  "e131",    "espnet",           "ftdidmx", "gpio",     "karate",   "kinet",
    "milinst", "opendmx", "openpixelcontrol", "osc",     "pathport", "renard",   "sandnet",
    "shownet", "spi",     "stageprofi",       "uartdmx", "usbdmx",   "usbserial"};

bool RpcPortAnswers() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(OladProcess::kRpcPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// Whether `id` has an identity outside the user namespace, by the map in /proc/self (lines of
// "first inside, first outside, count").
bool Mapped(const char* mapFile, unsigned long id) {
  std::ifstream map(mapFile);
  unsigned long inside = 0;
  unsigned long outside = 0;
  unsigned long count = 0;
  while (map >> inside >> outside >> count) {
    if (id >= inside && id - inside < count) return true;
  }
  return false;
}

}  // namespace

std::string OladProcess::WhyItCannotRun() {
  if (geteuid() != 0) return "";
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
  const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
  if (Mapped("/proc/self/uid_map", uid) && Mapped("/proc/self/gid_map", gid)) return "";
  return "olad refuses to run as root and must run as nobody (uid " + std::to_string(uid) +
         ", gid " + std::to_string(gid) + "), which this user namespace does not map";
}

OladProcess::OladProcess() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dmxtest-olad-XXXXXX").string();
  folder_ = mkdtemp(pattern.data());
  for (const char* plugin : kDisabledPlugins) {
    std::ofstream(folder_ / ("ola-" + std::string(plugin) + ".conf")) << "enabled = false\n";
  }
  std::ofstream(folder_ / "ola-dummy.conf") << "enabled = true\n";
  if (geteuid() == 0) {
    // olad runs as nobody and rewrites its configuration files.
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    [[maybe_unused]] int ignored = chown(folder_.c_str(), uid, gid);
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      ignored = chown(entry.path().c_str(), uid, gid);
    }
  }
}

OladProcess::~OladProcess() {
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

bool OladProcess::Start(int timeoutMs) {
  if (Running()) return true;
  // Should the test die without stopping olad, the kernel does.
  std::vector<std::string> args = {"setpriv", "--pdeathsig", "KILL"};
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    const std::string uid = std::to_string(nobody != nullptr ? nobody->pw_uid : 65534);
    const std::string gid = std::to_string(nobody != nullptr ? nobody->pw_gid : 65534);
    args.insert(args.end(), {"--reuid=" + uid, "--regid=" + gid, "--clear-groups"});
  }
  for (const char* arg : {"olad", "--config-dir", folder_.c_str(), "--no-register-with-dns-sd",
                          "--no-http", "--log-level", "2"}) {
    args.emplace_back(arg);
  }
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const std::string log = (folder_ / "olad.log").string();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  const int status = posix_spawnp(&pid_, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (status != 0) {
    pid_ = -1;
    std::ofstream(log, std::ios::app) << "cannot start " << argv[0] << ": " << status << "\n";
    return false;
  }

  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!RpcPortAnswers()) {
    if (Exited() || Clock::now() >= deadline) {
      Stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void OladProcess::Stop() {
  if (!Running()) return;
  kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!Exited()) {
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool OladProcess::Exited() {
  if (pid_ <= 0) return true;
  if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
  pid_ = -1;
  return true;
}

std::string OladProcess::Log() const {
  std::ifstream file(folder_ / "olad.log");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace dmx::test
