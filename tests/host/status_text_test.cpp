// The host's words for a status: what each family reads as, and what a status without an entry
// reads as.
#include "host/status_text.h"

#include <gtest/gtest.h>

namespace dmx::test {
namespace {

std::int32_t Status(std::uint32_t value) {
  return static_cast<std::int32_t>(value);
}

TEST(StatusTextTest, StatusesReadAsTheirMeaning) {
  const struct {
    std::uint32_t status;
    const char* text;
  } cases[] = {
      {0x8002000E, "0x8002000E (wrong number of arguments)"},
      {0x80020006, "0x80020006 (unknown name)"},
      {0x80004002, "0x80004002 (no such interface)"},
      {0x8007000E, "0x8007000E (out of memory)"},
      {0x80070057, "0x80070057 (invalid argument)"},
      {0x80040154, "0x80040154 (class not registered)"},
      {0x800401F3, "0x800401F3 (invalid class string)"},
      {0x80004005, "0x80004005 (unspecified failure)"},
      {0x8000FFFF, "0x8000FFFF (unexpected failure)"},
      {0x80040110, "0x80040110 (class does not support aggregation)"},
      {0x8002801D, "0x8002801D (type library not registered)"},
      {0x80070002, "0x80070002 (file not found)"},
      {0x8007007E, "0x8007007E (module not found)"},
      // A system error the table does not name still says it is one, with its number.
      {0x800704C7, "0x800704C7 (system error 1223)"},
      {0x8ABC0001, "0x8ABC0001 (no description)"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::DescribeStatus(Status(c.status)), c.text);
}

TEST(StatusTextTest, EveryDispatchStatusHasWords) {
  // 0x80020002 is not assigned.
  for (std::uint32_t status = 0x80020003; status <= 0x80020013; ++status) {
    EXPECT_EQ(host::DescribeStatus(Status(status)).find("no description"), std::string::npos)
        << std::hex << status;
  }
}

TEST(StatusTextTest, OnlyAnUnknownClassGetsTheRegistrationHint) {
  EXPECT_TRUE(host::IsNotRegistered(Status(0x80040154)));
  EXPECT_TRUE(host::IsNotRegistered(Status(0x800401F3)));
  EXPECT_FALSE(host::IsNotRegistered(Status(0x80040111)));
  EXPECT_FALSE(host::IsNotRegistered(Status(0x8007007E)));
  const std::string bits = std::to_string(sizeof(void*) * 8);
  EXPECT_NE(host::NotRegisteredHint().find("dmxhost register FILE"), std::string::npos);
  EXPECT_NE(host::NotRegisteredHint().find("a " + bits + "-bit host sees only " + bits + "-bit"),
            std::string::npos);
}

}  // namespace
}  // namespace dmx::test
