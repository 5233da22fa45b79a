// The settings store: one key file per application in the user's settings folder.
#include "platform/posix/key_file_settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/runtime_error.h"
#include "platform/key_file/folder_lock.h"
#include "tests/support/folder_lock_holder.h"
#include "tests/support/temp_home.h"

namespace dmx::test {
namespace {

using ::testing::HasSubstr;

using posix::KeyFileSettingsStore;
using posix::SettingsFileName;

// The 14-byte piece packs a two-byte letter, a path step, a backslash, brackets, a percent sign
// and a line break into one string. Whole pieces are appended until 4096 bytes are reached, so the
// text ends up with 293 of them, 4102 bytes, and no UTF-8 character is cut in half.
std::string Mixed4KiB() {
  std::string text;
  while (text.size() < 4096) text += "B\xC3\xBChne/..\\[%]\n";
  return text;
}

TEST(SettingsFileNameTest, UnsafeBytesAreEscaped) {
  // A dot is escaped at the start of a name and kept elsewhere: ".." becomes "%2E." plus ".ini",
  // so it can't lead to the parent folder. The percent sign is escaped too, or a title containing
  // "%20" would share a file with one containing a blank.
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
  EXPECT_LE(name.size() + std::string(".new").size(), 230u);  // room for the temporary name
  EXPECT_EQ(name.substr(0, 151), std::string(150, 'x') + "~");
  EXPECT_EQ(name, SettingsFileName(longName));
  // Both other names share the 150 kept characters, so the difference has to come from what
  // follows the "~". That part must depend on the whole name: one variant is a byte longer, the
  // other differs in its last byte at the same length.
  EXPECT_NE(name, SettingsFileName(longName + "y"));
  EXPECT_NE(name, SettingsFileName(std::string(4095, 'x') + "y"));

  // The cut never splits an escape, wherever the escapes fall.
  const std::regex wholeEscapes("([A-Za-z0-9._-]|%[0-9A-F]{2})*");
  // A slash becomes the three characters "%2F", so these lengths shift the escapes past the cut at
  // 150 one character at a time. With 145 letters the first escape ends at 148, and a plain cut
  // would leave "%2" of the second; with 151 the cut falls among the letters.
  for (std::size_t plain = 145; plain <= 152; ++plain) {
    std::string shortened = SettingsFileName(std::string(plain, 'a') + std::string(100, '/'));
    ASSERT_THAT(shortened, HasSubstr("~"));
    EXPECT_TRUE(std::regex_match(shortened.substr(0, shortened.find('~')), wholeEscapes))
        << shortened;
  }
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  // Builds the path with the store's own naming function, so these tests follow its rule; the
  // literal names in SettingsFileNameTest are what pin that rule down.
  std::filesystem::path FileOf(const std::string& application) const {
    return folder.Settings() / SettingsFileName(application);
  }

  // Has to stay ahead of the store: members are constructed in this order and destroyed in
  // reverse, so the temporary home is there before the store is constructed and outlives it.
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
    // Eleven names share eight values, so the index wraps, and the offset of 3 gives a name
    // different values as title and as section. For i = 9, ".hidden" gets values[1] as a title and
    // values[4] as a section.
    store.Save(names[i], "Plugins\\Veltrano.out", "CardType", values[i % values.size()]);
    store.Save(names[0], "Plugins\\" + names[i], "RemoteHost", values[(i + 3) % values.size()]);
  }

  // Reading through a second store object shows that the values come from the files, not from
  // something the first one remembers.
  KeyFileSettingsStore fresh;
  std::set<std::string> expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The default is none of the saved values, so a lost entry is noticed even where the saved
    // value is the empty string.
    EXPECT_EQ(fresh.Read(names[i], "Plugins\\Veltrano.out", "CardType", "default"),
              values[i % values.size()])
        << "title " << i;
    EXPECT_EQ(fresh.Read(names[0], "Plugins\\" + names[i], "RemoteHost", "default"),
              values[(i + 3) % values.size()])
        << "section " << i;
    // The paths are taken relative to the root to match the entries of folder.Files(). The
    // sections saved under the first title share its file, so eleven names make eleven files.
    std::string inFolder =
        (folder.Settings() / SettingsFileName(names[i])).lexically_relative(folder.Root());
    expected.insert(inFolder);
  }
  EXPECT_EQ(folder.Files(), expected);  // the settings files and nothing beside them
}

