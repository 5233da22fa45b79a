// The ISA register window, the card probe and the firmware upload.
#include "cardout/isa_card.h"

#include "tests/cardout/card_fixture.h"

namespace dmx::test {
namespace {

using Texts = std::vector<std::string>;

class IsaCardTest : public CardFixture {
 protected:
  cardout::PortIo& Ports() { return module.Ports(); }
};

TEST_F(IsaCardTest, FindIsaCardTakesTheFirstCandidateThatHoldsTheProbe) {
  AddCard(288, {});
  AddCard(352, {});
  EXPECT_EQ(cardout::FindIsaCard(Ports()), 288);
  Texts expected = MemoryWrite(256, 1023, 170);
  expected.push_back("R 258 255");
  Append(expected, MemoryWrite(288, 1023, 170));
  expected.push_back("R 290 170");
  EXPECT_EQ(hardware.log, expected);
  EXPECT_EQ(hardware.cards[288].memory[1023], 170);
  EXPECT_EQ(hardware.cards[352].memory[1023], 0);
}

TEST_F(IsaCardTest, FindIsaCardProbesAllFourBasesBeforeGivingUp) {
  AddCard(320, {}).faulty[1023] = 171;  // answers, but not with the probe
  EXPECT_EQ(cardout::FindIsaCard(Ports()), 0);
  Texts expected;
  for (std::int32_t base : {256, 288, 320, 352}) {
    Append(expected, MemoryWrite(base, 1023, 170));
    expected.push_back("R " + std::to_string(base + 2) + (base == 320 ? " 171" : " 255"));
  }
  EXPECT_EQ(hardware.log, expected);
}

// An overflowing case lists only the low byte, because the error comes before the high byte is
// sent.
struct SplitCase {
  std::int32_t address;
  Texts writes;  // for writing 7 at base 256
  bool overflow;
};

class AddressSplitTest : public IsaCardTest, public ::testing::WithParamInterface<SplitCase> {};

// Low byte first; a high byte outside 0..255 raises 6 after the low byte went out.
TEST_P(AddressSplitTest, LatchesLowThenHighByte) {
  const SplitCase& c = GetParam();
  AddCard(256, {});
  EXPECT_EQ(ErrorOf([&] { cardout::WriteCardMemory(Ports(), 256, c.address, 7); }),
            c.overflow ? 6 : 0);
  EXPECT_EQ(hardware.log, c.writes);
  hardware.log.clear();
  EXPECT_EQ(ErrorOf([&] { cardout::ReadCardMemory(Ports(), 256, c.address); }), c.overflow ? 6 : 0);
  Texts reads = c.writes;
  if (!c.overflow) reads.back() = "R 258 7";
  EXPECT_EQ(hardware.log, reads);
}

// 1023 splits into 255 and 3. For -1 the high byte goes out as 0, so the access reaches cell 255
// instead of failing. 65536 has a high part of 256 and -256 one of -1; both lie outside a byte and
// raise 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressSplitTest,
    ::testing::Values(SplitCase{0, {"W 256 0", "W 257 0", "W 258 7"}, false},
                      SplitCase{1023, {"W 256 255", "W 257 3", "W 258 7"}, false},
                      SplitCase{1535, {"W 256 255", "W 257 5", "W 258 7"}, false},
                      SplitCase{65535, {"W 256 255", "W 257 255", "W 258 7"}, false},
                      SplitCase{-1, {"W 256 255", "W 257 0", "W 258 7"}, false},
                      SplitCase{65536, {"W 256 0"}, true}, SplitCase{-256, {"W 256 0"}, true},
                      SplitCase{INT32_MIN, {"W 256 0"}, true}));

TEST_F(IsaCardTest, RegisterRoutines) {
  cardout::ReadBaseRegister(Ports(), 320);
  cardout::ClearBaseRegister(Ports(), 320);
  cardout::ReadControlRegister(Ports(), 320);
  cardout::WriteControlRegister(Ports(), 320);
  EXPECT_EQ(hardware.log, (Texts{"R 320 255", "W 320 0", "R 323 255", "W 323 0"}));
}

// ---- Firmware upload ----

class LoadCardOSTest : public IsaCardTest {};

// Every byte is read back before the next one is written, so the sequence alternates between
// writing and reading. The file is fetched in a single read, not byte by byte.
TEST_F(LoadCardOSTest, EveryByteIsWrittenAndReadBack) {
  AddCard(256, {});
  AddFirmware("VTHDMX12.BIN", {0x12, 0x34});
  EXPECT_TRUE(module.LoadCardOS(256, "VTHDMX12.BIN"));
  Texts expected = MemoryWrite(256, 0, 0x12);
  Append(expected, MemoryRead(256, 0, 0x12));
  Append(expected, MemoryWrite(256, 1, 0x34));
  Append(expected, MemoryRead(256, 1, 0x34));
  EXPECT_EQ(hardware.log, expected);
  EXPECT_EQ(Messages(), (Texts{"level 3: LoadCardOS: Trying to load OS file 'VTHDMX12.BIN'...",
                               "level 3: LoadCardOS: Transfered 2 bytes"}));
  EXPECT_EQ(platform.files.readCalls, 1);
}

TEST_F(LoadCardOSTest, EmptyFileLoadsNothingAndSucceeds) {
  AddCard(256, {});
  AddFirmware("VTHDMX17.BIN", {});
  EXPECT_TRUE(module.LoadCardOS(256, "VTHDMX17.BIN"));
  EXPECT_TRUE(hardware.log.empty());
  EXPECT_EQ(Messages().back(), "level 3: LoadCardOS: Transfered 0 bytes");
}

// The base is checked before anything is traced or read from disk. 255 is the highest refused
// value, and 0 is what FindIsaCard returns when it finds no card.
TEST_F(LoadCardOSTest, BaseBelow256TouchesNothing) {
  AddFirmware("VTHDMX12.BIN", {1});
  EXPECT_FALSE(module.LoadCardOS(255, "VTHDMX12.BIN"));
  EXPECT_FALSE(module.LoadCardOS(0, "VTHDMX12.BIN"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(hardware.log.empty());
  EXPECT_EQ(platform.files.readCalls, 0);
}

// Cell 16 reads back 0 instead of 0x3F. That single mismatch makes the result false, but the
// upload still covers all 20 bytes at six accesses each, and the changed byte counts as
// transferred. Its message has level 2, so no box appears.
TEST_F(LoadCardOSTest, ChangedBytesAreReportedAndTheUploadGoesOn) {
  AddCard(256, {}).faulty[16] = 0;
  std::vector<std::uint8_t> image(20, 0x3F);
  AddFirmware("VTHDMX16.BIN", image);
  EXPECT_FALSE(module.LoadCardOS(256, "VTHDMX16.BIN"));
  EXPECT_EQ(Messages(),
            (Texts{"level 3: LoadCardOS: Trying to load OS file 'VTHDMX16.BIN'...",
                   "level 2: LoadCardOS: Error during load at adress 16: Byte changed from &H3F "
                   "to &H0",
                   "level 3: LoadCardOS: Transfered 20 bytes"}));
  EXPECT_EQ(hardware.log.size(), 20u * 6u);
  EXPECT_EQ(hardware.cards[256].memory[19], 0x3F);
  EXPECT_TRUE(platform.ui.boxes.empty());
}

TEST_F(LoadCardOSTest, AFileLongerThanCardMemoryFailsAfterTheLowByteOfAddress65536) {
  AddCard(256, {});
  std::vector<std::uint8_t> image(65537);
  // Multiplying by 7 and keeping the low byte gives 256 different values in every run of 256
  // cells, so a byte stored under a wrong low address would show up.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
  AddFirmware("VTHDMX12.BIN", image);
  EXPECT_FALSE(module.LoadCardOS(256, "VTHDMX12.BIN"));
  // Cells 0 to 65535 take six accesses each. For address 65536 the low byte 0 goes out, then the
  // high part 256 overflows. The error ends the upload with the message for an unreadable file,
  // and no byte count is traced.
  EXPECT_EQ(hardware.log.size(), 65536u * 6u + 1u);
  EXPECT_EQ(hardware.log.back(), "W 256 0");
  EXPECT_EQ(hardware.log[hardware.log.size() - 2], "R 258 " + std::to_string(image[65535]));
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 65536, hardware.cards[256].memory.begin()));
  EXPECT_EQ(Messages(), (Texts{"level 3: LoadCardOS: Trying to load OS file 'VTHDMX12.BIN'...",
                               "level 1: LoadCardOS: Could not read OS file 'VTHDMX12.BIN'!"}));
  EXPECT_EQ(Boxes(), Texts{"LoadCardOS: Could not read OS file 'VTHDMX12.BIN'!"});
}

// `messages` holds what follows the opening trace line, and `accesses` is the number of port
// accesses logged before the failure.
struct LoadFailureCase {
  const char* name;
  bool present;
  bool readable;
  bool portReadMissing;
  Texts messages;
  std::size_t accesses;
};

std::ostream& operator<<(std::ostream& out, const LoadFailureCase& c) {
  return out << c.name;
}

class LoadFailureTest : public LoadCardOSTest,
                        public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(LoadFailureTest, ReportsAndReturnsFalse) {
  const LoadFailureCase& c = GetParam();
  AddCard(288, {});
  if (c.present) AddFirmware("VTHDMX17.BIN", {1, 2, 3});
  if (!c.readable) platform.files.unreadable.push_back("/plugins/VTHDMX17.BIN");
  if (c.portReadMissing) {
    hardware.OfferWithout(platform.libraries, "libdlportio.so", "DlPortReadPortUchar");
  }
  EXPECT_FALSE(module.LoadCardOS(288, "VTHDMX17.BIN"));
  Texts expected = {"level 3: LoadCardOS: Trying to load OS file 'VTHDMX17.BIN'..."};
  Append(expected, c.messages);
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(hardware.log.size(), c.accesses);
  // All three failures are reported at level 1, so one box is shown for each.
  EXPECT_EQ(platform.ui.boxes.size(), 1u);
  EXPECT_EQ(platform.ui.boxes[0].title, "Veltrano-Universaltreiber");
}

// The five accesses in the last case are the three writes that store the first byte plus the two
// that latch its address again for reading back. The missing read function stops the upload there,
// before a read can be logged.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailureTest,
    ::testing::Values(
        LoadFailureCase{"Missing",
                        false,
                        true,
                        false,
                        {"level 1: LoadCardOS: OS file 'VTHDMX17.BIN' not found!"},
                        0},
        LoadFailureCase{"Unreadable",
                        true,
                        false,
                        false,
                        {"level 1: LoadCardOS: Could not read OS file 'VTHDMX17.BIN'!"},
                        0},
        LoadFailureCase{"PortLibraryLacksRead",
                        true,
                        true,
                        true,
                        {"level 1: LoadCardOS: Could not read OS file 'VTHDMX17.BIN'!"},
                        5}),
    CaseName());

}  // namespace
}  // namespace dmx::test
