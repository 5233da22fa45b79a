/*
 * Puts status codes into words and tells whether a code means that a class is not registered.
 * DescribeStatus tries the table first, then the general form for system errors, and finally a
 * fixed text, so every status gets some description. The table is constant and the functions share
 * no other state, so they can be called in any order.
 */
#include "host/status_text.h"

#include "host/host_command.h"

namespace dmx::host {
namespace {

// The status is unsigned because values such as 0x80004005 do not fit a signed 32-bit integer and
// would not compile in the braces below. Signed statuses are therefore cast before they are
// compared.
struct StatusName {
  std::uint32_t status;
  const char* meaning;
};

// Plain values rather than the system headers' names: the table is the same on both systems.
constexpr StatusName kStatuses[] = {
    {0x80004001, "not implemented"},
    {0x80004002, "no such interface"},
    {0x80004003, "invalid pointer"},
    {0x80004004, "operation aborted"},
    {0x80004005, "unspecified failure"},
    {0x8000FFFF, "unexpected failure"},
    {0x80020001, "unknown interface"},
    {0x80020003, "member not found"},
    {0x80020004, "parameter not found"},
    {0x80020005, "type mismatch"},
    {0x80020006, "unknown name"},
    {0x80020007, "named arguments not supported"},
    {0x80020008, "bad variable type"},
    {0x80020009, "exception occurred"},
    {0x8002000A, "out of present range"},
    {0x8002000B, "invalid index"},
    {0x8002000C, "unknown locale"},
    {0x8002000D, "array is locked"},
    {0x8002000E, "wrong number of arguments"},
    {0x8002000F, "parameter not optional"},
    {0x80020010, "invalid callee"},
    {0x80020011, "does not support a collection"},
    {0x80020012, "division by zero"},
    {0x80020013, "buffer too small"},
    {0x80028016, "buffer too small"},
    {0x80028017, "field not found"},
    {0x80028018, "old format or invalid type library"},
    {0x80028019, "unsupported type library format"},
    {0x8002801C, "cannot access the type library registration"},
    {0x8002801D, "type library not registered"},
    {0x80028027, "undefined type"},
    {0x80028028, "qualified name not allowed"},
    {0x80028029, "invalid state"},
    {0x8002802A, "wrong type kind"},
    {0x8002802B, "element not found"},
    {0x8002802C, "ambiguous name"},
    {0x8002802D, "name conflict"},
    {0x8002802E, "unknown locale"},
    {0x8002802F, "function not found in the library"},
    {0x800288BD, "bad module kind"},
    {0x800288C5, "type library too big"},
    {0x800288C6, "duplicate identifier"},
    {0x800288CF, "invalid identifier"},
    {0x80028CA0, "type mismatch in the type library"},
    {0x80028CA1, "out of bounds"},
    {0x80028CA2, "input or output error"},
    {0x80028CA3, "cannot create a temporary file"},
    {0x80029C4A, "cannot load the type library"},
    {0x80029C83, "inconsistent property functions"},
    {0x80029C84, "circular type dependency"},
    {0x80040110, "class does not support aggregation"},
    {0x80040111, "class not available from this server"},
    {0x80040112, "class not licensed"},
    {0x80040154, "class not registered"},
    {0x800401E4, "invalid syntax"},
    {0x800401F0, "COM not initialised"},
    {0x800401F3, "invalid class string"},
    {0x800401F9, "error in the server library"},
    {0x80040200, "type library registration failed"},
    {0x80040201, "class registration failed"},
    {0x80070002, "file not found"},
    {0x80070003, "path not found"},
    {0x80070005, "access denied"},
    {0x80070006, "invalid handle"},
    {0x8007000E, "out of memory"},
    {0x80070020, "file in use by another process"},
    {0x80070057, "invalid argument"},
    {0x8007007E, "module not found"},
    {0x8007007F, "procedure not found"},
    {0x800700C1, "not a valid program for this system"},
    {0x800703E6, "invalid access to memory location"},
};

// A Win32 error wrapped in an HRESULT has this upper half and keeps the error number in its lower
// 16 bits.
constexpr std::uint32_t kSystemFacility = 0x80070000;

}  // namespace

std::string DescribeStatus(std::int32_t status) {
  const auto value = static_cast<std::uint32_t>(status);
  // The search is linear and the first match wins, so a second entry for the same status would
  // never be used.
  for (const auto& entry : kStatuses) {
    if (entry.status == value) return HexStatus(status) + " (" + entry.meaning + ")";
  }
  // Reached only without a table entry: 0x80070005 has already returned "access denied", while
  // 0x80070015 has the matching upper half and a lower half of 0x15, giving "system error 21".
  if ((value & 0xFFFF0000) == kSystemFacility) {
    return HexStatus(status) + " (system error " + std::to_string(value & 0xFFFF) + ")";
  }
  // Success codes end here as well, since the table lists only failures.
  return HexStatus(status) + " (no description)";
}

bool IsNotRegistered(std::int32_t status) {
  const auto value = static_cast<std::uint32_t>(status);
  // Two codes count: the class itself is not registered, or its programmatic identifier could not
  // be resolved to a class, which COM reports as an invalid class string.
  return value == 0x80040154 || value == 0x800401F3;
}

std::string NotRegisteredHint() {
  // Pointer size gives the bitness this host was built for: 8 bytes make 64, 4 bytes make 32.
  const std::string bits = std::to_string(sizeof(void*) * 8);
  return "register it with 'dmxhost register FILE' (a " + bits + "-bit host sees only " + bits +
         "-bit registrations)";
}

}  // namespace dmx::host
