#include "tools/common/program_arguments.h"

namespace dmx::tools {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace dmx::tools
