// The Wireshark dissector, run by tshark on capture files the test writes: frames and answers
// built by the plug-in's own code, polls by the receivers' own code, and broken variants of
// them. The fields tshark decodes must be the bytes that were sent.
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>

#include "netout/frame_datagram.h"
#include "netout/poll_responder.h"
#include "tests/integration/wireshark/pcap_file.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"
#include "tools/common/poll_answer.h"

namespace dmx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bounds the wait for one tshark run, so a tshark that hangs fails the test; ordinary runs are not
// expected to come near it.
constexpr int kGenerousMs = 20000;
constexpr std::uint16_t kPluginPort = 40123;
// The dissector claims this port whatever the payload: the UnknownTag case expects a malformed
// entry for "esdd" here, while between the ports of the heuristic test such a datagram is left to
// plain UDP.
constexpr std::uint16_t kReceiverPort = 3333;

Bytes PluginFrame(std::initializer_list<std::pair<std::size_t, std::uint8_t>> channels) {
  netout::Universe universe{};
  for (auto [channel, level] : channels) universe[channel] = level;
  netout::Frame frame = netout::NewFrame();
  netout::FillFrame(universe, frame);
  return Bytes(frame.begin(), frame.end());
}

Bytes Answer(std::uint8_t selector) {
  auto answer = netout::PollAnswer(selector);
  return Bytes(answer.begin(), answer.end());
}

// Takes its own copy, so the caller's bytes stay whole. The length must not exceed the size, or
// resize would append zeros instead of cutting.
Bytes Cut(Bytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

// A bytes field as the dissector has tshark write it: hexadecimal pairs and spaces.
std::string Hex(const Bytes& bytes, std::size_t from, std::size_t to) {
  // The range includes `from` and excludes `to`; the bytes 0x78 0x79 give "78 79", with no space
  // at either end.
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    // Room for a space, two digits and the terminating zero.
    char pair[4];
    std::snprintf(pair, sizeof pair, "%s%02x", i == from ? "" : " ", bytes[i]);
    text += pair;
  }
  return text;
}

// One datagram and what tshark must print for it. The name also becomes part of the test's name,
// so it may hold letters and digits only.
struct DissectCase {
  const char* name;
  Bytes payload;
  bool toPlugin;  // a poll goes from the receiver to the plug-in, the rest the other way
  // The order here is the order of the columns in `expected`. A field that occurs several times
  // fills one column with commas between its values ("1,2,512"), and a field that is absent leaves
  // its column empty, which is why some expected texts have several bars in a row.
  std::vector<std::string> fields;
  std::string expected;  // the fields' values, joined by '|'
};

// GoogleTest finds this by argument lookup and prints the name in place of a dump of the struct's
// bytes.
void PrintTo(const DissectCase& c, std::ostream* os) {
  *os << c.name;
}

// What tshark decodes of `datagrams` in a capture file: the fields of each datagram, joined by
// '|', a line each.
void Decode(std::span<const UdpDatagram> datagrams, const std::vector<std::string>& fields,
            std::string& out) {
  // Wireshark reads the user's profile and personal plug-ins from the home folder: a private
  // one, so an installed copy of the dissector cannot clash with this one.
  TempHome home;
  // Has to happen before tshark is started below, which is to find the private folder in its
  // environment; the 1 replaces a HOME that is already set.
  setenv("HOME", home.Root().c_str(), 1);
  const auto capture = home.Root() / "capture.pcap";
  // A failing ASSERT only returns from this function, and needs it to return void. Hence the
  // result goes out through `out`, and callers wrap the call in ASSERT_NO_FATAL_FAILURE so they
  // don't compare an empty text.
  ASSERT_TRUE(WritePcap(capture, datagrams));

  // GLib allocates the path it returns; g_autofree releases it on each way out, including the
  // early returns of the ASSERTs.
  g_autofree gchar* program = g_find_program_in_path("tshark");
  ASSERT_NE(program, nullptr) << "tshark is not installed (script/bootstrap installs it)";
  // With -n tshark resolves no names, so the output does not depend on the machine's name
  // services. The script is loaded by its path in the build's folder, and the separator is the bar
  // that the expected texts use.
  std::vector<std::string> args = {program, "-n",
                                   "-r",    capture.string(),
                                   "-X",    "lua_script:" + BinDir() + "/scenara_dissector.lua",
                                   "-T",    "fields",
                                   "-E",    "separator=|"};
  for (const auto& field : fields) {
    args.push_back("-e");
    args.push_back(field);
  }
  ChildProcess tshark(args);
  ASSERT_TRUE(tshark.Started()) << tshark.Err();
  ASSERT_EQ(tshark.Finish(kGenerousMs), 0) << tshark.Err();
  // The exit status alone is not taken as proof that the script ran well: a mention of Lua among
  // the errors fails the test too. It is an EXPECT so that the output is still handed over for
  // comparison.
  EXPECT_EQ(tshark.Err().find("Lua"), std::string::npos) << tshark.Err();
  out = tshark.Out();
}

