// The plug-ins' settings over the real store: the address, the defaults and the conversions.
#include "contract/plugin_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/runtime_error.h"
#include "platform/posix/key_file_settings_store.h"
#include "tests/support/temp_home.h"

namespace dmx::test {
namespace {

using ::testing::HasSubstr;

const base::NumberFormat kEnglish{".", ","};
const base::NumberFormat kGerman{",", "."};

// The value read, or the number of the error the read raised (as a negative value).
std::int64_t Outcome(const std::function<std::int64_t()>& read) {
  try {
    return read();
  } catch (const base::RuntimeError& error) {
    return -error.Number();
  }
}

class PluginSettingsTest : public ::testing::Test {
 protected:
  // Declared before the store so that the temporary home is set up first and removed last.
  TempHome folder;
  posix::KeyFileSettingsStore store;
};

TEST_F(PluginSettingsTest, StoredTextConvertsOrFailsWithTheRightError) {
  enum Target { kByte, kInt32 };
  struct Case {
    const char* stored;
    Target target;
    const base::NumberFormat* format;
    std::int64_t expected;  // negative: the error number
  };
  const Case cases[] = {
      {"1", kByte, &kEnglish, 1},
      {"7", kByte, &kEnglish, 7},  // converts; no interface type, but not an error here
      {"300", kByte, &kEnglish, -6},
      {"-1", kByte, &kEnglish, -6},
      {"1,5", kByte, &kGerman, 2},
      {"1,5", kByte, &kEnglish, 15},
      {"&HFF", kByte, &kEnglish, 255},
      {"&H100", kByte, &kEnglish, -6},
      {"Veltrano", kByte, &kEnglish, -13},
      {"-5", kInt32, &kEnglish, -5},
      {" 888 ", kInt32, &kEnglish, 888},
      {"&H378", kInt32, &kEnglish, 888},
      {"&HFFFFFFFF", kInt32, &kEnglish, -1},
      {"1.5", kInt32, &kGerman, 15},
      {"49,5", kInt32, &kGerman, 50},
      {"99999999999", kInt32, &kEnglish, -6},
      {"abc", kInt32, &kEnglish, -13},
      {"", kInt32, &kEnglish, -13},
  };
  for (const auto& c : cases) {
    contract::PluginSettings settings(store, *c.format);
    settings.SaveText("Show", "Veltrano.out", "Key", c.stored);
    std::int64_t read = Outcome([&]() -> std::int64_t {
      return c.target == kByte ? settings.ReadByte("Show", "Veltrano.out", "Key", "1")
                               : settings.ReadInt32("Show", "Veltrano.out", "Key", "888");
    });
    EXPECT_EQ(read, c.expected) << "'" << c.stored << "' decimal " << c.format->decimalSeparator;
  }
}

TEST_F(PluginSettingsTest, DefaultsGoThroughTheSameConversion) {
  contract::PluginSettings settings(store, kGerman);
  EXPECT_EQ(settings.ReadByte("Show", "Veltrano.out", "CardType", "1"), 1);
  EXPECT_EQ(settings.ReadInt32("Show", "Veltrano.out", "ParPort", "888"), 888);
  EXPECT_EQ(settings.ReadInt32("Show", "Veltrano.out", "ParPortWait", "50"), 50);
  EXPECT_EQ(settings.ReadInt32("Show", "Veltrano.out", "ParPortWait", "2,5"), 2);
  EXPECT_EQ(settings.ReadText("Show", "Scenara.out", "RemoteHost", "127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(Outcome([&]() -> std::int64_t {
              return settings.ReadByte("Show", "Veltrano.out", "CardType", "x");
            }),
            -13);
  EXPECT_TRUE(folder.Files().empty());
}

TEST_F(PluginSettingsTest, NumbersAreSavedAsPlainDecimalText) {
  contract::PluginSettings settings(store, kGerman);
  settings.SaveNumber("Show", "Veltrano.out", "ParPort", -5);
  settings.SaveNumber("Show", "Veltrano.out", "ParPortWait", 1234567);
  EXPECT_EQ(store.Read("Show", "Plugins\\Veltrano.out", "ParPort", ""), "-5");
  EXPECT_EQ(store.Read("Show", "Plugins\\Veltrano.out", "ParPortWait", ""), "1234567");
  EXPECT_EQ(settings.ReadInt32("Show", "Veltrano.out", "ParPort", "888"), -5);
  EXPECT_EQ(settings.ReadInt32("Show", "Veltrano.out", "ParPortWait", "50"), 1234567);
}

TEST_F(PluginSettingsTest, EachHostTitleAndPluginFileHasItsOwnPlace) {
  contract::PluginSettings settings(store, kEnglish);
  settings.SaveText("Host A", "Scenara.out", "RemoteHost", "10.0.0.1");
  settings.SaveText("Host B", "Scenara.out", "RemoteHost", "10.0.0.2");
  settings.SaveText("Host A", "Scenara.out.dll", "RemoteHost", "10.0.0.3");
  settings.SaveText("Host A", " Scenara.out", "RemoteHost", "10.0.0.4");
  EXPECT_EQ(settings.ReadText("Host A", "Scenara.out", "RemoteHost", ""), "10.0.0.1");
  EXPECT_EQ(settings.ReadText("Host B", "Scenara.out", "RemoteHost", ""), "10.0.0.2");
  EXPECT_EQ(settings.ReadText("Host A", "Scenara.out.dll", "RemoteHost", ""), "10.0.0.3");
  EXPECT_EQ(settings.ReadText("Host A", " Scenara.out", "RemoteHost", ""), "10.0.0.4");

  // The section is the file name exactly as given, after "Plugins\".
  EXPECT_EQ(store.Read("Host A", "Plugins\\Scenara.out.dll", "RemoteHost", ""), "10.0.0.3");
  const std::string file = TempHome::Contents(store.FilePath("Host A"));
  EXPECT_THAT(file, HasSubstr("[Plugins\\Scenara.out]\n"));
  EXPECT_THAT(file, HasSubstr("[Plugins\\ Scenara.out]\n"));
}

// Saving under an address that a store cannot hold as it is (the registry on Windows cuts a name
// at a NUL, refuses empty and over-long key names) fails with 5 on every system and writes
// nothing; reading it gives the default.
TEST_F(PluginSettingsTest, NamesNoStoreCanHoldFailToSaveWith5) {
  const std::string ae = "\xC3\xA4";  // one character, two bytes
  struct Case {
    const char* name;
    std::string title;
    std::string file;
  } const cases[] = {
      {"term before init", "", ""},
      {"empty title", "", "Veltrano.out"},
      {"empty file name", "Show", ""},
      {"NUL in the title", std::string("NulHost\0B", 9), "X.out"},
      {"NUL in the file name", "NulHost", std::string("Y\0.out", 6)},
      {"title ending in a backslash", "Show\\", "Veltrano.out"},
      {"title starting with a backslash", "\\Show", "Veltrano.out"},
      {"two backslashes in the title", "Sh\\\\ow", "Veltrano.out"},
      {"file name ending in a backslash", "Show", "Veltrano.out\\"},
      {"title of 256 characters", std::string(256, 'x'), "Veltrano.out"},
      {"title part of 256 characters", "Show\\" + std::string(256, 'x'), "Veltrano.out"},
      {"file name of 256 characters", "Show", std::string(256, 'x')},
  };
  contract::PluginSettings settings(store, kEnglish);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      settings.SaveNumber(c.title, c.file, "CardType", 1);
      ADD_FAILURE() << "saved";
    } catch (const base::RuntimeError& error) {
      EXPECT_EQ(error.Number(), 5);
      EXPECT_TRUE(error.Text().starts_with("Invalid procedure call or argument: no settings key"))
          << error.Text();
    }
    EXPECT_EQ(settings.ReadText(c.title, c.file, "CardType", "d"), "d");
  }
  EXPECT_TRUE(folder.Files().empty());

  // What the registry can hold is stored: 255 characters however many bytes, a backslash
  // between two names.
  const std::vector<std::pair<std::string, std::string>> stored = {
      {std::string(255, 'x'), "Veltrano.out"},
      {[&] {
         std::string title;
         for (int i = 0; i < 255; ++i) title += ae;
         return title;
       }(),
       "Veltrano.out"},
      {"Show\\" + std::string(255, 'x'), "Plugins\\" + std::string(247, 'y')},
      {"Show", "sub\\Veltrano.out"},
  };
  for (const auto& [title, file] : stored) {
    settings.SaveNumber(title, file, "CardType", 3);
    EXPECT_EQ(settings.ReadByte(title, file, "CardType", "1"), 3) << title.size();
  }
}

// Settings an earlier version saved under a name it can no longer store still read.
TEST_F(PluginSettingsTest, SettingsSavedBeforeUnderSuchNamesStillRead) {
  const std::string title(300, 'x');
  store.Save(title, "Plugins\\Veltrano.out", "CardType", "4");
  store.Save("", "Plugins\\", "CardType", "5");
  contract::PluginSettings settings(store, kEnglish);
  EXPECT_EQ(settings.ReadByte(title, "Veltrano.out", "CardType", "1"), 4);
  EXPECT_EQ(settings.ReadByte("", "", "CardType", "1"), 5);
}

// An error quotes a huge name cut to a few hundred characters.
TEST_F(PluginSettingsTest, TheErrorQuotesAHugeNameCut) {
  contract::PluginSettings settings(store, kEnglish);
  try {
    settings.SaveText(std::string(1 << 20, 'x'), "Scenara.out", "RemoteHost", "h");
    ADD_FAILURE() << "saved";
  } catch (const base::RuntimeError& error) {
    EXPECT_LT(error.Text().size(), 500u);
    EXPECT_NE(error.Text().find("(1048576 characters)"), std::string::npos) << error.Text();
  }
}

}  // namespace
}  // namespace dmx::test
