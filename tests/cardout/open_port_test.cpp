// Opening each interface type: the messages at their levels, the boxes, the accesses and calls,
// and what PortState holds afterwards.
#include <algorithm>
#include <cstring>

#include "cardout/outside_library_names.h"
#include "tests/cardout/card_fixture.h"

namespace dmx::test {
namespace {

using Texts = std::vector<std::string>;

// The three helpers build a log line in the form the tests compare with Messages(): the level, a
// colon and the text. The expected texts are compared letter for letter, so a change of wording or
// level in the module has to be repeated here.
std::string L1(const std::string& text) {
  return "level 1: " + text;
}
std::string L2(const std::string& text) {
  return "level 2: " + text;
}
std::string L3(const std::string& text) {
  return "level 3: " + text;
}

// Firmware contents kept to one or two bytes so that the expected messages can be worked out by
// hand. The lengths appear in the "Transfered N bytes" lines, and a faulty cell is reported with
// the byte at that offset, such as &H34 at address 1 of kImage12.
const std::vector<std::uint8_t> kImage12 = {0x12, 0x34};
const std::vector<std::uint8_t> kImage16 = {0x16};
const std::vector<std::uint8_t> kImage17 = {0x17, 0x71};

// Shared base of the opening tests. The other two arguments of OpenPort are the parallel port
// address and the parallel wait, which matter to the card, USB and driver cases only as values
// passed along.
class OpenPortTest : public CardFixture {
 protected:
  void Open(std::uint8_t type) { module.OpenPort(type, 888, 50); }
};

// ---- ISA cards ----

struct IsaCase {
  const char* name;
  // Values 1 and 2 are used here. Type 2 also makes the fake card one that starts by a control
  // write instead of a control read.
  std::uint8_t type;
  // Also the key under which the test looks up the fake card to count its starts.
  std::int32_t cardBase = 0;              // 0: no card
  // The identifier the card shows after its first start, then after its second. A 1512B needs two
  // entries, because it is started once per firmware file.
  std::vector<std::uint8_t> ids = {};     // one per start
  // These names are compared with the VTHDMX names in the test body; a name listed here is not
  // added to the fake files at all.
  std::vector<std::string> missing = {};  // firmware files absent
  // The file exists but reading it fails, which gives a different message from a missing file.
  std::vector<std::string> unreadable = {};
  // The upload is read back, so a cell that returns 0 makes the verification fail. The address
  // must lie inside the uploaded image to have an effect: 1 works for the two bytes of kImage12.
  std::int32_t faultyAddress = -1;  // -1: none; the cell reads back 0
  Texts messages = {};              // after "Trying to open interface type N"
  Texts boxes = {};
  // Stays 0 for an opening that fails, although the test presets another value.
  std::int32_t cardAddress = 0;  // after the opening; ActiveType is the type when it is not 0
  // Counts the starts of the card and also fixes how many sleeps are expected. A failed upload
  // adds no start.
  int starts = 0;
};

// GoogleTest prints the parameter of a failing case through this operator; without it the struct
// would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const IsaCase& c) {
  return out << c.name;
}

class IsaOpenTest : public OpenPortTest, public ::testing::WithParamInterface<IsaCase> {};

// Sets up the card and the firmware files from the case, opens the port once, then compares log,
// boxes, state, starts and sleeps. A case without a card skips the card setup and the count of
// starts.
TEST_P(IsaOpenTest, MessagesBoxesAndState) {
  const IsaCase& c = GetParam();
  if (c.cardBase != 0) {
    FakeIsaCard& card = AddCard(c.cardBase, c.ids, c.type == 2);
    if (c.faultyAddress >= 0) card.faulty[c.faultyAddress] = 0;
  }
  // All three images are offered whatever the type is, so the log shows which of them the module
  // picks. The pairs must have the same type for the braced list to be deduced, hence the vectors
  // of equal type.
  for (const auto& [name, image] :
       {std::pair{"VTHDMX12.BIN", kImage12}, std::pair{"VTHDMX16.BIN", kImage16},
        std::pair{"VTHDMX17.BIN", kImage17}}) {
    if (std::find(c.missing.begin(), c.missing.end(), name) == c.missing.end()) {
      AddFirmware(name, image);
    }
  }
  // The unreadable mark uses the full path, while AddFirmware takes the bare name. The file is
  // still added above, so the module finds it and fails at the reading.
  for (const auto& name : c.unreadable) platform.files.unreadable.push_back("/plugins/" + name);
  // A value no case expects. A failed opening has to replace it with 0, and a successful one with
  // the base of the card.
  module.PortState.CardAddress = 999;
  Open(c.type);
  Texts expected = {L3("OpenPort: Trying to open interface type " + std::to_string(c.type))};
  Append(expected, c.messages);
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(Boxes(), c.boxes);
  EXPECT_EQ(module.PortState.CardAddress, c.cardAddress);
  // For the ISA types an address of 0 means that nothing was opened, so the type has to be reset
  // to 0 together with it.
  EXPECT_EQ(module.PortState.ActiveType, c.cardAddress != 0 ? c.type : 0);
  if (c.cardBase != 0) {
    EXPECT_EQ(hardware.cards[c.cardBase].starts, c.starts);
  }
  // One sleep of 20 belongs to each start: a 1512B opening expects {20, 20}, and a card whose
  // upload fails expects an empty list.
  EXPECT_EQ(platform.clock.sleeps,
            std::vector<std::uint32_t>(static_cast<std::size_t>(c.starts), 20));
}

// What a successful load logs, one constant per firmware file. The byte counts follow from the
// images above, so changing the length of an image means changing them here.
const Texts kLoad12 = {L3("LoadCardOS: Trying to load OS file 'VTHDMX12.BIN'..."),
                       L3("LoadCardOS: Transfered 2 bytes")};
const Texts kLoad16 = {L3("LoadCardOS: Trying to load OS file 'VTHDMX16.BIN'..."),
                       L3("LoadCardOS: Transfered 1 bytes")};
const Texts kLoad17 = {L3("LoadCardOS: Trying to load OS file 'VTHDMX17.BIN'..."),
                       L3("LoadCardOS: Transfered 2 bytes")};

// Flattens several lists into one in the order given, so that a shared load sequence can stand
// between the messages specific to a case.
Texts Join(std::initializer_list<Texts> parts) {
  Texts all;
  for (const auto& part : parts) Append(all, part);
  return all;
}

// For type 1 the first identifier decides: 128 ends the opening as a 1512A / 1512B-LC, 1 leads to
// a second upload and start, and 5 is refused. After the second start, 1 is accepted and &HEE
// refused. Type 2 has one stage and accepts 5 but refuses 128. In these cases the boxes are
// exactly the level 1 messages in the same order, which is why a type 1 failure logged at level 2
// shows no box while the same text at level 1 for type 2 does. A failed verification still logs
// the transferred bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsaOpenTest,
    ::testing::Values(
        IsaCase{.name = "Type1Found1512A",
                .type = 1,
                .cardBase = 256,
                .ids = {128},
                .messages =
                    Join({{L3("OpenPort: Card adress is &H100, trying to load OS VTADMX12.BIN")},
                          kLoad12,
                          {L3("OpenPort: Card ID is &H80"),
                           L2("OpenPort: 1512A / 1512B-LC card found at adress &H100")}}),
                .cardAddress = 256,
                .starts = 1},
        IsaCase{.name = "Type1At352",
                .type = 1,
                .cardBase = 352,
                .ids = {128},
                .messages =
                    Join({{L3("OpenPort: Card adress is &H160, trying to load OS VTADMX12.BIN")},
                          kLoad12,
                          {L3("OpenPort: Card ID is &H80"),
                           L2("OpenPort: 1512A / 1512B-LC card found at adress &H160")}}),
                .cardAddress = 352,
                .starts = 1},
        IsaCase{.name = "Type1NoCard",
                .type = 1,
                .messages = {L1("OpenPort: No card of selected type found")},
                .boxes = {"OpenPort: No card of selected type found"}},
        IsaCase{.name = "Type1FirmwareMissing",
                .type = 1,
                .cardBase = 256,
                .ids = {128},
                .missing = {"VTHDMX12.BIN"},
                .messages = {L3("OpenPort: Card adress is &H100, trying to load OS VTADMX12.BIN"),
                             L3("LoadCardOS: Trying to load OS file 'VTHDMX12.BIN'..."),
                             L1("LoadCardOS: OS file 'VTHDMX12.BIN' not found!"),
                             L1("OpenPort: Could not load OS file"),
                             L2("OpenPort: Failed to init card")},
                .boxes = {"LoadCardOS: OS file 'VTHDMX12.BIN' not found!",
                          "OpenPort: Could not load OS file"}},
        IsaCase{.name = "Type1FirmwareUnreadable",
                .type = 1,
                .cardBase = 256,
                .ids = {128},
                .unreadable = {"VTHDMX12.BIN"},
                .messages = {L3("OpenPort: Card adress is &H100, trying to load OS VTADMX12.BIN"),
                             L3("LoadCardOS: Trying to load OS file 'VTHDMX12.BIN'..."),
                             L1("LoadCardOS: Could not read OS file 'VTHDMX12.BIN'!"),
                             L1("OpenPort: Could not load OS file"),
                             L2("OpenPort: Failed to init card")},
                .boxes = {"LoadCardOS: Could not read OS file 'VTHDMX12.BIN'!",
                          "OpenPort: Could not load OS file"}},
        IsaCase{.name = "Type1FirmwareNotVerified",
                .type = 1,
                .cardBase = 256,
                .ids = {128},
                .faultyAddress = 1,
                .messages =
                    {L3("OpenPort: Card adress is &H100, trying to load OS VTADMX12.BIN"),
                     L3("LoadCardOS: Trying to load OS file 'VTHDMX12.BIN'..."),
                     L2("LoadCardOS: Error during load at adress 1: Byte changed from &H34 to &H0"),
                     L3("LoadCardOS: Transfered 2 bytes"), L1("OpenPort: Could not load OS file"),
                     L2("OpenPort: Failed to init card")},
                .boxes = {"OpenPort: Could not load OS file"}},
        IsaCase{.name = "Type1UnknownIdFailsSilently",
                .type = 1,
                .cardBase = 256,
                .ids = {5},
                .messages =
                    Join({{L3("OpenPort: Card adress is &H100, trying to load OS VTADMX12.BIN")},
                          kLoad12,
                          {L3("OpenPort: Card ID is &H5"), L2("OpenPort: Card ID &H5 unknown"),
                           L2("OpenPort: Failed to init card")}}),
                .starts = 1},
        IsaCase{.name = "Type1Found1512B",
                .type = 1,
                .cardBase = 256,
                .ids = {1, 1},
                .messages =
                    Join({{L3("OpenPort: Card adress is &H100, trying to load OS VTADMX12.BIN")},
                          kLoad12,
                          {L3("OpenPort: Card ID is &H1"),
                           L3("OpenPort: Card should be 1512B, trying to load OS VTADMX16.BIN")},
                          kLoad16,
                          {L3("OpenPort: Card ID is &H1"),
                           L2("OpenPort: 1512B card found at adress &H100")}}),
                .cardAddress = 256,
                .starts = 2},
        IsaCase{.name = "Type1SecondStageUnknownId",
                .type = 1,
                .cardBase = 288,
                .ids = {1, 0xEE},
                .messages =
                    Join({{L3("OpenPort: Card adress is &H120, trying to load OS VTADMX12.BIN")},
                          kLoad12,
                          {L3("OpenPort: Card ID is &H1"),
                           L3("OpenPort: Card should be 1512B, trying to load OS VTADMX16.BIN")},
                          kLoad16,
                          {L3("OpenPort: Card ID is &HEE"), L3("OpenPort: Card ID &HEE unknown"),
                           L2("OpenPort: Failed to init card")}}),
                .starts = 2},
        IsaCase{
            .name = "Type1SecondStageMissing",
            .type = 1,
            .cardBase = 256,
            .ids = {1},
            .missing = {"VTHDMX16.BIN"},
            .messages = Join(
                {{L3("OpenPort: Card adress is &H100, trying to load OS VTADMX12.BIN")},
                 kLoad12,
                 {L3("OpenPort: Card ID is &H1"),
                  L3("OpenPort: Card should be 1512B, trying to load OS VTADMX16.BIN"),
                  L3("LoadCardOS: Trying to load OS file 'VTHDMX16.BIN'..."),
                  L1("LoadCardOS: OS file 'VTHDMX16.BIN' not found!"),
                  L1("OpenPort: Could not load OS file"), L2("OpenPort: Failed to init card")}}),
            .boxes = {"LoadCardOS: OS file 'VTHDMX16.BIN' not found!",
                      "OpenPort: Could not load OS file"},
            .starts = 1},
        IsaCase{.name = "Type2Found1512C",
                .type = 2,
                .cardBase = 288,
                .ids = {5},
                .messages =
                    Join({{L3("OpenPort: Card adress is &H120, trying to load OS VTADMX17.BIN")},
                          kLoad17,
                          {L3("OpenPort: Card ID is &H5"),
                           L2("OpenPort: 1512C card found at adress &H120")}}),
                .cardAddress = 288,
                .starts = 1},
        IsaCase{.name = "Type2NoCard",
                .type = 2,
                .messages = {L1("OpenPort: No card of selected type found")},
                .boxes = {"OpenPort: No card of selected type found"}},
        IsaCase{.name = "Type2FirmwareMissing",
                .type = 2,
                .cardBase = 256,
                .ids = {5},
                .missing = {"VTHDMX17.BIN"},
                .messages = {L3("OpenPort: Card adress is &H100, trying to load OS VTADMX17.BIN"),
                             L3("LoadCardOS: Trying to load OS file 'VTHDMX17.BIN'..."),
                             L1("LoadCardOS: OS file 'VTHDMX17.BIN' not found!"),
                             L1("OpenPort: Could not load OS file"),
                             L1("OpenPort: Failed to init card")},
                .boxes = {"LoadCardOS: OS file 'VTHDMX17.BIN' not found!",
                          "OpenPort: Could not load OS file", "OpenPort: Failed to init card"}},
        IsaCase{.name = "Type2FirmwareNotVerified",
                .type = 2,
                .cardBase = 256,
                .ids = {5},
                .faultyAddress = 0,
                .messages =
                    {L3("OpenPort: Card adress is &H100, trying to load OS VTADMX17.BIN"),
                     L3("LoadCardOS: Trying to load OS file 'VTHDMX17.BIN'..."),
                     L2("LoadCardOS: Error during load at adress 0: Byte changed from &H17 to &H0"),
                     L3("LoadCardOS: Transfered 2 bytes"), L1("OpenPort: Could not load OS file"),
                     L1("OpenPort: Failed to init card")},
                .boxes = {"OpenPort: Could not load OS file", "OpenPort: Failed to init card"}},
        IsaCase{.name = "Type2WrongIdIsShown",
                .type = 2,
                .cardBase = 256,
                .ids = {128},
                .messages =
                    Join({{L3("OpenPort: Card adress is &H100, trying to load OS VTADMX17.BIN")},
                          kLoad17,
                          {L3("OpenPort: Card ID is &H80"), L3("OpenPort: Card ID &H80 unknown"),
                           L1("OpenPort: Failed to init card")}}),
                .boxes = {"OpenPort: Failed to init card"},
                .starts = 1}),
    CaseName());

