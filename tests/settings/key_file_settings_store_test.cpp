// The settings store: one key file per application in the user's settings folder.
#include "platform/posix/key_file_settings_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "tests/support/temp_home.h"

namespace dmx::test {
namespace {

using posix::KeyFileSettingsStore;
using posix::SettingsFileName;

// Repeats a 14-byte piece 293 times, which gives 4102 bytes, just over 4 KiB. Only whole pieces
// are added, so the two-byte character is never split and the text stays valid UTF-8.
std::string Mixed4KiB() {
  std::string text;
  while (text.size() < 4096) text += "B\xC3\xBChne/..\\[%]\n";
  return text;
}

TEST(SettingsFileNameTest, UnsafeBytesAreEscaped) {
  // Letters, digits, '_', '-' and '.' stay, except a dot at the start; the other bytes shown
  // become '%' and two uppercase hex digits. Escaping goes byte by byte, so the two-byte character
  // gives %C3%BC. '%' is escaped too, or "a/b" and "a%2Fb" would share a file.
  const std::pair<std::string, std::string> cases[] = {
      {"Show", "Show.ini"},
      {"a_b-c.d", "a_b-c.d.ini"},
      {"My Show 2.0", "My%20Show%202.0.ini"},
      {"a/b", "a%2Fb.ini"},
      {"..", "%2E..ini"},
      {".hidden", "%2Ehidden.ini"},
      {"100%", "100%25.ini"},
      {"[x]", "%5Bx%5D.ini"},
      {"line\nbreak", "line%0Abreak.ini"},
      {"B\xC3\xBChne", "B%C3%BChne.ini"},
      {"", ".ini"},
  };
  for (const auto& [application, name] : cases) {
    EXPECT_EQ(SettingsFileName(application), name) << application;
  }
}

TEST(SettingsFileNameTest, LongNamesKeepAPrefixAndGetADigest) {
  const std::string longName(4096, 'x');
  const std::string name = SettingsFileName(longName);
  EXPECT_LE(name.size() + std::string(".lock").size(), 230u);  // room for the temporary names
  // 150 bytes of the name are kept, then '~' marks the cut. What follows must depend on the whole
  // name: the names compared below share this prefix and differ only at their end.
  EXPECT_EQ(name.substr(0, 151), std::string(150, 'x') + "~");
  EXPECT_EQ(name, SettingsFileName(longName));
  EXPECT_NE(name, SettingsFileName(longName + "y"));
  EXPECT_NE(name, SettingsFileName(std::string(4095, 'x') + "y"));

  // The cut never splits an escape, wherever the escapes fall.
  const std::regex wholeEscapes("([A-Za-z0-9._-]|%[0-9A-F]{2})*");
  // Moves the first escape across the cut. Cutting blindly at 150 bytes would leave a lone '%'
  // after 149 letters and "%2" after 148.
  for (std::size_t plain = 145; plain <= 152; ++plain) {
    std::string shortened = SettingsFileName(std::string(plain, 'a') + std::string(100, '/'));
    ASSERT_NE(shortened.find('~'), std::string::npos);
    EXPECT_TRUE(std::regex_match(shortened.substr(0, shortened.find('~')), wholeEscapes))
        << shortened;
  }
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path FileOf(const std::string& application) const {
    return folder.Settings() / SettingsFileName(application);
  }

  // Members are built in the order they are declared, so the folder is in place before the store
  // is made. Keep this order.
  TempHome folder;
  KeyFileSettingsStore store;  // the user's settings folder, as the plug-ins use it
};

TEST_F(SettingsStoreTest, AwkwardNamesAndValuesStayInsideAndReadBack) {
  const std::vector<std::string> names = {"Show/Host",
                                          "..",
                                          "../../escape",
                                          "%41",
                                          "a%2Fb",
                                          "[Section]",
                                          "line\nbreak",
                                          Mixed4KiB(),
                                          "",
                                          ".hidden",
                                          "B\xC3\xBChne \xE6\x97\xA5\xE6\x9C\xAC"};
  const std::vector<std::string> values = {
      "",      "  leading blanks", "trailing  ",      "two\nlines\r\n", "back\\slash \t tab",
      "=[]#;", Mixed4KiB(),        "\xF0\x9F\x98\x80"};
  // Each name serves as a title and, after "Plugins\", as a section of the first title.
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The eight values rotate over the eleven names. The offset of 3 in the next save gives a
    // title and a section of the same round different values, so a mix-up of the two shows.
    store.Save(names[i], "Plugins\\Veltrano.out", "CardType", values[i % values.size()]);
    store.Save(names[0], "Plugins\\" + names[i], "RemoteHost", values[(i + 3) % values.size()]);
  }

