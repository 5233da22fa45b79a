#include "platform/posix/dl_library_loader.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>

#include "base/runtime_error.h"

namespace dmx::posix {
namespace {

class DlLibrary final : public platform::OutsideLibrary {
 public:
  DlLibrary(void* handle, std::string name, std::function<void(const std::string&)> trace)
      : handle_(handle), name_(std::move(name)), trace_(std::move(trace)) {}
  // Addresses got from Bind must not be used after this, as the library may be unmapped.
  ~DlLibrary() override { dlclose(handle_); }
  // A copy would close the same handle twice.
  DlLibrary(const DlLibrary&) = delete;
  DlLibrary& operator=(const DlLibrary&) = delete;

  const std::string& FileName() const override { return name_; }

  void* TryBind(const std::string& function) override {
    dlerror();
    return dlsym(handle_, function.c_str());
  }

  void* Bind(const std::string& function) override {
    dlerror();
    void* address = dlsym(handle_, function.c_str());
    if (address == nullptr) {
      if (trace_) trace_("dlsym " + function + " in " + name_ + ": " + Reason());
      throw base::DllEntryPointError(function, name_);
    }
    return address;
  }

 private:
  // dlerror() also clears the message it returns, so a second call for the same failure would find
  // none.
  static std::string Reason() {
    const char* reason = dlerror();
    return reason != nullptr ? reason : "not found";
  }

  void* handle_;
  std::string name_;
  std::function<void(const std::string&)> trace_;
};

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// Where the dynamic linker found a library, as an absolute path when it can tell.
std::string LoadedPath(void* handle) {
  // The result is copied into a string because the link map may vanish once the handle is closed.
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
    return {};
  }
  return map->l_name;
}

}  // namespace

std::string LibraryFileName(const std::string& baseName) {
  return "lib" + baseName + ".so";
}

std::unique_ptr<platform::OutsideLibrary> DlLibraryLoader::Taken(void* handle,
                                                                 const std::string& name,
                                                                 const std::string& folder) {
  if (trace_) trace_("library " + name + " taken from " + folder);
  return std::make_unique<DlLibrary>(handle, name, trace_);
}

std::unique_ptr<platform::OutsideLibrary> DlLibraryLoader::TryLoad(const std::string& baseName,
                                                                   platform::LibrarySearch search) {
  const std::string name = LibraryFileName(baseName);
  std::string reasons;
  if (!pluginFolder_.empty()) {
    const std::string path = pluginFolder_ + "/" + name;
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      return Taken(handle, name, pluginFolder_);
    }
    const char* reason = dlerror();
    reasons = path + ": " + (reason != nullptr ? reason : "not loadable");
    if (access(path.c_str(), F_OK) == 0) {
      // The plug-in's own copy exists but cannot be loaded: do not go looking for another.
      if (trace_) trace_("dlopen " + reasons);
      throw base::DllLoadError();
    }
  }
  if (search == platform::LibrarySearch::kPluginFolderOnly) {
    if (trace_) trace_("dlopen " + reasons);
    return nullptr;
  }
  if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    // A relative search path entry could have found it in the current directory.
    std::string found = LoadedPath(handle);
    std::string cwd = CurrentDirectory();
    bool fromCurrentDirectory = found.empty() || found.front() != '/' ||
                                (!cwd.empty() && found.starts_with(cwd + "/") &&
                                 found.find('/', cwd.size() + 1) == std::string::npos);
    if (!fromCurrentDirectory) return Taken(handle, name, found.substr(0, found.rfind('/')));
    dlclose(handle);
    reasons += "; " + name + ": found only in the current directory (" + found + ")";
  } else {
    const char* reason = dlerror();
    reasons += "; " + name + ": " + (reason != nullptr ? reason : "not found");
  }
  if (trace_) trace_("dlopen " + reasons);
  return nullptr;
}

}  // namespace dmx::posix
