/*
 * Turns GLib's parsing errors into UsageError exceptions, for single numbers and for whole command
 * lines.
 */
#include "tools/common/command_line.h"

namespace dmx::mon {

// Accepts decimal digits from low to high, both included; a sign, trailing text or a value out of
// range throws, with the name in front of the message.
guint64 Number(const char* text, const char* name, guint64 low, guint64 high) {
  guint64 value = 0;
  GError* error = nullptr;
  if (!g_ascii_string_to_unsigned(text, 10, low, high, &value, &error)) {
    std::string message = std::string(name) + ": " + error->message;
    g_error_free(error);
    throw UsageError(message);
  }
  return value;
}

void ParseOptions(const std::string& program, const char* operands, const char* summary,
                  const char* description, GOptionEntry* entries, int& argc, char**& argv) {
  GOptionContext* context = g_option_context_new(operands);
  g_option_context_set_summary(context, summary);
  g_option_context_set_description(context, description);
  g_option_context_add_main_entries(context, entries, nullptr);
  g_set_prgname(program.c_str());
  GError* error = nullptr;
  // Recognised options are removed from argc and argv, which leaves the operands to the caller.
  const bool parsed = g_option_context_parse(context, &argc, &argv, &error);
  g_option_context_free(context);
  if (!parsed) {
    // The text is copied before the error that owns it is freed.
    std::string message = error->message;
    g_error_free(error);
    throw UsageError(message);
  }
}

}  // namespace dmx::mon
