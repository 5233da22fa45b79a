#include "platform/win32/registry_settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "base/runtime_error.h"
#include "platform/win32/wide_text.h"

namespace dmx::test {
namespace {

using ::testing::HasSubstr;

const std::wstring kBranch = L"Software\\VB and VBA Program Settings\\";

// Each test works under an application of its own and removes it afterwards.
class RegistrySettingsStoreTest : public ::testing::Test {
 protected:
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, (kBranch + win32::Widen(app_)).c_str());
  }

  // The value as the registry holds it, read without the store.
  static std::optional<std::wstring> Stored(const std::wstring& key, const std::wstring& name,
                                            DWORD* type = nullptr) {
    wchar_t data[512] = {};
    DWORD size = sizeof data;
    DWORD found = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                     &found, data, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    if (type != nullptr) *type = found;
    return std::wstring(data);
  }

  static bool KeyExists(const std::wstring& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(opened);
    return true;
  }

  std::string app_ = "dmx test " + std::to_string(GetCurrentProcessId()) + " " +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
  win32::RegistrySettingsStore store_;
};

TEST_F(RegistrySettingsStoreTest, SavedTextReadsBackAndAbsentKeysGiveTheDefault) {
  EXPECT_EQ(store_.Read(app_, "Plugins\\Veltrano.out", "CardType", "1"), "1");
  store_.Save(app_, "Plugins\\Veltrano.out", "CardType", "3");
  store_.Save(app_, "Plugins\\Veltrano.out", "ParPort", "-5");
  store_.Save(app_, "Plugins\\Veltrano.out", "CardType", "6");
  EXPECT_EQ(store_.Read(app_, "Plugins\\Veltrano.out", "CardType", "1"), "6");
  EXPECT_EQ(store_.Read(app_, "Plugins\\Veltrano.out", "ParPort", "888"), "-5");
  EXPECT_EQ(store_.Read(app_, "Plugins\\Veltrano.out", "ParPortWait", "50"), "50");
  EXPECT_EQ(store_.Read(app_, "Plugins\\Scenara.out", "CardType", "1"), "1");
  EXPECT_EQ(store_.Read(app_ + " other", "Plugins\\Veltrano.out", "CardType", "1"), "1");

  // Text beyond ASCII and an empty text survive as they are.
  store_.Save(app_, "Plugins\\Scenara.out", "RemoteHost", "empfänger-€.local");
  EXPECT_EQ(store_.Read(app_, "Plugins\\Scenara.out", "RemoteHost", ""), "empfänger-€.local");
  store_.Save(app_, "Plugins\\Scenara.out", "RemoteHost", "");
  EXPECT_EQ(store_.Read(app_, "Plugins\\Scenara.out", "RemoteHost", "127.0.0.1"), "");
}

// Where the platform's own settings functions keep them, so values an earlier installation
// left are read, and values saved here are found by it.
TEST_F(RegistrySettingsStoreTest, ValuesLiveWhereThePlatformsSettingsFunctionsKeepThem) {
  store_.Save(app_, "Plugins\\Veltrano.out", "CardType", "3");
  const std::wstring section = kBranch + win32::Widen(app_) + L"\\Plugins\\Veltrano.out";
  DWORD type = 0;
  EXPECT_EQ(Stored(section, L"CardType", &type), L"3");
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_TRUE(KeyExists(kBranch + win32::Widen(app_) + L"\\Plugins"))
      << "the backslash nests a key";

  const std::wstring earlier = L"10.0.0.7";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                            (kBranch + win32::Widen(app_) + L"\\Plugins\\Scenara.out").c_str(), 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"RemoteHost", 0, REG_SZ, reinterpret_cast<const BYTE*>(earlier.c_str()),
                 static_cast<DWORD>((earlier.size() + 1) * sizeof(wchar_t)));
  // A value that is not text is not a setting.
  const DWORD number = 7;
  RegSetValueExW(key, L"CardType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                 sizeof number);
  // Data without its terminator is still the text.
  const std::wstring unterminated = L"42";
  RegSetValueExW(key, L"ParPort", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated.data()),
                 static_cast<DWORD>(unterminated.size() * sizeof(wchar_t)));
  RegCloseKey(key);
  EXPECT_EQ(store_.Read(app_, "Plugins\\Scenara.out", "RemoteHost", "127.0.0.1"), "10.0.0.7");
  EXPECT_EQ(store_.Read(app_, "Plugins\\Scenara.out", "CardType", "1"), "1");
  EXPECT_EQ(store_.Read(app_, "Plugins\\Scenara.out", "ParPort", "888"), "42");
}

