#include "platform/win32/win32_device_drivers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace dmx::win32 {
namespace {

// No DMX driver is installed here (nor can be under Wine): opening fails as the card plug-in
// expects, with the system's "file not found".
TEST(DeviceDriversTest, AnAbsentDriverGivesTheInvalidHandle) {
  Win32DeviceDrivers drivers;
  SetLastError(0);
  EXPECT_EQ(drivers.Open("\\\\.\\dmxcard.vxd", DeviceDrivers::kNoAccess, DeviceDrivers::kNoSharing),
            DeviceDrivers::kInvalidHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(
      drivers.Open("\\\\.\\dmxpci.vxd", DeviceDrivers::kGenericRead, DeviceDrivers::kShareRead),
      DeviceDrivers::kInvalidHandle);
}

TEST(DeviceDriversTest, HandlesCrossIntoTheCoresThirtyTwoBitsAndBack) {
  EXPECT_EQ(ToCoreHandle(INVALID_HANDLE_VALUE), DeviceDrivers::kInvalidHandle);
  EXPECT_EQ(ToSystemHandle(DeviceDrivers::kInvalidHandle), INVALID_HANDLE_VALUE);
  // Sign-extended, as the system's 32-bit handle values are in a 64-bit process.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(ToSystemHandle(-2)), std::intptr_t{-2});
  EXPECT_EQ(ToCoreHandle(reinterpret_cast<HANDLE>(std::intptr_t{0x7FFFFFFF})), 0x7FFFFFFF);
  if constexpr (sizeof(HANDLE) > 4) {
    EXPECT_EQ(ToCoreHandle(
                  reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(std::int64_t{0x80000000}))),
              DeviceDrivers::kInvalidHandle)
        << "a value that does not fit is no handle of the core's";
  }

  // A real kernel handle survives the trip and closes through the service.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const std::int32_t handle = ToCoreHandle(event);
  ASSERT_NE(handle, DeviceDrivers::kInvalidHandle);
  EXPECT_EQ(ToSystemHandle(handle), event);
  Win32DeviceDrivers drivers;
  EXPECT_TRUE(drivers.Close(handle));
}

}  // namespace
}  // namespace dmx::win32