// The register accesses of a type-1 opening: the probe, the upload with its read-back, the
// start by a control read and the identifier.
TEST_F(OpenPortTest, Type1PortSequence) {
  // The card sits at 288, not at the first address probed, so the log also shows how the search
  // moves on.
  AddCard(288, {128});
  AddFirmware("VTHDMX12.BIN", {0xAB});
  Open(1);
  // The probe writes 170 to cell 1023 and reads it back at base + 2. With no card at 256 the read
  // gives 255, which differs from 170, so the search goes on to 288.
  Texts expected = MemoryWrite(256, 1023, 170);
  expected.push_back("R 258 255");
  Append(expected, MemoryWrite(288, 1023, 170));
  expected.push_back("R 290 170");
  // The image is a single byte, so the whole upload is one write to cell 0 and one read of the
  // same cell for the comparison.
  Append(expected, MemoryWrite(288, 0, 0xAB));
  Append(expected, MemoryRead(288, 0, 0xAB));
  // The control register is base + 3, so 288 gives 291. Reading it is what starts this card; the
  // start has to come after the verified upload and before the identifier is read from cell 1017.
  expected.push_back("R 291 0");
  Append(expected, MemoryRead(288, 1017, 128));
  EXPECT_EQ(hardware.log, expected);
  // The mark of the probe is left in the card. The upload writes from cell 0 and with one byte
  // does not reach cell 1023.
  EXPECT_EQ(hardware.cards[288].memory[1023], 170);
}