  // A second store reads everything back, so the values must have reached the files and not just
  // the first object.
  KeyFileSettingsStore fresh;
  std::set<std::string> expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(fresh.Read(names[i], "Plugins\\Veltrano.out", "CardType", "default"),
              values[i % values.size()])
        << "title " << i;
    EXPECT_EQ(fresh.Read(names[0], "Plugins\\" + names[i], "RemoteHost", "default"),
              values[(i + 3) % values.size()])
        << "section " << i;
    // Each title accounts for exactly one file and its lock, and the sections add none. A name
    // such as "../../escape" that got out of the settings folder would leave a file here that is
    // not expected, or miss one that is.
    std::string inFolder =
        (folder.Settings() / SettingsFileName(names[i])).lexically_relative(folder.Root());
    expected.insert(inFolder);
    expected.insert(inFolder + ".lock");
  }
  EXPECT_EQ(folder.Files(), expected);
}

TEST_F(SettingsStoreTest, AbsentValuesReadAsTheDefaultAndCreateNothing) {
  // Nothing has been saved yet, so this read meets no file at all. The later ones miss by key, by
  // section, by title and by letter case.
  EXPECT_EQ(store.Read("Show", "Plugins\\Scenara.out", "RemoteHost", "127.0.0.1"), "127.0.0.1");
  store.Save("Show", "Plugins\\Scenara.out", "RemoteHost", "10.0.0.2");
  EXPECT_EQ(store.Read("Show", "Plugins\\Scenara.out", "Other", "d"), "d");
  EXPECT_EQ(store.Read("Show", "Plugins\\Veltrano.out", "RemoteHost", "d"), "d");
  EXPECT_EQ(store.Read("Other Show", "Plugins\\Scenara.out", "RemoteHost", "d"), "d");
  EXPECT_EQ(store.Read("Show", "Plugins\\Scenara.out", "remotehost", "d"), "d");
  EXPECT_EQ(folder.Files().size(), 2u);  // Show.ini and its lock
}

TEST_F(SettingsStoreTest, SectionsWithEscapeLookalikesStaySeparate) {
  // If '[' were stored as %5B while '%' stayed as it is, the first two names would become one
  // section and the second save would replace the first. The third name repeats the trap one level
  // deeper.
  store.Save("Show", "Plugins\\a[b", "K", "bracket");
  store.Save("Show", "Plugins\\a%5Bb", "K", "escape");
  store.Save("Show", "Plugins\\a%255Bb", "K", "escaped escape");
  EXPECT_EQ(store.Read("Show", "Plugins\\a[b", "K", ""), "bracket");
  EXPECT_EQ(store.Read("Show", "Plugins\\a%5Bb", "K", ""), "escape");
  EXPECT_EQ(store.Read("Show", "Plugins\\a%255Bb", "K", ""), "escaped escape");
}