class DissectorTest : public ::testing::TestWithParam<DissectCase> {};

TEST_P(DissectorTest, DecodesTheFieldsOfTheBytesSent) {
  const auto& c = GetParam();
  // The direction decides which side has the receiver's port: it is the source for a poll and the
  // destination for frames and answers.
  const UdpDatagram datagram =
      c.toPlugin
          ? UdpDatagram{{127, 0, 0, 1}, kReceiverPort, {127, 0, 0, 1}, kPluginPort, c.payload}
          : UdpDatagram{{127, 0, 0, 1}, kPluginPort, {127, 0, 0, 1}, kReceiverPort, c.payload};
  std::string out;
  ASSERT_NO_FATAL_FAILURE(Decode(std::span(&datagram, 1), c.fields, out));
  EXPECT_EQ(out, c.expected + "\n");
}

// Between two ports of no protocol, the heuristic takes the four datagrams by their length and
// fixed bytes, and nothing that only resembles them.
TEST(DissectorHeuristicTest, RecognisesTheDatagramsOnAnyPortAndNothingElse) {
  Bytes frame = PluginFrame({{1, 9}});
  Bytes wrongCount = frame;
  wrongCount[8] = 1;
  const struct {
    const char* label;
    Bytes payload;
    const char* tag;  // empty: left to plain UDP
  } cases[] = {
      {"frame", frame, "ESDD"},
      {"poll", tools::BuildPoll(1), "ESPP"},
      {"poll reply", Answer(1), "ESPR"},
      {"acknowledgement", Answer(0), "ESAP"},
      {"cut frame", Cut(frame, 520), ""},
      {"frame with another channel count", wrongCount, ""},
      {"poll with further bytes", Bytes{'E', 'S', 'P', 'P', 1, 0}, ""},
      {"poll in lower case", Bytes{'e', 's', 'p', 'p', 1}, ""},
      {"acknowledgement with other bytes", Bytes{'E', 'S', 'A', 'P', 0, 0}, ""},
      {"reply without its zero bytes",
       [] {
         Bytes reply = Answer(1);
         reply[5] = 1;
         return reply;
       }(),
       ""},
      {"foreign datagram", Bytes(28, 'x'), ""},
  };
  std::vector<UdpDatagram> datagrams;
  std::string expected;
  for (const auto& c : cases) {
    datagrams.push_back({{127, 0, 0, 1}, 40001, {127, 0, 0, 2}, 40002, c.payload});
    expected += std::string(c.tag) + "\n";
  }
  std::string out;
  ASSERT_NO_FATAL_FAILURE(Decode(datagrams, {"scenara.tag"}, out));
  EXPECT_EQ(out, expected);
}

// The columns of a whole frame. For a dark frame the channel, level and malformed columns are
// empty, which gives the four bars between "0" and the Info text.
const std::vector<std::string> kFrameFields = {"scenara.tag",
                                               "scenara.frame.constant",
                                               "scenara.frame.channel_count",
                                               "scenara.frame.active",
                                               "scenara.frame.channel",
                                               "scenara.frame.level",
                                               "_ws.malformed",
                                               "_ws.col.Info"};
// The ignored bytes are those after the selector: a poll ending in 'x', 'y' shows "78 79" there.
const std::vector<std::string> kPollFields = {"scenara.tag",           "scenara.poll.selector",
                                              "scenara.poll.asks_for", "scenara.poll.ignored",
                                              "_ws.malformed",         "_ws.col.Info"};
