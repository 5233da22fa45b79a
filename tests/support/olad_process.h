// olad, the OLA daemon, for one test: a private configuration folder (nothing of the user's) in
// which every plug-in but the dummy one is disabled, its log in that folder, and its default
// RPC port, which the test's private network namespace keeps to itself. olad refuses to run as
// root, so for root it runs as nobody.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace dmx::test {

class OladProcess {
 public:
  static constexpr std::uint16_t kRpcPort = 9010;

  // Why olad cannot run here, or empty. As root it must become nobody, which a user namespace
  // that maps only the caller's own identity (unshare -r) has no identity for.
  static std::string WhyItCannotRun();

  OladProcess();
  ~OladProcess();  // stops olad and removes the folder
  OladProcess(const OladProcess&) = delete;
  OladProcess& operator=(const OladProcess&) = delete;

  // Starts olad and waits until its RPC port takes connections; false when it does not within
  // the time (see Log).
  bool Start(int timeoutMs);
  // Asks olad to end (it saves its configuration) and waits; kills it when it takes too long.
  void Stop();
  bool Running() const { return pid_ > 0; }

  std::string Log() const;

 private:
  bool Exited();

  std::filesystem::path folder_;
  pid_t pid_ = -1;
};

}  // namespace dmx::test