// A 1512C: the base register is read before the upload, the card starts by a control write.
TEST_F(OpenPortTest, Type2PortSequence) {
  // The third argument makes the fake card start on a control write, the behaviour type 2 relies
  // on.
  AddCard(256, {5}, true);
  AddFirmware("VTHDMX17.BIN", {0x01});
  Open(2);
  Texts expected = MemoryWrite(256, 1023, 170);
  // The mark is read back at the first address, so no further base is probed.
  expected.push_back("R 258 170");
  expected.push_back("R 256 255");  // the latch low byte the probe left
  Append(expected, MemoryWrite(256, 0, 1));
  Append(expected, MemoryRead(256, 0, 1));
  // The start writes 0 to base + 3 = 259, where type 1 reads the same register.
  expected.push_back("W 259 0");
  Append(expected, MemoryRead(256, 1017, 5));
  EXPECT_EQ(hardware.log, expected);
}

TEST_F(OpenPortTest, ErrorsOfThePortLibraryEndTheOpeningWithTheTypeStillSet) {
  module.PortState.CardAddress = 999;
  platform.libraries.available.erase("libdlportio.so");
  EXPECT_EQ(ErrorOf([&] { Open(1); }), 48);
  EXPECT_EQ(module.PortState.ActiveType, 1);
  EXPECT_EQ(module.PortState.CardAddress, 999);

  hardware.OfferWithout(platform.libraries, "libdlportio.so", "DlPortReadPortUchar");
  try {
    Open(2);
    ADD_FAILURE() << "no error";
  } catch (const base::RuntimeError& error) {
    EXPECT_EQ(error.Number(), 453);
    EXPECT_EQ(error.Text(), "Can't find DLL entry point DlPortReadPortUchar in libdlportio.so");
  }
  EXPECT_EQ(hardware.log, MemoryWrite(256, 1023, 170));
  EXPECT_EQ(module.PortState.ActiveType, 2);
}

