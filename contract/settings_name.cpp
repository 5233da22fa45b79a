#include "contract/settings_name.h"

#include <string_view>

#include "base/quoted_name.h"
#include "base/runtime_error.h"
#include "base/utf.h"

namespace dmx::contract {
namespace {

constexpr std::int32_t kInvalidProcedureCall = 5;
constexpr std::size_t kLongestPart = 255;

std::string Problem(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return "it contains a NUL";
  for (std::size_t start = 0;;) {
    const auto end = name.find('\\', start);
    const auto part = name.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty()) return "it has an empty part";
    if (base::Utf8ToUtf16KeepingSurrogates(part).size() > kLongestPart) {
      return "it has a part longer than 255 characters";
    }
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
}

}  // namespace

std::string UnstorableSettingsName(const std::string& application, const std::string& section) {
  if (std::string problem = Problem(application); !problem.empty()) {
    return "the application name cannot be stored: " + problem;
  }
  if (std::string problem = Problem(section); !problem.empty()) {
    return "the section name cannot be stored: " + problem;
  }
  return {};
}

void ThrowUnstorableSettingsName(const std::string& application, const std::string& section,
                                 const std::string& reason) {
  throw base::RuntimeError(kInvalidProcedureCall,
                           "Invalid procedure call or argument: no settings key for application " +
                               base::QuotedName(application) + ", section " +
                               base::QuotedName(section) + " (" + reason + ")");
}

}  // namespace dmx::contract
