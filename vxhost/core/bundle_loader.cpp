// Loading a bundle, step by step with an error of its own for each (the
// folder, the code, its resources, Main1, the interface version, the
// extension's availability and registration), and unloading it.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>

#include "core/host_state.h"
#include "toolbox/resources.h"
#include "ui/dialogs/dialog_host.h"

namespace vxhost {

namespace fs = std::filesystem;

namespace {

// Bundles loaded by live hosts, by the real path of their code: an
// extension has one static state, so one host at a time may drive it.
std::set<std::string>& LoadedBundles() {
  // Built on first use and shared by all hosts in the process; load() adds a path and unload()
  // removes it.
  static std::set<std::string> loaded;
  return loaded;
}

int16_t NextExtensionId() {
  // Numbers start at 100 and are not given out again, even when the load that took one fails
  // later.
  static int16_t next = 100;
  return next++;
}

std::string Hex32(int64_t v) {
  char text[16];
  // The cast keeps the low 32 bits, so -1 prints as 0xFFFFFFFF; ten characters and the final null
  // fit in the buffer.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
  return text;
}
}  // namespace

// ---- Loading ----------------------------------------------------------------------

void HostState::load(const std::string& path) {
  if (main1) throw BundleError(path + ": this host has loaded " + bundlePath + " already; use another host");
  const fs::path folder = fs::path(path).lexically_normal();
  // A path with a trailing slash has an empty file name, so its parent is the bundle folder
  // itself.
  const fs::path named = folder.filename().empty() ? folder.parent_path() : folder;
  // With an error code these file system calls do not throw; a path that cannot be examined counts
  // as missing.
  std::error_code ec;
  if (!fs::exists(named, ec)) throw BundleError(path + ": no such bundle; give the path of a NAME.bundle folder");
  if (!fs::is_directory(named, ec))
    throw BundleError(path + " is not a bundle: it is a file, not a NAME.bundle folder");
  const std::string folderName = named.filename().string();
  const std::string suffix = ".bundle";
  // The test for size also refuses a folder called just .bundle, which would leave an empty name.
  // Filter.bundle gives Filter, and so Contents/Linux/Filter.so.
  if (folderName.size() <= suffix.size() ||
      folderName.compare(folderName.size() - suffix.size(), suffix.size(), suffix))
    throw BundleError(path + " is not a bundle: its name must end in .bundle");
  const std::string name = folderName.substr(0, folderName.size() - suffix.size());
  const fs::path code = named / "Contents" / "Linux" / (name + ".so");
  const fs::path resources = named / "Contents" / "Resources" / (name + ".rsrc");
  if (!fs::is_regular_file(code, ec))
    throw BundleError(path + " is not a bundle: Contents/Linux/" + name + ".so is missing");
  if (!fs::is_regular_file(resources, ec))
    throw BundleError(path + " is not a bundle: Contents/Resources/" + name + ".rsrc is missing");
  // Symbolic links are resolved, so two paths to the same code count as one bundle.
  const std::string realCode = fs::canonical(code, ec).string();
  if (LoadedBundles().count(realCode))
    throw BundleError(path +
                      ": another host in this process has this bundle loaded; an extension has one "
                      "static state, so only one host may drive it at a time");

  // Each step undoes the ones before it when a later one fails.
  struct Unwind {
    HostState& host;
    bool armed = true;
    // Runs on any throw below until the load is complete. The checks above throw before this guard
    // exists, when there is nothing to undo.
    ~Unwind() {
      if (armed) host.unload();
    }
  } unwind{*this};

  // RTLD_NOW resolves the functions the code needs at once, so a missing one is reported here and
  // not in the middle of a later call. RTLD_LOCAL keeps its symbols out of those offered to
  // libraries loaded later.
  library = dlopen(code.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    throw BundleError(path + ": the code Contents/Linux/" + name + ".so cannot be loaded: " + (why ? why : "?"));
  }
  LoadedBundles().insert(realCode);
  bundlePath = path;
  loadedCodePath = realCode;
  void* entry = dlsym(library, VX_MAIN_ENTRY_NAME);
  if (!entry)
    throw BundleError(path + ": the code Contents/Linux/" + name +
                      ".so has no " VX_MAIN_ENTRY_NAME " entry point; it is not an extension");
  const int16_t before = CurResFile();
  resourceFile = TBOpenResourceFile(resources.c_str());
  if (resourceFile < 1) throw BundleError(path + ": the resources cannot be read: " + TBResourceErrorText());
  // Puts back the resource file that was current before the bundle's own was opened.
  UseResFile(before);
  main1 = reinterpret_cast<Main1Proc>(entry);
  extensionName = name;

  extensionId = NextExtensionId();
  SetExtensionIdParams id{extensionId};
  call(kSelSetExtensionId, &id);
  // Version and availability are settled before the hook and the registration, so an extension
  // that does not fit is refused before it registers its messages.
  const int32_t version = call(kSelGetInterfaceVersion, nullptr);
  if (version != kInterfaceVersion)
    throw BundleError(path + ": the extension speaks interface version " + std::to_string(version) + " (" +
                      Hex32(version) + "); this host speaks " + std::to_string(kInterfaceVersion) + " (" +
                      Hex32(kInterfaceVersion) + ")");
  if (call(kSelIsAvailable, nullptr) == 0)
    throw BundleError(path + ": the extension says it is not available (selector 2 answered 0)");
  call(kSelHook3, nullptr);
  call(kSelRegisterMessages, nullptr);

  // The function's own name; the instance is not read for it.
  Str255 functionText{};
  GetFunctionNameParams nameParams{nullptr, functionText};
  call(kSelGetFunctionName, &nameParams);
  functionName = PStrToUtf8(functionText);
  if (functionName.empty()) functionName = extensionName;
  // Must stay the last step: from here on the destructor leaves the bundle loaded.
  unwind.armed = false;
}

// Also undoes a load that stopped halfway, which is why the entry point, the resource file and the
// library are each tested. Dialogs and the resource file are released while the extension's code
// is still mapped, and the fields are reset so that load() can be called again.
void HostState::unload() {
  if (main1) {
    for (auto& [channel, f] : functions) {
      // An instance that memory no longer owns is not followed, as its handle may be gone.
      if (memory.owns(f.instance)) {
        const auto* instance = reinterpret_cast<const ChannelInstance*>(*f.instance);
        // The settings handle is stored inside the instance, so it must be read and disposed of
        // first.
        if (instance->settingsHandle && memory.owns(instance->settingsHandle))
          memory.disposeHandle(instance->settingsHandle, "host");
        memory.disposeHandle(f.instance, "host");
      }
    }
  }
  functions.clear();
  dialogHost->releaseAll();
  if (resourceFile >= 1) CloseResFile(resourceFile);
  resourceFile = -1;
  if (library) {
    dlclose(library);
    // Needs loadedCodePath, which is cleared only further down. It runs only with a library open,
    // so a failed load cannot remove the entry of another host.
    LoadedBundles().erase(loadedCodePath);
  }
  library = nullptr;
  main1 = nullptr;
  messages.clear();
  memory.releaseAll();
  extensionId = 0;
  bundlePath.clear();
  extensionName.clear();
  functionName.clear();
  loadedCodePath.clear();
}

}  // namespace vxhost