// Without a port library there is no driver to ask: the opening fails where its first port
// access is, so the parallel interface has taken its address by then.
TEST_F(OpenPortTest, AMissingPortLibraryFailsAtTheFirstPortAccess) {
  platform.libraries.available.erase("libdlportio.so");
  EXPECT_EQ(ErrorOf([&] { Open(6); }), 48);
  EXPECT_EQ(module.PortState.ActiveType, 6);
  EXPECT_EQ(module.PortState.ParallelAddress, 888);
}

// ---- The port library and its driver ----

const std::string kDriverNotRunning =
    "OpenPort: Port driver of libdlportio.so not running. Start the lighting program once as "
    "administrator, or install the driver of libdlportio.so.";

// Nothing is written to a port, and a tick while the box is up leaves the interface alone.
TEST_F(OpenPortTest, APortDriverThatIsNotRunningEndsTheOpeningBeforeAnyPortAccess) {
  hardware.OfferPortDriverQuery(platform.libraries, "libdlportio.so");
  hardware.portDriverOpen = 0;
  AddCard(288, {128});
  AddFirmware("VTHDMX12.BIN", kImage12);
  hardware.parallel.emplace();
  platform.ui.whileBoxShown = [&](const FakeUi::Box&) { Timer().Tick(); };
  for (std::uint8_t type : std::vector<std::uint8_t>{1, 2, 6}) {
    SCOPED_TRACE(int{type});
    ClearLogs();
    module.PortState.CardAddress = 288;
    module.PortState.ParallelAddress = 888;
    Timer().running = true;
    module.OpenPort(type, 0x378, 50);
    EXPECT_EQ(Messages(),
              (Texts{L3("OpenPort: Trying to open interface type " + std::to_string(type)),
                     L1(kDriverNotRunning)}));
    EXPECT_EQ(Boxes(), Texts{kDriverNotRunning});
    EXPECT_EQ(hardware.log, Texts{"IsInpOutDriverOpen 0"});
    EXPECT_EQ(module.PortState.ActiveType, 0);
    EXPECT_EQ(module.PortState.CardAddress, 288);
    EXPECT_EQ(module.PortState.ParallelAddress, 888);
  }
  EXPECT_EQ(hardware.cards[288].starts, 0);
}

// The driver may have been installed since: the next opening asks again and goes ahead.
TEST_F(OpenPortTest, ThePortDriverIsAskedAtEveryOpeningBeforeTheFirstAccess) {
  hardware.OfferPortDriverQuery(platform.libraries, "libdlportio.so");
  hardware.portDriverOpen = 0;
  hardware.parallel.emplace();
  module.OpenPort(6, 888, 0);
  hardware.portDriverOpen = 1;
  ClearLogs();
  module.OpenPort(6, 888, 0);
  EXPECT_EQ(module.PortState.ActiveType, 6);
  ASSERT_FALSE(hardware.log.empty());
  EXPECT_EQ(hardware.log.front(), "IsInpOutDriverOpen 1");
  EXPECT_EQ(hardware.log[1], "R 889 208");  // the first status poll
  EXPECT_EQ(hardware.parallel->data, (std::vector<std::uint8_t>{27, 73, 27, 67, 1, 0, 27, 90}));
  EXPECT_TRUE(Boxes().empty());
}

// The other types reach their interfaces through libraries and drivers of their own.
TEST_F(OpenPortTest, OnlyThePortTypesAskThePortDriver) {
  hardware.OfferPortDriverQuery(platform.libraries, "libdlportio.so");
  hardware.portDriverOpen = 0;
  for (std::uint8_t type : std::vector<std::uint8_t>{0, 3, 4, 5, 7}) {
    ClearLogs();
    Open(type);
    EXPECT_EQ(std::count(hardware.log.begin(), hardware.log.end(), "IsInpOutDriverOpen 0"), 0)
        << int{type};
  }
  EXPECT_EQ(std::count(platform.libraries.loads.begin(), platform.libraries.loads.end(),
                       "libdlportio.so"),
            0);
}

