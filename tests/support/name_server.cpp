#include "tests/support/name_server.h"

#include <arpa/inet.h>
#include <sys/mount.h>

#include <sched.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "tests/support/private_network.h"

namespace dmx::test {
namespace {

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

constexpr std::size_t kHeader = 12;
constexpr std::uint16_t kTypeA = 1;

// The length of the question that follows the header (name, type, class); 0 when the query
// does not hold one.
std::size_t QuestionLength(const std::vector<std::uint8_t>& query) {
  std::size_t at = kHeader;
  while (at < query.size() && query[at] != 0) at += 1u + query[at];
  if (at + 5 > query.size()) return 0;
  return at + 5 - kHeader;
}

// The answer to `query`: its question, and the address when it asks for one of IPv4.
std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& query, const in_addr& ipv4) {
  const std::size_t question = QuestionLength(query);
  if (question == 0) return {};
  const std::size_t typeAt = kHeader + question - 4;
  const bool wantsIpv4 = (query[typeAt] << 8 | query[typeAt + 1]) == kTypeA;
  const auto end = query.begin() + static_cast<std::ptrdiff_t>(kHeader + question);
  std::vector<std::uint8_t> answer(query.begin(), end);
  answer[2] = 0x81;  // a response to a recursive query
  answer[3] = 0x80;  // recursion available, no error
  answer[4] = 0;     // one question, one answer or none, nothing else
  answer[5] = 1;
  answer[6] = 0;
  answer[7] = wantsIpv4 ? 1 : 0;
  answer[8] = answer[9] = answer[10] = answer[11] = 0;
  if (wantsIpv4) {
    // The question's name (by its offset), type A, class IN, one minute, four bytes.
    const std::uint8_t record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4};
    answer.insert(answer.end(), std::begin(record), std::end(record));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&ipv4.s_addr);
    answer.insert(answer.end(), bytes, bytes + 4);
  }
  return answer;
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
  in_addr address{};
  inet_pton(AF_INET, ipv4.c_str(), &address);
  for (const Datagram& query : waiting_) {
    socket_.SendTo(query.address, query.port, Answer(query.bytes, address));
  }
  waiting_.clear();
}

}  // namespace dmx::test
