// The receiver's address from its host text, as both systems find it: an address at once, a
// name left to a lookup, and the errors, which quote the text cut as names are quoted.
#include "platform/sockets/remote_address.h"

#include <gtest/gtest.h>

#include <string>

#include "base/runtime_error.h"

namespace dmx::test {
namespace {

std::string Text(int status) {
  return "status " + std::to_string(status);
}

std::int32_t Number(int status) {
  return status == 7 ? 11002 : 11001;
}

constexpr sockets::ResolverWords kWords{&Text, &Number, 7};

// The number and text `call` raised, or 0.
std::pair<std::int32_t, std::string> Raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const base::RuntimeError& error) {
    return {error.Number(), error.Text()};
  }
  return {0, ""};
}

TEST(RemoteAddressTest, AnAddressIsFoundAtOnceAndANameIsNot) {
  EXPECT_EQ(
      sockets::PortOf(*sockets::LiteralRemoteAddress("127.0.0.1", 3333, sockets::Family::kIPv4)),
      3333);
  EXPECT_EQ(
      sockets::AddressOf(*sockets::LiteralRemoteAddress("127.0.0.1", 3333, sockets::Family::kIPv4))
          ->sa_family,
      AF_INET);
  EXPECT_EQ(sockets::AddressOf(
                *sockets::LiteralRemoteAddress("127.0.0.1", 3333, sockets::Family::kDualStack))
                ->sa_family,
            AF_INET6);  // mapped
  EXPECT_EQ(
      sockets::AddressOf(*sockets::LiteralRemoteAddress("::1", 3333, sockets::Family::kDualStack))
          ->sa_family,
      AF_INET6);
  EXPECT_FALSE(sockets::LiteralRemoteAddress("localhost", 3333, sockets::Family::kDualStack));
  EXPECT_FALSE(
      sockets::LiteralRemoteAddress("receiver.example", 3333, sockets::Family::kDualStack));
}

TEST(RemoteAddressTest, HostTextsAreQuotedCutInTheErrors) {
  const std::string million(1'000'000, 'h');
  const std::string quoted = "'" + std::string(200, 'h') + "\xE2\x80\xA6' (1000000 characters)";
  const struct {
    const char* name;
    std::function<void()> call;
    std::int32_t number;
    std::string text;
  } cases[] = {
      {"empty", [] { sockets::LiteralRemoteAddress("", 1, sockets::Family::kDualStack); }, 11001,
       "Host not found: '' (no remote host set)"},
      {"a blank", [] { sockets::LiteralRemoteAddress("bad host", 1, sockets::Family::kDualStack); },
       11001, "Host not found: 'bad host' (blank or control character)"},
      {"a long one with a blank",
       [&] { sockets::LiteralRemoteAddress(million + " ", 1, sockets::Family::kDualStack); }, 11001,
       "Host not found: '" + std::string(200, 'h') +
           "\xE2\x80\xA6' (1000001 characters) (blank or control character)"},
      {"only IPv6 on IPv4", [] { sockets::LiteralRemoteAddress("::1", 1, sockets::Family::kIPv4); },
       10047, "Host '::1' has only IPv6 addresses and IPv6 is not available"},
      {"not answered yet", [&] { throw sockets::LookupNotAnsweredYet(million, kWords); }, 11002,
       "Host not found: " + quoted + " (status 7)"},
      {"a long name that does not resolve",
       [&] { sockets::ResolveRemoteAddress(million, 1, sockets::Family::kDualStack, kWords); },
       11001, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [number, text] = Raised(c.call);
    EXPECT_EQ(number, c.number);
    if (!c.text.empty()) {
      EXPECT_EQ(text, c.text);
    } else {
      EXPECT_TRUE(text.starts_with("Host not found: " + quoted + " (status ")) << text;
    }
  }
}

}  // namespace
}  // namespace dmx::test