// Where the system has a second port library it is looked for only when the first is in none of
// its places, and only in the plug-in's own folder.
TEST_F(OpenPortTest, ThePortLibrariesAreLookedForInTheirOrder) {
  platform.libraries.available.erase("libdlportio.so");
  EXPECT_EQ(ErrorOf([&] { Open(6); }), 48);
#if defined(_WIN64)
  EXPECT_EQ(platform.libraries.searches,
            (Texts{"libdlportio.so", "libinpoutx64.so plug-in folder only"}));
#elif defined(_WIN32)
  EXPECT_EQ(platform.libraries.searches,
            (Texts{"libdlportio.so", "libinpout32.so plug-in folder only"}));
#else
  EXPECT_EQ(platform.libraries.searches, Texts{"libdlportio.so"});
#endif
  EXPECT_TRUE(hardware.log.empty());
}

// x86 ports are 16 bits: the negative number "&HD010" reads as and the positive 53264 address
// the same registers.
TEST_F(OpenPortTest, AParallelPortAboveTheFirstKilobyteIsReachedByEitherSpelling) {
  for (std::int32_t parPort : {-12272, 53264}) {
    SCOPED_TRACE(parPort);
    ClearLogs();
    hardware.parallel.emplace();
    hardware.parallel->base = 0xD010;
    module.OpenPort(6, parPort, 0);
    EXPECT_EQ(hardware.parallel->data, (std::vector<std::uint8_t>{27, 73, 27, 67, 1, 0, 27, 90}));
    for (const std::string& access : hardware.log) {
      const auto port = std::stoi(access.substr(2));
      EXPECT_TRUE(port >= 0xD010 && port <= 0xD012) << access;
    }
    EXPECT_EQ(module.PortState.ParallelAddress, parPort);
  }
}

// ---- USB ----

struct UsbCase {
  const char* name;
  // The number the USB library returns as identification. It is signed, which matters for the
  // message of a negative value.
  std::int32_t id;
  Texts messages;
  // The calls expected in the log of the USB library, in order. An accepted identification adds
  // one more call to the two that precede the decision.
  Texts calls;
  bool opened = false;
};

std::ostream& operator<<(std::ostream& out, const UsbCase& c) {
  return out << c.name;
}

class UsbOpenTest : public OpenPortTest, public ::testing::WithParamInterface<UsbCase> {};

// Opens type 3 with a given identification and checks that it alone decides between an opened
// interface and a reset type with one box.
TEST_P(UsbOpenTest, IdentificationDecides) {
  const UsbCase& c = GetParam();
  hardware.usbIdentification = c.id;
  // Preset to true so that a failure which cleared the flag would be noticed at the end of the
  // test.
  module.PortState.UsbOpen = true;  // a failure leaves it as it was
  Open(3);
  Texts expected = {L3("OpenPort: Trying to open interface type 3")};
  Append(expected, c.messages);
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(hardware.log, c.calls);
  EXPECT_EQ(module.PortState.ActiveType, c.opened ? 3 : 0);
  // Holds for both outcomes because of the preset. AFailedLoadIsNotKept checks the flag after a
  // successful opening that starts without it.
  EXPECT_TRUE(module.PortState.UsbOpen);
  EXPECT_EQ(platform.ui.boxes.size(), c.opened ? 0u : 1u);
}

// Identifications 1, 3 and 11 are accepted, 3 without a known model name, while 2, 0 and -1 are
// refused. The number is logged in hexadecimal, so 11 appears as &HB, and -1 appears as the 32
// bits of its two's complement, &HFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsbOpenTest,
    ::testing::Values(
        UsbCase{.name = "UsbDmx1",
                .id = 1,
                .messages = {L3("OpenPort: USB ID is &H1"), L2("OpenPort: USBDMX1 found")},
                .calls = {"USB 2 0 0", "USB 1 0 0", "USB 3 0 0"},
                .opened = true},
        UsbCase{.name = "UsbDmx2",
                .id = 11,
                .messages = {L3("OpenPort: USB ID is &HB"), L2("OpenPort: USBDMX2 found")},
                .calls = {"USB 2 0 0", "USB 1 0 0", "USB 3 0 0"},
                .opened = true},
        UsbCase{.name = "OtherModel",
                .id = 3,
                .messages = {L3("OpenPort: USB ID is &H3"), L2("OpenPort: USBDMX (unknown) found")},
                .calls = {"USB 2 0 0", "USB 1 0 0", "USB 3 0 0"},
                .opened = true},
        UsbCase{.name = "Id2",
                .id = 2,
                .messages = {L3("OpenPort: USB ID is &H2"), L3("OpenPort: USB ID &H2 unknown"),
                             L1("OpenPort: Failed to init card")},
                .calls = {"USB 2 0 0", "USB 1 0 0"}},
        UsbCase{.name = "None",
                .id = 0,
                .messages = {L3("OpenPort: USB ID is &H0"), L3("OpenPort: USB ID &H0 unknown"),
                             L1("OpenPort: Failed to init card")},
                .calls = {"USB 2 0 0", "USB 1 0 0"}},
        UsbCase{.name = "Negative",
                .id = -1,
                .messages = {L3("OpenPort: USB ID is &HFFFFFFFF"),
                             L3("OpenPort: USB ID &HFFFFFFFF unknown"),
                             L1("OpenPort: Failed to init card")},
                .calls = {"USB 2 0 0", "USB 1 0 0"}}),
    CaseName());

TEST_F(OpenPortTest, UsbFailsBeforeUsbOpenWhenTheLibraryIsMissing) {
  const std::string function = cardout::outside::kUsbCommandFunction;
  hardware.OfferWithout(platform.libraries, "libUSBDMXVB.so", function);
  try {
    Open(3);
    ADD_FAILURE() << "no error";
  } catch (const base::RuntimeError& error) {
    EXPECT_EQ(error.Number(), 453);
    EXPECT_EQ(error.Text(), "Can't find DLL entry point " + function + " in libUSBDMXVB.so");
  }
  EXPECT_EQ(module.PortState.ActiveType, 3);
  EXPECT_FALSE(module.PortState.UsbOpen);
}

