// dmxnode's command line and the failures it reports before it receives anything. These need
// no olad: each case that listens has a loopback address of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"
#include "tests/support/udp_endpoint.h"

namespace dmx::test {
namespace {

using ::testing::HasSubstr;

// Far above the 200 ms that the listening cases pass as --timeout, so a slow machine does not turn
// an expected exit into a failure.
constexpr int kGenerousMs = 5000;

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* err;  // a part of standard error
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusalCase. Failure messages then show the case's name instead of a dump of its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class DmxnodeRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(DmxnodeRefusalTest, EndsWithTheStatusAndSaysWhy) {
  const auto& c = GetParam();
  // A copy, because GetParam() returns a const reference and the program's path still has to go in
  // front of the case's arguments.
  std::vector<std::string> args = c.args;
  args.insert(args.begin(), BinDir() + "/dmxnode");
  ChildProcess node(args);
  EXPECT_EQ(node.Finish(kGenerousMs), c.status) << node.Err();
  EXPECT_THAT(node.Err(), HasSubstr(c.err));
}

// The cases expect status 2 for a command line that is refused, 3 for a host name that cannot be
// resolved and 1 when the wait ends without a datagram. Operand's text spans a line break, so the
// usage must follow directly below the message. The names become part of the test names, so each
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DmxnodeRefusalTest,
    ::testing::Values(
        RefusalCase{"Operand", {"extra"}, 2, "unexpected argument 'extra'\nusage:"},
        RefusalCase{"PortTooLarge", {"--port", "65536"}, 2, "--port:"},
        RefusalCase{"NegativeUniverse", {"--universe", "-1"}, 2, "--universe:"},
        RefusalCase{"OlaPortZero", {"--ola-port", "0"}, 2, "--ola-port:"},
        RefusalCase{
            "IntervalWithoutPoll", {"--poll-interval", "100"}, 2, "--poll-interval needs --poll"},
        RefusalCase{"PollingTooOften",
                    {"--poll", "127.0.0.1", "--poll-interval", "10"},
                    2,
                    "--poll-interval:"},
        RefusalCase{"TimeoutNotANumber", {"--timeout", "soon"}, 2, "--timeout:"},
        RefusalCase{"PollingAHostNotTaken",
                    {"--from", "127.0.0.1", "--poll", "127.0.0.2"},
                    2,
                    "--poll 127.0.0.2: not one of the --from senders"},
        RefusalCase{"UnknownSender", {"--from", "no host"}, 3, "cannot resolve 'no host'"},
        RefusalCase{"UnknownAddress", {"--address", "no host"}, 3, "cannot resolve 'no host'"},
        RefusalCase{"NothingArrives",
                    {"--address", "127.0.63.2", "--timeout", "200"},
                    1,
                    "no datagram arrived on 127.0.63.2:3333 within 200 ms"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DmxnodeUsageTest, AnAddressInUseIsReported) {
  // Holds the port until the test ends, and so for the whole life of the node. 3333 is the port
  // dmxnode listens on when no --port is given.
  UdpEndpoint holder("127.0.63.1", 3333);
  ASSERT_TRUE(holder.Bound());
  // Should the bind succeed after all, the timeout still ends the node, with status 1 rather than
  // the 3 expected below.
  ChildProcess node({BinDir() + "/dmxnode", "--address", "127.0.63.1", "--timeout", "200"});
  EXPECT_EQ(node.Finish(kGenerousMs), 3);
  EXPECT_THAT(node.Err(), HasSubstr("cannot bind to 127.0.63.1:3333: Address already in use"));
}

TEST(DmxnodeUsageTest, HelpNamesEveryOption) {
  ChildProcess node({BinDir() + "/dmxnode", "--help"});
  EXPECT_EQ(node.Finish(kGenerousMs), 0);
  // The help is expected on standard output, with status 0; the option streamed after the check
  // names the one that is missing.
  for (const char* option : {"--address", "--port", "--universe", "--ola-port", "--from", "--poll",
                             "--poll-interval", "--timeout", "Exit status:"}) {
    EXPECT_THAT(node.Out(), HasSubstr(option)) << option;
  }
}

}  // namespace
}  // namespace dmx::test