TEST_F(SettingsStoreTest, AbsentValuesReadAsTheDefaultAndCreateNothing) {
  // Nothing has been saved yet, so this read meets a missing file. The file count at the end
  // proves that neither this read nor the one for "Other Show" created one.
  EXPECT_EQ(store.Read("Show", "Plugins\\Scenara.out", "RemoteHost", "127.0.0.1"), "127.0.0.1");
  store.Save("Show", "Plugins\\Scenara.out", "RemoteHost", "10.0.0.2");
  EXPECT_EQ(store.Read("Show", "Plugins\\Scenara.out", "Other", "d"), "d");
  EXPECT_EQ(store.Read("Show", "Plugins\\Veltrano.out", "RemoteHost", "d"), "d");
  EXPECT_EQ(store.Read("Other Show", "Plugins\\Scenara.out", "RemoteHost", "d"), "d");
  // Keys are matched with their case, so "remotehost" does not find "RemoteHost".
  EXPECT_EQ(store.Read("Show", "Plugins\\Scenara.out", "remotehost", "d"), "d");
  EXPECT_EQ(folder.Files().size(), 1u);  // Show.ini alone
}

TEST_F(SettingsStoreTest, SectionsWithEscapeLookalikesStaySeparate) {
  // Percent escapes keep such names apart only if the percent sign is escaped as well. Otherwise
  // "a[b" would be written as "a%5Bb" and land in the section of the second name; the third name
  // checks the same one level deeper.
  store.Save("Show", "Plugins\\a[b", "K", "bracket");
  store.Save("Show", "Plugins\\a%5Bb", "K", "escape");
  store.Save("Show", "Plugins\\a%255Bb", "K", "escaped escape");
  EXPECT_EQ(store.Read("Show", "Plugins\\a[b", "K", ""), "bracket");
  EXPECT_EQ(store.Read("Show", "Plugins\\a%5Bb", "K", ""), "escape");
  EXPECT_EQ(store.Read("Show", "Plugins\\a%255Bb", "K", ""), "escaped escape");
}

// Names that differ only in a lone surrogate (kept as base/utf.h keeps it) have files and
// sections of their own, apart from the same name with U+FFFD; key files stay UTF-8.
TEST_F(SettingsStoreTest, NamesWithLoneSurrogatesStayApart) {
  // The first two end in the bytes of the lone surrogates U+D800 and U+DFFF, which are not valid
  // UTF-8; the third ends in a real U+FFFD.
  const std::vector<std::string> names = {"HostileJ\xED\xA0\x80", "HostileJ\xED\xBF\xBF",
                                          "HostileJ\xEF\xBF\xBD"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    store.Save(names[i], "Plugins\\Veltrano.out", "CardType", std::to_string(i));
    store.Save("Show", "Plugins\\" + names[i], "CardType", std::to_string(i));
  }
  EXPECT_EQ(SettingsFileName(names[0]), "HostileJ%ED%A0%80.ini");
  EXPECT_EQ(SettingsFileName(names[1]), "HostileJ%ED%BF%BF.ini");
  EXPECT_EQ(SettingsFileName(names[2]), "HostileJ%EF%BF%BD.ini");
  KeyFileSettingsStore fresh;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(fresh.Read(names[i], "Plugins\\Veltrano.out", "CardType", "d"), std::to_string(i));
    EXPECT_EQ(fresh.Read("Show", "Plugins\\" + names[i], "CardType", "d"), std::to_string(i));
  }
  const std::string show = TempHome::Contents(FileOf("Show"));
  // In a section name the surrogate's bytes are escaped, while U+FFFD is valid UTF-8 and stays as
  // it is. File names differ here: they escape the bytes of both.
  EXPECT_NE(show.find("[Plugins\\HostileJ%ED%A0%80]"), std::string::npos) << show;
  EXPECT_NE(show.find("[Plugins\\HostileJ\xEF\xBF\xBD]"), std::string::npos) << show;
  EXPECT_EQ(folder.Files().size(), 4u);
}