// The reply's fields in the order of its bytes: tag, six zeros, value, two zeros, node name, five
// zeros. Cut to 20 bytes, the name (bytes 14 to 22) is no longer whole, and the name and the last
// zeros are expected empty.
const std::vector<std::string> kReplyFields = {
    "scenara.tag",         "scenara.reply.zero1",     "scenara.reply.value",
    "scenara.reply.zero2", "scenara.reply.node_name", "scenara.reply.zero3",
    "_ws.malformed",       "_ws.expert.message",      "_ws.col.Info"};
const std::vector<std::string> kAckFields = {"scenara.tag",        "scenara.ack.byte4",
                                             "scenara.ack.byte5",  "_ws.malformed",
                                             "_ws.expert.message", "_ws.col.Info"};

// Sets the first and the last channel, so a channel number off by one would show: 255 is in byte 9
// and 7 in byte 520, the last of the frame.
const Bytes kFrame = PluginFrame({{1, 255}, {2, 128}, {512, 7}});

INSTANTIATE_TEST_SUITE_P(
    Cases, DissectorTest,
    ::testing::Values(
        DissectCase{"Frame", kFrame, false, kFrameFields,
                    "ESDD|00 01 01|512|3|1,2,512|255,128,7||Frame, 3 channels not 0: 1=255 2=128 "
                    "512=7"},
        DissectCase{
            "FrameLevels", kFrame, false, {"scenara.frame.levels"}, Hex(kFrame, 9, kFrame.size())},
        DissectCase{"DarkFrame", PluginFrame({}), false, kFrameFields,
                    "ESDD|00 01 01|512|0||||Frame, all channels 0"},
        DissectCase{"ShortFrame",
                    Cut(PluginFrame({{1, 9}}), 100),
                    false,
                    {"scenara.frame.active", "scenara.frame.channel", "_ws.malformed",
                     "_ws.expert.message"},
                    "1|1|_ws.malformed|Length 100, expected 521"},
        DissectCase{"PollForTheReply", tools::BuildPoll(1), true, kPollFields,
                    "ESPP|1|the poll reply|||Poll, asks for the poll reply"},
        DissectCase{"PollForTheAcknowledgement", Bytes{'E', 'S', 'P', 'P', 0, 'x', 'y'}, true,
                    kPollFields,
                    "ESPP|0|the acknowledgement|78 79||Poll, asks for the acknowledgement"},
        DissectCase{"PollWithoutSelector",
                    Bytes{'E', 'S', 'P', 'P'},
                    true,
                    {"scenara.tag", "_ws.malformed", "_ws.expert.message"},
                    "ESPP|_ws.malformed|No reply selector"},
        DissectCase{"PollReply", Answer(1), false, kReplyFields,
                    "ESPR|00 00 00 00 00 00|2|00 00|Pultavion|00 00 00 00 00|||Poll reply, value "
                    "2, node name Pultavion"},
        DissectCase{"CutPollReply", Cut(Answer(1), 20), false, kReplyFields,
                    "ESPR|00 00 00 00 00 00|2|00 00|||_ws.malformed|Length 20, expected 28|Poll "
                    "reply, value 2 [Malformed: Length 20, expected 28]"},
        DissectCase{"Acknowledgement", Answer(0), false, kAckFields,
                    "ESAP|0xff|0x00|||Acknowledgement"},
        DissectCase{"WrongAcknowledgement", Bytes{'E', 'S', 'A', 'P', 0xFE, 0x00}, false,
                    kAckFields,
                    "ESAP|0xfe|0x00|_ws.malformed|Acknowledgement: byte 4 is 0xFE, expected "
                    "0xFF|Acknowledgement [Malformed: Acknowledgement: byte 4 is 0xFE, expected "
                    "0xFF]"},
        DissectCase{"UnknownTag",
                    Bytes{'e', 's', 'd', 'd', 0},
                    false,
                    {"scenara.tag", "_ws.malformed", "_ws.expert.message"},
                    "esdd|_ws.malformed|Unknown tag \"esdd\""}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace dmx::test
