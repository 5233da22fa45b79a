#include "tools/common/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace dmx::tools {
namespace {

constexpr int kHelp = 1000;  // the value getopt_long returns for --help, beyond every letter

std::string HelpText(const std::string& program, const char* operands, const char* summary,
                     const char* description, std::span<const Option> options) {
  std::vector<std::pair<std::string, std::string>> rows = {{"-h, --help", "Show this help"}};
  for (const Option& option : options) {
    std::string left = option.letter != 0 ? std::string("-") + option.letter + ", " : "    ";
    rows.emplace_back(left + "--" + option.name + "=" + option.value, option.help);
  }
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.first.size());
  std::string text = "Usage:\n  " + program + " [OPTION...]";
  if (*operands != '\0') text += std::string(" ") + operands;
  text += "\n\n" + std::string(summary) + "\n\nOptions:\n";
  for (const auto& [left, help] : rows) {
    text += "  " + left + std::string(width - left.size() + 2, ' ') + help + "\n";
  }
  return text + "\n" + description + "\n";
}

}  // namespace

const std::string* ParsedOptions::Last(const std::string& name) const {
  auto found = values.find(name);
  return found == values.end() || found->second.empty() ? nullptr : &found->second.back();
}

std::vector<std::string> ParsedOptions::All(const std::string& name) const {
  auto found = values.find(name);
  return found == values.end() ? std::vector<std::string>() : found->second;
}

std::uint64_t Number(const std::string& text, const char* name, std::uint64_t low,
                     std::uint64_t high) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error == std::errc::invalid_argument || stop != end) {
    throw UsageError(std::string(name) + ": '" + text + "' is not a whole number");
  }
  if (error == std::errc::result_out_of_range || value < low || value > high) {
    throw UsageError(std::string(name) + ": " + text + " is out of range " + std::to_string(low) +
                     " to " + std::to_string(high));
  }
  return value;
}

ParsedOptions ParseOptions(const std::string& program, const char* operands, const char* summary,
                           const char* description, std::span<const Option> options,
                           const std::vector<std::string>& arguments) {
  // The system's getopt_long, with every option taking a value; a leading ':' tells a missing
  // value from an unknown option.
  std::string letters = ":h";
  std::vector<option> table = {{"help", no_argument, nullptr, kHelp}};
  table.reserve(options.size() + 2);
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].letter != 0) letters += std::string(1, options[i].letter) + ":";
    table.push_back({options[i].name, required_argument, nullptr, static_cast<int>(kHelp + 1 + i)});
  }
  table.push_back({nullptr, 0, nullptr, 0});

  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  argv.reserve(copies.size() + 1);
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  ParsedOptions parsed;
  opterr = 0;
  optind = 0;  // from the start, on both systems' getopt
  for (;;) {
    const int found = getopt_long(argc, argv.data(), letters.c_str(), table.data(), nullptr);
    if (found == -1) break;
    if (found == 'h' || found == kHelp) {
      std::fputs(HelpText(program, operands, summary, description, options).c_str(), stdout);
      parsed.helpShown = true;
      return parsed;
    }
    // What was wrong: a letter getopt names, or the argument it stopped at.
    const std::string given =
        optopt > 0 && optopt < kHelp   ? std::string("-") + static_cast<char>(optopt)
        : optind > 0 && optind <= argc ? argv[static_cast<std::size_t>(optind - 1)]
                                       : "";
    if (found == ':') throw UsageError("missing value for " + given);
    if (found == '?') throw UsageError("unknown option " + given);
    const Option* option = nullptr;
    for (const Option& o : options) {
      if (found == o.letter) option = &o;
    }
    if (found > kHelp) option = &options[static_cast<std::size_t>(found - kHelp - 1)];
    if (option == nullptr) throw UsageError("unknown option " + given);
    parsed.values[option->name].emplace_back(optarg != nullptr ? optarg : "");
  }
  for (int i = optind; i < argc; ++i)
    parsed.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return parsed;
}

}  // namespace dmx::tools
