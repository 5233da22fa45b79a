#include "contract/member_table.h"

#include <array>

namespace dmx::contract {
namespace {

// Position in the array is the parameter's identifier and its place in the call, so the order
// matters. The two spellings differ only in case, which NameEquals ignores.
constexpr std::array<ParameterSpec, 2> kSetChannelUpper = {
    ParameterSpec{"Channel", ArgumentType::kInt32}, ParameterSpec{"VALUE", ArgumentType::kInt32}};
constexpr std::array<ParameterSpec, 2> kSetChannelLower = {
    ParameterSpec{"channel", ArgumentType::kInt32}, ParameterSpec{"value", ArgumentType::kInt32}};
constexpr std::array<ParameterSpec, 2> kInit = {
    ParameterSpec{"CallingAppTitle", ArgumentType::kString},
    ParameterSpec{"MyFilename", ArgumentType::kString}};

// Each entry keeps a span, not a copy, so setChannel must refer to an array that outlives the
// table, as the namespace-level constants do.
constexpr std::array<MemberSpec, 7> MakeMembers(std::span<const ParameterSpec> setChannel) {
  return {MemberSpec{member::kDisable, "Disable", ResultType::kBoolean, {}},
          MemberSpec{member::kEnable, "Enable", ResultType::kBoolean, {}},
          MemberSpec{member::kPluginName, "PluginName", ResultType::kString, {}},
          MemberSpec{member::kSetChannel, "SetChannel", ResultType::kBoolean, setChannel},
          MemberSpec{member::kConfigure, "Configure", ResultType::kBoolean, {}},
          MemberSpec{member::kInit, "Init", ResultType::kBoolean, kInit},
          MemberSpec{member::kTerm, "Term", ResultType::kBoolean, {}}};
}

constexpr std::array<MemberSpec, 7> kMembersUpper = MakeMembers(kSetChannelUpper);
constexpr std::array<MemberSpec, 7> kMembersLower = MakeMembers(kSetChannelLower);

char16_t FoldAscii(char16_t c) {
  // Upper and lower case ASCII letters lie 32 apart: 'A' is 65 and 'a' is 97.
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

}  // namespace

std::span<const MemberSpec> OutputDriverMembers(ChannelParameterNames names) {
  return names == ChannelParameterNames::kChannelVALUE ? std::span<const MemberSpec>(kMembersUpper)
                                                       : std::span<const MemberSpec>(kMembersLower);
}

bool NameEquals(std::u16string_view given, std::string_view name) {
  // Equal lengths are required, so a mere prefix such as "Set" does not match "SetChannel", and
  // the loop can index both texts.
  if (given.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (FoldAscii(given[i]) != FoldAscii(static_cast<char16_t>(name[i]))) return false;
  }
  return true;
}

}  // namespace dmx::contract
