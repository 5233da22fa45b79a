// The simulated machine's configuration file as a person on Windows writes it.
#include <gtest/gtest.h>

#include <fstream>

#include "sim/dmxsim.h"
#include "tests/support/win32/temporary_folder.h"

namespace dmx::test {
namespace {

TEST(SimConfigTest, AFileWithWindowsLineEndsAndABackslashPathApplies) {
  test::TemporaryFolder folder(L"sim-config");
  const auto path = folder.Path() / "machine.ini";
  // Binary mode writes each \r\n as it stands, where text mode on Windows would turn it into
  // \r\r\n. The temporary stream closes at the end of the statement, so the load below finds the
  // whole file.
  std::ofstream(path, std::ios::binary) << "# USB only\r\n[usb]\r\nidentification = 11\r\n"
                                           "[card 0x120]\r\nmodel=1512C\r\nfaulty=16:0;17:&H3F\r\n";
  DmxSimReset();
  ASSERT_EQ(DmxSimLoadConfig(path.string().c_str()), 0);
  std::uint8_t zero = 0;
  EXPECT_EQ(DmxSimRunUsbCommand(1, 0, &zero), 11);
  DmxSimCardState card{};
  ASSERT_EQ(DmxSimGetCardState(288, &card), 0);
  EXPECT_EQ(card.model, DMXSIM_MODEL_1512C);
  std::uint8_t cells[2] = {};
  // Reading starts at cell 16, so cells[1] is cell 17, which the file sets to &H3F.
  DmxSimReadCardMemory(288, 16, cells, 2);
  EXPECT_EQ(cells[1], 0x3F);
  DmxSimReset();
}

}  // namespace
}  // namespace dmx::test
