// The per-user folders of the freedesktop base directory convention.
#pragma once

#include <string>

namespace dmx::key_file {

// ${XDG_CONFIG_HOME:-~/.config}/dmx-output-plugins
std::string SettingsFolder();
// ${XDG_DATA_HOME:-~/.local/share}/dmx-output-plugins
std::string DataFolder();

// Creates the folder and its parents (mode 0700 for new ones); raises RuntimeError on failure.
void MakeFolders(const std::string& path);

}  // namespace dmx::key_file
