// The members of _clsOutputDriver: names, identifiers and parameters, as dispatch sees them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace dmx::contract {

enum class ArgumentType { kInt32, kString };
enum class ResultType { kBoolean, kString };

struct ParameterSpec {
  std::string_view name;
  ArgumentType type;
};

struct MemberSpec {
  std::int32_t id;
  std::string_view name;
  ResultType result;
  std::span<const ParameterSpec> parameters;
};

namespace member {
inline constexpr std::int32_t kDisable = 0x60030000;
inline constexpr std::int32_t kEnable = 0x60030001;
inline constexpr std::int32_t kPluginName = 0x60030002;
inline constexpr std::int32_t kSetChannel = 0x60030003;
inline constexpr std::int32_t kConfigure = 0x60030004;
inline constexpr std::int32_t kInit = 0x60030005;
inline constexpr std::int32_t kTerm = 0x60030006;
}  // namespace member

// The two plug-ins record the parameters of SetChannel under different names.
enum class ChannelParameterNames { kChannelVALUE, kLowerCase };

std::span<const MemberSpec> OutputDriverMembers(ChannelParameterNames names);

// Case-insensitive (ASCII) comparison of a UTF-16 name with a member or parameter name.
bool NameEquals(std::u16string_view given, std::string_view name);

}  // namespace dmx::contract