// A library that could not be loaded is looked for again at the next call.
TEST_F(OpenPortTest, AFailedLoadIsNotKept) {
  // The first opening fails with error 48 because the library is absent. After it is offered again
  // the second opening must succeed without a new module object.
  platform.libraries.available.erase("libUSBDMXVB.so");
  EXPECT_EQ(ErrorOf([&] { Open(3); }), 48);
  hardware.Offer(platform.libraries);
  Open(3);
  EXPECT_TRUE(module.PortState.UsbOpen);
  // Both attempts are recorded, the failed one included. The second opening makes several USB
  // calls but adds a single entry, so a successful load is kept.
  EXPECT_EQ(platform.libraries.loads, (Texts{"libUSBDMXVB.so", "libUSBDMXVB.so"}));
}

// ---- PC card and PCI ----

constexpr std::int32_t kUnchanged = 0x5A5A;
// Appears in the log as &H2C and differs from the handle preset in the test, so a stored handle
// can be told from an untouched one.
constexpr std::int32_t kHandle = 0x2C;

// One opening through a device driver: type 4 for the PC card and type 5 for PCI. The defaults
// describe a driver that is present, answers with zeros and is not opened in the end.
struct DriverCase {
  const char* name;
  std::uint8_t type;
  bool driverPresent = true;
  // The return value of the driver request. The answer words are written even when this is false,
  // so a failing case shows that they are ignored.
  bool requestSucceeds = true;
  // Type 4 takes the address from the first word, type 5 from the second. In both types the first
  // word can also cause the interface to be refused.
  std::int32_t word0 = 0;  // the first two words of the driver's answer
  std::int32_t word1 = 0;
  // The number of the runtime error expected to leave OpenPort, 0 for none. An address overflow
  // gives 6.
  std::int32_t error = 0;
  Texts messages = {};  // after "Trying to open interface type N"
  Texts calls = {};
  // The default is the preset value: for these types a failed opening leaves the address alone,
  // where the ISA types set it to 0.
  std::int32_t cardAddress = kUnchanged;
  bool opened = false;
  // True for the cases where the driver was opened but the opening failed afterwards; the handle
  // then has to be given back.
  bool handleClosed = false;
};

std::ostream& operator<<(std::ostream& out, const DriverCase& c) {
  return out << c.name;
}

class DriverOpenTest : public OpenPortTest, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(DriverOpenTest, QueryAndLibraryStart) {
  const DriverCase& c = GetParam();
  const std::string driver = c.type == 4 ? "\\\\.\\dmxcard.vxd" : "\\\\.\\dmxpci.vxd";
  if (c.driverPresent) platform.drivers.handles[driver] = kHandle;
  std::vector<std::int32_t> presetWords;
  platform.drivers.answer = [&](const FakeDrivers::Request&, std::span<std::uint8_t> output) {
    auto word = [&](std::size_t i) {
      std::int32_t v = 0;
      std::memcpy(&v, output.data() + 4 * i, 4);
      return v;
    };
    for (std::size_t i = 0; i < output.size() / 4; ++i) presetWords.push_back(word(i));
    std::memcpy(output.data(), &c.word0, 4);
    if (output.size() >= 8) std::memcpy(output.data() + 4, &c.word1, 4);
    return c.requestSucceeds;
  };
  module.PortState.CardAddress = kUnchanged;
  module.PortState.DeviceHandle = 1;
  EXPECT_EQ(ErrorOf([&] { Open(c.type); }), c.error);

  Texts expected = {L3("OpenPort: Trying to open interface type " + std::to_string(c.type))};
  Append(expected, c.messages);
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(hardware.log, c.calls);
  EXPECT_EQ(module.PortState.CardAddress, c.cardAddress);
  EXPECT_EQ(module.PortState.ActiveType, c.opened || c.error != 0 ? c.type : 0);
  EXPECT_EQ(module.PortState.DeviceHandle, c.opened ? kHandle : 1);
  EXPECT_EQ(platform.drivers.closes,
            c.handleClosed ? std::vector<std::int32_t>{kHandle} : std::vector<std::int32_t>{});

  ASSERT_EQ(platform.drivers.openCalls.size(), 1u);
  const auto& open = platform.drivers.openCalls[0];
  EXPECT_EQ(open.name, driver);
  EXPECT_EQ(open.access, c.type == 4 ? platform::DeviceDrivers::kNoAccess
                                     : platform::DeviceDrivers::kGenericRead);
  EXPECT_EQ(open.share, c.type == 4 ? platform::DeviceDrivers::kNoSharing
                                    : platform::DeviceDrivers::kShareRead);
  if (!c.driverPresent) {
    EXPECT_TRUE(platform.drivers.requests.empty());
    return;
  }
  ASSERT_EQ(platform.drivers.requests.size(), 1u);
  const auto& request = platform.drivers.requests[0];
  EXPECT_EQ(request.handle, kHandle);
  EXPECT_EQ(request.code, c.type == 4 ? 1u : 0x9C406800u);
  EXPECT_EQ(request.input, std::vector<std::uint8_t>(c.type == 4 ? 0 : 4, 0));
  EXPECT_EQ(request.outputSize, c.type == 4 ? 8u : 20u);
  const std::vector<std::int32_t> preset =
      c.type == 4 ? std::vector<std::int32_t>{256, 0} : std::vector<std::int32_t>{256, 0, 0, 0, 0};
  EXPECT_EQ(presetWords, preset);
}

