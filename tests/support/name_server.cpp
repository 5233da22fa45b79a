#include "tests/support/name_server.h"

#include <arpa/inet.h>
#include <sys/mount.h>

#include <sched.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <utility>

#include "tests/support/name_server_answer.h"
#include "tests/support/private_network.h"

namespace dmx::test {
namespace {

std::string Reason(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Puts `text` in place of the system file `path`, for this namespace alone; again in place of
// what an earlier call put there, whose folder may be gone.
std::string Replace(const std::filesystem::path& folder, const char* path,
                    const std::string& text) {
  static std::set<std::string> replaced;
  if (replaced.count(path) != 0) umount2(path, MNT_DETACH);
  const std::filesystem::path own = folder / std::filesystem::path(path).filename();
  std::ofstream(own) << text;
  replaced.insert(path);
  if (mount(own.c_str(), path, nullptr, MS_BIND, nullptr) != 0) {
    return Reason(std::string("cannot put a file of our own over ") + path);
  }
  return "";
}

}  // namespace

std::string UseNameServerAt(const std::string& address, const std::string& options,
                            const std::filesystem::path& folder) {
  if (std::string failure = EnterPrivateNetwork(); !failure.empty()) return failure;
  static const std::string mounts = [] {
    if (unshare(CLONE_NEWNS) != 0) return Reason("cannot make a private mount namespace");
    // Nothing mounted here may reach the system's own namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return Reason("cannot make the mounts private");
    }
    return std::string();
  }();
  if (!mounts.empty()) return mounts;
  // The name must reach the name server: no hosts entry for it, no other source before dns.
  for (const auto& [path, text] :
       {std::pair{"/etc/resolv.conf", "nameserver " + address + "\noptions " + options + "\n"},
        std::pair{"/etc/nsswitch.conf", std::string("hosts: files dns\n")},
        std::pair{"/etc/hosts", std::string("127.0.0.1 localhost\n")}}) {
    if (std::string failure = Replace(folder, path, text); !failure.empty()) return failure;
  }
  return "";
}

NameServer::NameServer(const std::string& address) : socket_(address, 53) {}

int NameServer::TakeQueries() {
  int count = 0;
  while (std::optional<Datagram> query = socket_.Receive(0)) {
    waiting_.push_back(std::move(*query));
    ++count;
  }
  queries_ += count;
  return count;
}

bool NameServer::WaitForQuery(int timeoutMs) {
  std::optional<Datagram> query = socket_.Receive(timeoutMs);
  if (!query) return false;
  waiting_.push_back(std::move(*query));
  ++queries_;
  return true;
}

void NameServer::AnswerAll(const std::string& ipv4) {
  TakeQueries();
  std::array<std::uint8_t, 4> address{};
  inet_pton(AF_INET, ipv4.c_str(), address.data());
  for (const Datagram& query : waiting_) {
    socket_.SendTo(query.address, query.port, NameServerAnswer(query.bytes, address));
  }
  waiting_.clear();
}

}  // namespace dmx::test
