// Names quoted in error texts.
#include "base/quoted_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace dmx::test {
namespace {

// A long name is quoted cut at a character boundary, marked and with its length; a NUL shows.
TEST(QuotedNameTest, LongNamesAreCutBetweenCharactersAndMarkedAndNulsShow) {
  const std::string a199(199, 'a');
  const std::string ellipsis = "\xE2\x80\xA6";
  std::string shown199Nuls;
  for (int i = 0; i < 199; ++i) shown199Nuls += "\\x00";
  const std::pair<std::string, std::string> cases[] = {
      {"", "''"},
      {"Show", "'Show'"},
      {std::string(200, 'a'), "'" + std::string(200, 'a') + "'"},
      {std::string(201, 'a'), "'" + std::string(200, 'a') + ellipsis + "' (201 characters)"},
      {a199 + "\xE2\x82\xAC\xE2\x82\xAC",
       "'" + a199 + "\xE2\x82\xAC" + ellipsis + "' (201 characters)"},
      {a199 + "\xF0\x9F\x98\x80xy",
       "'" + a199 + "\xF0\x9F\x98\x80" + ellipsis + "' (202 characters)"},
      {a199 + "\xFF\xFEz", "'" + a199 + "\xFF" + ellipsis + "' (202 characters)"},
      {std::string(1 << 20, 'x'),
       "'" + std::string(200, 'x') + ellipsis + "' (1048576 characters)"},
      // A NUL, where many readers of the text would stop, is written out and counts as one.
      {std::string("AuditNul\0Desc", 13), "'AuditNul\\x00Desc'"},
      {std::string(1, '\0'), "'\\x00'"},
      {std::string(199, '\0') + "ab", "'" + shown199Nuls + "a" + ellipsis + "' (201 characters)"},
  };
  for (const auto& [name, quoted] : cases) {
    EXPECT_EQ(base::QuotedName(name), quoted) << name.size();
  }
}

}  // namespace
}  // namespace dmx::test
