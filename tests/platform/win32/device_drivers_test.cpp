#include "platform/win32/win32_device_drivers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace dmx::test {
namespace {

// No DMX driver is installed here (nor can be under Wine): opening fails as the card plug-in
// expects, with the system's "file not found".
TEST(DeviceDriversTest, AnAbsentDriverGivesTheInvalidHandle) {
  win32::Win32DeviceDrivers drivers;
  SetLastError(0);
  EXPECT_EQ(drivers.Open("\\\\.\\dmxcard.vxd", platform::DeviceDrivers::kNoAccess,
                         platform::DeviceDrivers::kNoSharing),
            platform::DeviceDrivers::kInvalidHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(drivers.Open("\\\\.\\dmxpci.vxd", platform::DeviceDrivers::kGenericRead,
                         platform::DeviceDrivers::kShareRead),
            platform::DeviceDrivers::kInvalidHandle);
}

TEST(DeviceDriversTest, HandlesCrossIntoTheCoresThirtyTwoBitsAndBack) {
  EXPECT_EQ(win32::ToCoreHandle(INVALID_HANDLE_VALUE), platform::DeviceDrivers::kInvalidHandle);
  EXPECT_EQ(win32::ToSystemHandle(platform::DeviceDrivers::kInvalidHandle), INVALID_HANDLE_VALUE);
  // Sign-extended, as the system's 32-bit handle values are in a 64-bit process.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(win32::ToSystemHandle(-2)), std::intptr_t{-2});
  EXPECT_EQ(win32::ToCoreHandle(reinterpret_cast<HANDLE>(std::intptr_t{0x7FFFFFFF})), 0x7FFFFFFF);
  if constexpr (sizeof(HANDLE) > 4) {
    EXPECT_EQ(win32::ToCoreHandle(
                  reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(std::int64_t{0x80000000}))),
              platform::DeviceDrivers::kInvalidHandle)
        << "a value that does not fit is no handle of the core's";
  }

  // A real kernel handle survives the trip and closes through the service.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const std::int32_t handle = win32::ToCoreHandle(event);
  ASSERT_NE(handle, platform::DeviceDrivers::kInvalidHandle);
  EXPECT_EQ(win32::ToSystemHandle(handle), event);
  win32::Win32DeviceDrivers drivers;
  EXPECT_TRUE(drivers.Close(handle));
}

}  // namespace
}  // namespace dmx::test
