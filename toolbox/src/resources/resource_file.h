// One parsed resource file: what TBOpenResourceFile reads into memory.
#ifndef TOOLBOX_SRC_RESOURCES_RESOURCE_FILE_H
#define TOOLBOX_SRC_RESOURCES_RESOURCE_FILE_H

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "resources/dialog_description.h"
#include "toolbox/types.h"

namespace toolbox_res {

constexpr ResType kStringListType = FOUR_CHAR_CODE('S', 'T', 'R', '#');

struct Resource {
  ResType type = 0;
  SInt16 id = 0;
  std::string name;  // MacRoman
  int line = 0;      // of the `resource` line, for messages
  // STR#: entry i (1-based) at strings[i - 1], MacRoman bytes; entries left
  // out of the file are empty.
  std::vector<std::string> strings;
  // Any other type: the body lines as written (UTF-8), joined with '\n'.
  std::string text;
  // DLOG: the description read from those lines.
  std::shared_ptr<const DialogDescription> dialog;
};

struct ResourceFile {
  std::string path;
  std::map<std::pair<ResType, SInt16>, Resource> resources;

  const Resource* Find(ResType type, SInt16 id) const {
    auto found = resources.find({type, id});
    return found == resources.end() ? nullptr : &found->second;
  }
};

enum class ParseStatus { kOk, kNotFound, kCannotOpen, kCannotRead, kBadFormat };

// Reads and parses `path`. On failure `error` names the file, the line and
// what is wrong.
ParseStatus ParseResourceFile(const std::string& path, ResourceFile& out, std::string& error);

// Parses text already in memory; `path` only names it in messages.
ParseStatus ParseResourceText(const std::string& path, const std::string& text, ResourceFile& out, std::string& error);

// The dialog description `id` searched from the current file towards the
// older ones; NULL when there is none. Sets ResError as a read does.
std::shared_ptr<const DialogDescription> FindDialogDescription(SInt16 id);
// For calls of other managers that fail as a resource read would.
void SetResError(OSErr error);

}  // namespace toolbox_res

#endif