// An empty application or section (Term before Init) names no key: reading gives the
// default, saving fails with error 5 and writes nothing.
TEST_F(RegistrySettingsStoreTest, AddressesTheRegistryCannotHoldAreRefused) {
  const std::string tooLong(256, 'x');
  const struct {
    const char* name;
    std::string application;
    std::string section;
  } cases[] = {
      {"empty application", "", "Plugins\\Veltrano.out"},
      {"empty section", app_, ""},
      {"empty file name after Plugins\\", app_, "Plugins\\"},
      {"two backslashes", app_, "Plugins\\\\Veltrano.out"},
      {"leading backslash", app_, "\\Plugins"},
      {"a key name longer than 255 characters", app_, "Plugins\\" + tooLong},
      {"NUL in the application", app_ + std::string("\0B", 2), "Plugins\\X.out"},
      {"NUL in the file name", app_, std::string("Plugins\\Y\0.out", 14)},
  };
  // What a name cut at its NUL would reach.
  store_.Save(app_, "Plugins\\Y", "CardType", "7");
  HKEY top = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (kBranch + win32::Widen(app_)).c_str(), 0, nullptr,
                            0, KEY_SET_VALUE, nullptr, &top, nullptr),
            ERROR_SUCCESS);
  const std::wstring seven = L"7";
  RegSetValueExW(top, L"CardType", 0, REG_SZ, reinterpret_cast<const BYTE*>(seven.c_str()),
                 static_cast<DWORD>((seven.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(top);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store_.Read(c.application, c.section, "CardType", "1"), "1");
    try {
      store_.Save(c.application, c.section, "CardType", "3");
      ADD_FAILURE() << "saved";
    } catch (const base::RuntimeError& error) {
      EXPECT_EQ(error.Number(), 5);
      EXPECT_THAT(error.Text(), HasSubstr("Invalid procedure call or argument"));
    }
    EXPECT_FALSE(KeyExists(kBranch + win32::Widen(app_) + L"\\Plugins\\" + win32::Widen(tooLong)));
  }
  EXPECT_EQ(Stored(kBranch + win32::Widen(app_), L"CardType"), L"7");
  EXPECT_EQ(Stored(kBranch + win32::Widen(app_) + L"\\Plugins\\Y", L"CardType"), L"7");
  // 255 characters are a key name still.
  store_.Save(app_, "Plugins\\" + std::string(255, 'x'), "CardType", "3");
  EXPECT_EQ(store_.Read(app_, "Plugins\\" + std::string(255, 'x'), "CardType", "1"), "3");
}

// Applications that differ only in a lone surrogate (kept as base/utf.h keeps it) get keys of
// their own, named with the title's own UTF-16.
TEST_F(RegistrySettingsStoreTest, LoneSurrogatesNameKeysOfTheirOwn) {
  const std::string high = app_ + "\xED\xA0\x80";
  const std::string low = app_ + "\xED\xBF\xBF";
  store_.Save(high, "Plugins\\Veltrano.out", "CardType", "2");
  store_.Save(low, "Plugins\\Veltrano.out", "CardType", "3");
  store_.Save(app_ + "\xEF\xBF\xBD", "Plugins\\Veltrano.out", "CardType", "4");
  EXPECT_EQ(store_.Read(high, "Plugins\\Veltrano.out", "CardType", "1"), "2");
  EXPECT_EQ(store_.Read(low, "Plugins\\Veltrano.out", "CardType", "1"), "3");
  const std::wstring base = kBranch + win32::Widen(app_);
  EXPECT_EQ(Stored(base + L"\xD800\\Plugins\\Veltrano.out", L"CardType"), L"2");
  EXPECT_EQ(Stored(base + L"\xDFFF\\Plugins\\Veltrano.out", L"CardType"), L"3");
  EXPECT_EQ(Stored(base + L"\xFFFD\\Plugins\\Veltrano.out", L"CardType"), L"4");
  for (const wchar_t* last : {L"\xD800", L"\xDFFF", L"\xFFFD"}) {
    RegDeleteTreeW(HKEY_CURRENT_USER, (base + last).c_str());
  }
}

// An error quotes a huge name cut to a few hundred characters.
TEST_F(RegistrySettingsStoreTest, ErrorsQuoteAHugeNameCut) {
  try {
    store_.Save(std::string(1 << 20, 'x'), "Plugins\\Scenara.out", "RemoteHost", "h");
    ADD_FAILURE() << "saved";
  } catch (const base::RuntimeError& error) {
    EXPECT_EQ(error.Number(), 5);
    EXPECT_LT(error.Text().size(), 500u);
    EXPECT_NE(error.Text().find("(1048576 characters)"), std::string::npos) << error.Text();
  }
}

}  // namespace
}  // namespace dmx::test