TEST_F(SettingsStoreTest, SaveReplacesOneValueAndKeepsEverythingElse) {
  const std::string original =
      "# kept by hand\n"
      "[Other]\n"
      "Name=Hello\n"
      "Name[de]=Hallo\n"
      "\n"
      "[Plugins\\Veltrano.out]\n"
      "CardType=3\n"
      "ParPort=888\n";
  TempHome::Write(FileOf("Show"), original);
  store.Save("Show", "Plugins\\Veltrano.out", "CardType", "5");

  const std::string saved = TempHome::Contents(FileOf("Show"));
  // Looks for the lines and does not compare the whole text, so the layout may change while the
  // comment and the translated entry must survive.
  EXPECT_NE(saved.find("# kept by hand"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Name[de]=Hallo"), std::string::npos) << saved;
  EXPECT_EQ(store.Read("Show", "Other", "Name", ""), "Hello");
  EXPECT_EQ(store.Read("Show", "Plugins\\Veltrano.out", "CardType", ""), "5");
  EXPECT_EQ(store.Read("Show", "Plugins\\Veltrano.out", "ParPort", ""), "888");
}

TEST_F(SettingsStoreTest, UnreadableFileFailsClearlyAndIsNeverOverwritten) {
  // The section header lacks its closing bracket, so the file cannot be parsed.
  const std::string broken = "[Plugins\\Veltrano.out\nCardType=1\n";
  TempHome::Write(FileOf("Show"), broken);
  try {
    store.Read("Show", "Plugins\\Veltrano.out", "CardType", "1");
    ADD_FAILURE() << "the read did not fail";
  } catch (const RuntimeError& error) {
    // The message has to name the file, so that the user can find and mend it.
    EXPECT_NE(error.Text().find(FileOf("Show").string()), std::string::npos) << error.Text();
  }
  // Save has to read the file before changing it. Starting afresh after a failed read would wipe
  // out what the user has in there.
  EXPECT_THROW(store.Save("Show", "Plugins\\Veltrano.out", "CardType", "2"), RuntimeError);
  EXPECT_EQ(TempHome::Contents(FileOf("Show")), broken);
  EXPECT_EQ(folder.Files().size(), 2u);  // the file and its lock, no temporary left behind
}

TEST_F(SettingsStoreTest, WhatAKeyFileCannotHoldIsRefused) {
  store.Save("Show", "Plugins\\Scenara.out", "RemoteHost", "10.0.0.2");
  const std::string before = TempHome::Contents(FileOf("Show"));
  // Each of these would read back as something else: "a=b" would end at the '=', a line break
  // would start a new line, outer blanks would be trimmed, and "Name[de]" would count as a
  // translation of "Name".
  for (std::string key : {"", "a=b", "new\nline", " lead", "trail ", "Name[de]"}) {
    EXPECT_THROW(store.Save("Show", "Plugins\\Scenara.out", key, "x"), RuntimeError) << key;
  }
  // The bytes FF and FE never occur in valid UTF-8.
  EXPECT_THROW(store.Save("Show", "Plugins\\Scenara.out", "RemoteHost", "\xFF\xFE"), RuntimeError);
  // The explicit length keeps the zero byte in the string; without it the value would be a plain
  // "a", which is allowed.
  EXPECT_THROW(store.Save("Show", "Plugins\\Scenara.out", "RemoteHost", std::string("a\0b", 3)),
               RuntimeError);
  // A refused save must leave the file as it was, byte for byte.
  EXPECT_EQ(TempHome::Contents(FileOf("Show")), before);
  EXPECT_EQ(store.Read("Show", "Plugins\\Scenara.out", "RemoteHost", ""), "10.0.0.2");
}

TEST_F(SettingsStoreTest, ConcurrentSavesLoseNothing) {
  constexpr int kRounds = 60;
  std::vector<pid_t> children;
  for (const char* writer : {"a", "b", "c"}) {
    // Separate processes and not threads, so the saves have to be kept apart by something that
    // works between processes. All three write to one section of one file, 180 keys in total; a
    // save based on an outdated read would drop another writer's key.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        KeyFileSettingsStore own;
        for (int round = 0; round < kRounds; ++round) {
          own.Save("Show", "Plugins\\Veltrano.out", writer + std::to_string(round),
                   std::to_string(round * 7));
        }
        // _exit ends the child at once, without running the fixture's destructors or the rest of
        // the test program, which belong to the parent.
        _exit(0);
      } catch (...) {
        _exit(1);
      }
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED is false for a child killed by a signal, so a crash fails here as well as a save
    // that threw.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const char* writer : {"a", "b", "c"}) {
    for (int round = 0; round < kRounds; ++round) {
      // Each key has its own value, 413 for round 59 for instance, and a missing key reads as
      // "lost".
      EXPECT_EQ(store.Read("Show", "Plugins\\Veltrano.out", writer + std::to_string(round), "lost"),
                std::to_string(round * 7))
          << writer << round;
    }
  }
}

}  // namespace
}  // namespace dmx::test
