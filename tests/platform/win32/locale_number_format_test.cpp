#include "platform/win32/locale_number_format.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace dmx::test {
namespace {

// The separators the user has set, restored afterwards.
class UserSeparators {
 public:
  UserSeparators() {
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal_, 8);
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, group_, 8);
  }
  ~UserSeparators() { Set(decimal_, group_); }
  UserSeparators(const UserSeparators&) = delete;
  UserSeparators& operator=(const UserSeparators&) = delete;

  static bool Set(const wchar_t* decimal, const wchar_t* group) {
    return SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal) &&
           SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, group);
  }

 private:
  wchar_t decimal_[8] = {};
  wchar_t group_[8] = {};
};

// The numbers a user types are read with the separators the user chose, not the locale's
// defaults.
TEST(LocaleNumberFormatTest, FollowsTheUsersOwnSeparators) {
  UserSeparators saved;
  ASSERT_TRUE(UserSeparators::Set(L",", L"."));
  base::NumberFormat format = win32::LocaleNumberFormat();
  EXPECT_EQ(format.decimalSeparator, ",");
  EXPECT_EQ(format.groupSeparator, ".");

  ASSERT_TRUE(UserSeparators::Set(L"\x066B", L"\x2019"));  // beyond ASCII: UTF-8 inside
  format = win32::LocaleNumberFormat();
  EXPECT_EQ(format.decimalSeparator, "\xD9\xAB");
  EXPECT_EQ(format.groupSeparator, "\xE2\x80\x99");
}

}  // namespace
}  // namespace dmx::test