// The address is (word + 2048) / 256, rounded toward zero. Word 0 gives 8, &H1000 gives 6144 / 256
// = 24, and -2049 gives -1 / 256 = 0, where rounding down would give -1. The largest word that
// fits is 0x7FFFF7FF: the sum is 0x7FFFFFFF and the address 0x7FFFFF. One more overflows 32 bits
// and ends in error 6 with the handle closed. Address 0 counts as opened here, unlike for the ISA
// types. A first word of 0x12341234 is refused for type 4 but accepted for type 5, which refuses
// 0x12341235.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverOpenTest,
    ::testing::Values(
        DriverCase{.name = "PcCardAddress0",
                   .type = 4,
                   .messages = {L3("OpenPort: Got FileHandle &H2C"),
                                L3("OpenPort: Card adress is &H8, starting DMX output"),
                                L2("OpenPort: 2512A PCMCIA Interface found at adress &H8")},
                   .calls = {"DMXINIT 8 512 0", "DMXDRIVE 8 0 1"},
                   .cardAddress = 8,
                   .opened = true},
        DriverCase{.name = "PcCardTruncatesTowardZero",
                   .type = 4,
                   .word0 = -2049,
                   .messages = {L3("OpenPort: Got FileHandle &H2C"),
                                L3("OpenPort: Card adress is &H0, starting DMX output"),
                                L2("OpenPort: 2512A PCMCIA Interface found at adress &H0")},
                   .calls = {"DMXINIT 0 512 0", "DMXDRIVE 0 0 1"},
                   .cardAddress = 0,
                   .opened = true},
        DriverCase{.name = "PcCardLargestAddress",
                   .type = 4,
                   .word0 = 0x7FFFF7FF,
                   .messages = {L3("OpenPort: Got FileHandle &H2C"),
                                L3("OpenPort: Card adress is &H7FFFFF, starting DMX output"),
                                L2("OpenPort: 2512A PCMCIA Interface found at adress &H7FFFFF")},
                   .calls = {"DMXINIT 8388607 512 0", "DMXDRIVE 8388607 0 1"},
                   .cardAddress = 0x7FFFFF,
                   .opened = true},
        DriverCase{.name = "PcCardAddressOverflows",
                   .type = 4,
                   .word0 = 0x7FFFF800,
                   .error = 6,
                   .messages = {L3("OpenPort: Got FileHandle &H2C")},
                   .handleClosed = true},
        DriverCase{.name = "PcCardMaxOverflows",
                   .type = 4,
                   .word0 = INT32_MAX,
                   .error = 6,
                   .messages = {L3("OpenPort: Got FileHandle &H2C")},
                   .handleClosed = true},
        DriverCase{.name = "PcCardDriverMissing",
                   .type = 4,
                   .driverPresent = false,
                   .messages = {L1("OpenPort: Could not initialize PCMCIA interface")}},
        DriverCase{.name = "PcCardRequestFails",
                   .type = 4,
                   .requestSucceeds = false,
                   .messages = {L3("OpenPort: Got FileHandle &H2C"),
                                L2("OpenPort: Could not initialize PCMCIA interface")},
                   .handleClosed = true},
        DriverCase{
            .name = "PcCardNotIdentified",
            .type = 4,
            .word0 = 0x12341234,
            .messages = {L3("OpenPort: Got FileHandle &H2C"), L2("OpenPort: PCMCIA ID unknown")},
            .handleClosed = true},
        DriverCase{.name = "PciAddressInWord1",
                   .type = 5,
                   .word0 = 0x12341234,
                   .word1 = 0x1000,
                   .messages = {L3("OpenPort: Got FileHandle &H2C"),
                                L3("OpenPort: Card adress is &H18, starting DMX output"),
                                L2("OpenPort: PCI Interface found at adress &H18")},
                   .calls = {"DMXINIT 24 512 1", "DMXDRIVE 24 0 0", "DMXDRIVE2 24 0 0"},
                   .cardAddress = 24,
                   .opened = true},
        DriverCase{.name = "PciTruncatesTowardZero",
                   .type = 5,
                   .word1 = -2049,
                   .messages = {L3("OpenPort: Got FileHandle &H2C"),
                                L3("OpenPort: Card adress is &H0, starting DMX output"),
                                L2("OpenPort: PCI Interface found at adress &H0")},
                   .calls = {"DMXINIT 0 512 1", "DMXDRIVE 0 0 0", "DMXDRIVE2 0 0 0"},
                   .cardAddress = 0,
                   .opened = true},
        DriverCase{.name = "PciAddressOverflows",
                   .type = 5,
                   .word1 = 0x7FFFF800,
                   .error = 6,
                   .messages = {L3("OpenPort: Got FileHandle &H2C")},
                   .handleClosed = true},
        DriverCase{.name = "PciDriverMissing",
                   .type = 5,
                   .driverPresent = false,
                   .messages = {L1("OpenPort: Could not initialize PCI interface")}},
        DriverCase{.name = "PciRequestFails",
                   .type = 5,
                   .requestSucceeds = false,
                   .word1 = 0x1000,
                   .messages = {L3("OpenPort: Got FileHandle &H2C"),
                                L2("OpenPort: Could not initialize PCI interface")},
                   .handleClosed = true},
        DriverCase{
            .name = "PciNotIdentified",
            .type = 5,
            .word0 = 0x12341235,
            .word1 = 0x1000,
            .messages = {L3("OpenPort: Got FileHandle &H2C"), L2("OpenPort: PCI ID unknown")},
            .handleClosed = true}),
    CaseName());