TEST_F(SettingsStoreTest, SaveReplacesOneValueAndKeepsEverythingElse) {
  // A comment and a translated key are what GLib's key file parser drops on loading unless told to
  // keep them, and a save that rewrites the file would then lose them.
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
  EXPECT_THAT(saved, HasSubstr("# kept by hand"));
  EXPECT_THAT(saved, HasSubstr("Name[de]=Hallo"));
  EXPECT_EQ(store.Read("Show", "Other", "Name", ""), "Hello");
  EXPECT_EQ(store.Read("Show", "Plugins\\Veltrano.out", "CardType", ""), "5");
  EXPECT_EQ(store.Read("Show", "Plugins\\Veltrano.out", "ParPort", ""), "888");
}

TEST_F(SettingsStoreTest, UnreadableFileFailsClearlyAndIsNeverOverwritten) {
  const std::string broken = "[Plugins\\Veltrano.out\nCardType=1\n";
  TempHome::Write(FileOf("Show"), broken);
  try {
    store.Read("Show", "Plugins\\Veltrano.out", "CardType", "1");
    ADD_FAILURE() << "the read did not fail";
  } catch (const base::RuntimeError& error) {
    EXPECT_THAT(error.Text(), HasSubstr(FileOf("Show").string()));
  }
  EXPECT_THROW(store.Save("Show", "Plugins\\Veltrano.out", "CardType", "2"), base::RuntimeError);
  EXPECT_EQ(TempHome::Contents(FileOf("Show")), broken);
  EXPECT_EQ(folder.Files().size(), 1u);  // the file alone, no temporary left behind
}