TEST_F(OpenPortTest, MissingCardLibraryFailsAfterTheInterfaceWasAccepted) {
  // The handle happens to equal the address calculated below; the two come from different places.
  platform.drivers.handles["\\\\.\\dmxcard.vxd"] = 9;
  // Reports success without touching the buffer, so the module goes on with the words it had put
  // there itself.
  platform.drivers.answer = [](const FakeDrivers::Request&, std::span<std::uint8_t>) {
    return true;
  };
  // Type 4 uses this library to start the DMX output, which comes after the driver query. By then
  // the handle and the address are already stored.
  platform.libraries.available.erase("libdmxcrd32.so");
  EXPECT_EQ(ErrorOf([&] { Open(4); }), 48);
  EXPECT_EQ(module.PortState.ActiveType, 4);
  EXPECT_EQ(module.PortState.CardAddress, 9);  // (256 + 2048) / 256: the preset word stayed
  EXPECT_EQ(module.PortState.DeviceHandle, 9);
  // In contrast to an address overflow, the error leaves the driver open. The stored handle and
  // type are what let ClosePort release it afterwards.
  EXPECT_TRUE(platform.drivers.closes.empty());
  module.ClosePort();
  EXPECT_EQ(platform.drivers.closes, std::vector<std::int32_t>{9});
}

// ---- Parallel port, the common start, other types ----

TEST_F(OpenPortTest, ParallelSendsTheOpeningSequenceWithTwoPauses) {
  // Creates the fake parallel port. Its base must equal the address passed to OpenPort, or the
  // bytes would not arrive at it.
  hardware.parallel.emplace();
  hardware.parallel->base = 0x278;
  hardware.parallel->status = {0x00};  // nothing connected: opened all the same
  module.OpenPort(6, 0x278, 1);
  // The complete list of data bytes in the order sent; the comparison also fails on an additional
  // byte.
  EXPECT_EQ(hardware.parallel->data, (std::vector<std::uint8_t>{27, 73, 27, 67, 1, 0, 27, 90}));
  EXPECT_EQ(module.PortState.ActiveType, 6);
  EXPECT_EQ(module.PortState.ParallelAddress, 0x278);
  // A successful parallel opening logs nothing beyond the attempt, unlike the card types, which
  // report what they found.
  EXPECT_EQ(Messages(), Texts{L3("OpenPort: Trying to open interface type 6")});
  EXPECT_TRUE(platform.ui.boxes.empty());
  // Each pause of 100000 µs sleeps in 1 ms steps: at least 200 ms in all.
  EXPECT_GE(platform.clock.now, 200000);
  EXPECT_GE(platform.clock.sleeps.size(), 200u);
}

// Whatever becomes of the interface itself, the wait and the counter frequency are stored. For
// types 1 and 2 no card is set up here, so this also covers openings that fail.
TEST_F(OpenPortTest, CommonStartForEveryType) {
  for (std::uint8_t type : std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 255}) {
    // A fresh port for each pass, so that nothing the type 6 pass sent or read carries over.
    hardware.parallel.emplace();
    module.PortState.ParallelAddress = 4242;
    // A different frequency per type, for instance 1000006 for type 6, shows that it is read again
    // at each opening and not kept from the first.
    platform.clock.frequency = 1000000 + int{type};
    module.OpenPort(type, 888, 3);
    // The conversion to int makes the failure message show a number; a std::uint8_t would be
    // streamed as a character.
    EXPECT_EQ(module.PortState.ParallelWait, 3) << int{type};
    EXPECT_EQ(module.PortState.PerfFrequency, 1000000 + int{type}) << int{type};
    // The address passed in is taken over for type 6 alone; the other types must leave the preset
    // 4242.
    EXPECT_EQ(module.PortState.ParallelAddress, type == 6 ? 888 : 4242) << int{type};
  }
}

TEST_F(OpenPortTest, TypesWithoutAnInterfaceOnlyLogTheAttempt) {
  for (std::uint8_t type : std::vector<std::uint8_t>{0, 7, 255}) {
    // The checks below expect exactly one message, so the log of the previous pass has to go
    // first.
    ClearLogs();
    Open(type);
    EXPECT_EQ(Messages(),
              Texts{L3("OpenPort: Trying to open interface type " + std::to_string(type))});
    // No branch resets the type for these numbers, so it stays set, whereas a known type whose
    // interface is not found goes back to 0.
    EXPECT_EQ(module.PortState.ActiveType, type);
    Timer().running = true;
    // A tick with such a type must neither log anything nor reach the hardware; the single message
    // is still the one from the opening.
    Timer().Tick();
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(hardware.log.empty());
    module.ClosePort();
    EXPECT_EQ(module.PortState.ActiveType, 0);
  }
  // Checked after the loop, so it covers opening, tick and closing for the three types together.
  EXPECT_TRUE(platform.libraries.loads.empty());
}

TEST_F(OpenPortTest, LibrariesAreLoadedAtTheFirstCallAndBoundOnce) {
  auto& driver = NewDriver();
  driver.Init("Host", "Veltrano.out");
  // Creating and initialising the driver must not load a library, so a machine without the port
  // library can still get this far.
  EXPECT_TRUE(platform.libraries.loads.empty());
  hardware.parallel.emplace();
  module.CardType = 6;
  module.ParPortWait = 0;
  driver.Enable();
  // Ten channels with the values 1 to 10 give the tick something to send, so that writing is
  // exercised as well as opening.
  for (int ch = 1; ch <= 10; ++ch) driver.SetChannel(ch, ch);
  Timer().Tick();
  driver.Disable();
  // Opening again after Disable must reuse the library and its functions; a module that released
  // them on closing would show a second load here.
  driver.Enable();
  EXPECT_EQ(platform.libraries.loads, Texts{"libdlportio.so"});
  // Two entries for two openings and a tick: each function is looked up once, the read function
  // first, and the result is kept for later calls.
  EXPECT_EQ(platform.libraries.binds,
            (Texts{"libdlportio.so DlPortReadPortUchar", "libdlportio.so DlPortWritePortUchar"}));
}

}  // namespace
}  // namespace dmx::test