// A corrupt line of a few megabytes is quoted as names are quoted: its first 200 characters, a
// mark and its length, the rest of the message kept.
TEST_F(SettingsStoreTest, ACorruptLongLineIsQuotedCut) {
  const std::string a200(200, 'A');
  const std::string ellipsis = "\xE2\x80\xA6";
  const struct {
    const char* name;
    std::string contents;
    std::string reason;
  } cases[] = {
      {"a line that is nothing", "[Plugins\\Scenara.out]\n" + std::string(3'000'000, 'A') + "\n",
       "Key file contains line \xE2\x80\x9C" + a200 + ellipsis +
           "\xE2\x80\x9D (3000000 characters) which is not a key-value pair, group, or comment"},
      {"a group that does not end", "[" + std::string(2'999'999, 'A') + "\n",
       "Key file contains line \xE2\x80\x9C[" + std::string(199, 'A') + ellipsis +
           "\xE2\x80\x9D (3000000 characters) which is not a key-value pair, group, or comment"},
      {"a short one", "[Plugins\\Scenara.out\n",
       "Key file contains line \xE2\x80\x9C[Plugins\\Scenara.out\xE2\x80\x9D which is not a "
       "key-value pair, group, or comment"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome::Write(FileOf("Show"), c.contents);
    try {
      store.Read("Show", "Plugins\\Scenara.out", "RemoteHost", "");
      ADD_FAILURE() << "the read did not fail";
    } catch (const base::RuntimeError& error) {
      EXPECT_EQ(error.Number(), 75);
      EXPECT_EQ(error.Text(), "Path/File access error: cannot read '" + FileOf("Show").string() +
                                  "': " + c.reason);
    }
  }
}

TEST_F(SettingsStoreTest, ValuesThatCannotBeReadBackFailTheRead) {
  // Text that is not UTF-8, and an escape sequence that does not exist (which GLib hands back
  // as written, with an error beside it).
  for (const std::string value : {"\xFF\xFE", "10.0.0.2\\x"}) {
    TempHome::Write(FileOf("Show"), "[Plugins\\Scenara.out]\nRemoteHost=" + value + "\n");
    try {
      const std::string read = store.Read("Show", "Plugins\\Scenara.out", "RemoteHost", "");
      ADD_FAILURE() << "read back as '" << read << "'";
    } catch (const base::RuntimeError& error) {
      EXPECT_EQ(error.Number(), base::error::kPathFileAccess);
      EXPECT_THAT(error.Text(), HasSubstr(FileOf("Show").string()));
    }
  }
}

TEST_F(SettingsStoreTest, WhatAKeyFileCannotHoldIsRefused) {
  store.Save("Show", "Plugins\\Scenara.out", "RemoteHost", "10.0.0.2");
  const std::string before = TempHome::Contents(FileOf("Show"));
  for (std::string key : {"", "a=b", "new\nline", " lead", "trail ", "Name[de]"}) {
    EXPECT_THROW(store.Save("Show", "Plugins\\Scenara.out", key, "x"), base::RuntimeError) << key;
  }
  EXPECT_THROW(store.Save("Show", "Plugins\\Scenara.out", "RemoteHost", "\xFF\xFE"),
               base::RuntimeError);
  EXPECT_THROW(store.Save("Show", "Plugins\\Scenara.out", "RemoteHost", std::string("a\0b", 3)),
               base::RuntimeError);
  EXPECT_EQ(TempHome::Contents(FileOf("Show")), before);
  EXPECT_EQ(store.Read("Show", "Plugins\\Scenara.out", "RemoteHost", ""), "10.0.0.2");
}

TEST_F(SettingsStoreTest, ConcurrentSavesLoseNothing) {
  constexpr int kRounds = 60;
  std::vector<pid_t> children;
  // Three processes write 60 keys each into one section of one file. A save reads the file,
  // changes one value and writes it back, so without exclusion between processes two overlapping
  // saves would drop one of the keys.
  for (const char* writer : {"a", "b", "c"}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child must not return into the test framework, so exceptions end here too. _exit skips
      // destructors and exit handlers, which leaves the fixture and its temporary folder to the
      // parent.
      try {
        KeyFileSettingsStore own;
        for (int round = 0; round < kRounds; ++round) {
          own.Save("Show", "Plugins\\Veltrano.out", writer + std::to_string(round),
                   std::to_string(round * 7));
        }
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
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const char* writer : {"a", "b", "c"}) {
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_EQ(store.Read("Show", "Plugins\\Veltrano.out", writer + std::to_string(round), "lost"),
                std::to_string(round * 7))
          << writer << round;
    }
  }
}

// A save waits for a lock another process keeps only for a bounded time, then fails as for a
// file that cannot be written, changing nothing; once the lock is let go, saving works again.
TEST_F(SettingsStoreTest, ALockKeptByAnotherProcessFailsTheSaveAfterTheWait) {
  store.Save("Show", "Plugins\\Scenara.out", "RemoteHost", "before");
  const std::string before = TempHome::Contents(FileOf("Show"));
  {
    FolderLockHolder holder(folder.Settings());
    ASSERT_TRUE(holder.Held());
    const auto start = std::chrono::steady_clock::now();
    try {
      store.Save("Show", "Plugins\\Scenara.out", "RemoteHost", "after");
      ADD_FAILURE() << "the save went through the lock";
    } catch (const base::RuntimeError& error) {
      EXPECT_EQ(error.Number(), 75);
      EXPECT_EQ(error.Text(), "Path/File access error: cannot write '" + FileOf("Show").string() +
                                  "': another process has kept its folder locked for 3 seconds");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, key_file::FolderLock::kLongestWait);
    EXPECT_EQ(TempHome::Contents(FileOf("Show")), before);
    EXPECT_EQ(folder.Files().size(), 1u);
  }
  store.Save("Show", "Plugins\\Scenara.out", "RemoteHost", "after");
  EXPECT_EQ(store.Read("Show", "Plugins\\Scenara.out", "RemoteHost", ""), "after");
}

// A save killed at any moment leaves the file as it was before or after that save, and what it
// leaves beside the file goes with the next save, so crashes never pile up copies.
TEST_F(SettingsStoreTest, KilledSavesLeaveOneWholeFileAndNoLitter) {
  constexpr int kKills = 40;
  const std::string section = "Plugins\\Veltrano.out";
  // Long enough that a kill often lands while the replacement is being written.
  auto valueOf = [](long round) {
    return std::to_string(round) + ":" +
           std::string(std::size_t{64} * 1024, static_cast<char>('a' + round % 26));
  };
  // Parses the number before the colon and rebuilds the full value from it to compare. A lost
  // value reads "missing", parses as 0 and fails the comparison, because round 0 begins with "0:".
  auto storedRound = [&] {
    const std::string value = KeyFileSettingsStore().Read("Show", section, "Round", "missing");
    const long round = std::strtol(value.c_str(), nullptr, 10);
    EXPECT_EQ(value, valueOf(round)) << "a torn or foreign file: " << value.substr(0, 40);
    return round;
  };
  // Round 0 has to be stored before the loop, whose first step is to read the current round.
  store.Save("Show", section, "Round", valueOf(0));
  std::minstd_rand random(std::random_device{}());

  for (int kill = 0; kill < kKills; ++kill) {
    const long before = storedRound();
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(progress[0]);
      try {
        KeyFileSettingsStore own;
        // The loop has no end of its own: the child stops by the parent's signal or, after a
        // failure, with exit code 1, which the parent tells apart by WIFSIGNALED.
        for (long round = before + 1;; ++round) {
          own.Save("Show", section, "Round", valueOf(round));
          // The byte is sent after Save has returned, so the pipe holds one byte for each save
          // known to be complete, and at most one finished save is unreported.
          const char saved = 1;
          if (write(progress[1], &saved, 1) != 1) _exit(1);
        }
      } catch (...) {
        _exit(1);
      }
    }
    // The parent gives up its copy of the write end; otherwise the counting loop below would wait
    // forever instead of seeing the end of the pipe once the child is dead.
    close(progress[1]);
    // Kill at some moment of the saves that follow the first complete one.
    pollfd first{progress[0], POLLIN, 0};
    // poll leaves the byte in the pipe, so the first save is still counted below.
    ASSERT_EQ(poll(&first, 1, 10'000), 1) << "the child saved nothing";
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own";
    long completed = 0;
    char buffer[256];
    for (ssize_t n; (n = read(progress[0], buffer, sizeof buffer)) > 0;) completed += n;
    close(progress[0]);

    // The last save it reported, or the one after it that had not reported yet.
    const long after = storedRound();
    // With 12 stored before and 3 bytes in the pipe, rounds 13 to 15 are complete and 16 may have
    // replaced the file without being reported, so 15 or 16 is right.
    EXPECT_GE(after, before + completed);
    EXPECT_LE(after, before + completed + 1);
    // At most the one save that was cut short has left something beside the file.
    EXPECT_LE(folder.Files().size(), 2u) << "after kill " << kill;
  }

  // One undisturbed save has to remove whatever the last kill left, so the settings file must be
  // alone afterwards.
  store.Save("Show", section, "Round", valueOf(1));
  EXPECT_EQ(folder.Files(),
            std::set<std::string>{FileOf("Show").lexically_relative(folder.Root()).string()});
  EXPECT_EQ(storedRound(), 1);
}

}  // namespace
}  // namespace dmx::test
