// The chain of open resource files and the calls that read it. Reference
// number 0 stands for the system file, which is always open, holds nothing
// and ends every search; so a program that has opened nothing still has a
// current file, as on the platform.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "hostcontrol/main_thread.h"
#include "resources/resource_file.h"
#include "toolbox/resources.h"

namespace {

using toolbox_res::ParseStatus;
using toolbox_res::Resource;
using toolbox_res::ResourceFile;

constexpr SInt16 kSystemFile = 0;

struct OpenFile {
  SInt16 refNum;
  ResourceFile contents;
};

struct Chain {
  // Newest first. unique_ptr: texts handed out by TBGetResourceText stay put
  // while other files open and close.
  std::vector<std::unique_ptr<OpenFile>> files;
  SInt16 current = kSystemFile;
  SInt16 lastRefNum = 0;
  OSErr lastError = noErr;
  std::string openError;

  // Index of refNum in files, or files.size() when it is not open.
  size_t IndexOf(SInt16 refNum) const {
    size_t i = 0;
    while (i < files.size() && files[i]->refNum != refNum) ++i;
    return i;
  }

  SInt16 NextRefNum() {
    for (;;) {
      lastRefNum = lastRefNum >= 32767 ? 1 : SInt16(lastRefNum + 1);
      if (IndexOf(lastRefNum) == files.size()) return lastRefNum;
    }
  }

  // From the current file towards the older ones.
  const Resource* Find(ResType type, SInt16 id) const {
    for (size_t i = IndexOf(current); i < files.size(); ++i)
      if (const Resource* r = files[i]->contents.Find(type, id)) return r;
    return nullptr;
  }
};

// Constructed on first use: other libraries' static constructors may open
// resource files before this library's own statics would be ready.
Chain& TheChain() {
  tb::CheckMainThread("Resource Manager");
  static Chain* chain = new Chain;
  return *chain;
}

}  // namespace

namespace toolbox_res {

std::shared_ptr<const DialogDescription> FindDialogDescription(SInt16 id) {
  Chain& chain = TheChain();
  const Resource* r = chain.Find(kDialogType, id);
  chain.lastError = r ? noErr : resNotFound;
  return r ? r->dialog : nullptr;
}

void SetResError(OSErr error) { TheChain().lastError = error; }

}  // namespace toolbox_res

TB_EXTERN_C_BEGIN

TB_API SInt16 TBOpenResourceFile(const char* path) {
  Chain& chain = TheChain();
  try {
    if (chain.files.size() >= 32767) {
      chain.openError = std::string(path) + ": too many resource files are open; close some";
      chain.lastError = tooManyResFilesErr;
      return -1;
    }
    auto file = std::make_unique<OpenFile>();
    std::string error;
    switch (toolbox_res::ParseResourceFile(path, file->contents, error)) {
      case ParseStatus::kOk:
        break;
      case ParseStatus::kNotFound:
        chain.lastError = fnfErr;
        chain.openError = error;
        return -1;
      case ParseStatus::kCannotOpen:
      case ParseStatus::kCannotRead:
        chain.lastError = ioErr;
        chain.openError = error;
        return -1;
      case ParseStatus::kBadFormat:
        chain.lastError = mapReadErr;
        chain.openError = error;
        return -1;
    }
    file->refNum = chain.NextRefNum();
    const SInt16 refNum = file->refNum;
    chain.files.insert(chain.files.begin(), std::move(file));
    chain.current = refNum;
    chain.lastError = noErr;
    chain.openError.clear();
    return refNum;
  } catch (const std::bad_alloc&) {
    chain.lastError = memFullErr;
    chain.openError = "out of memory while reading a resource file";
    return -1;
  }
}

TB_API const char* TBResourceErrorText(void) { return TheChain().openError.c_str(); }

TB_API void CloseResFile(SInt16 refNum) {
  Chain& chain = TheChain();
  if (refNum == kSystemFile) {
    chain.lastError = noErr;  // the system file stays open
    return;
  }
  const size_t i = chain.IndexOf(refNum);
  if (i == chain.files.size()) {
    chain.lastError = resFNotFound;
    return;
  }
  if (chain.current == refNum) chain.current = i + 1 < chain.files.size() ? chain.files[i + 1]->refNum : kSystemFile;
  chain.files.erase(chain.files.begin() + long(i));
  chain.lastError = noErr;
}

TB_API SInt16 CurResFile(void) { return TheChain().current; }

TB_API void UseResFile(SInt16 refNum) {
  Chain& chain = TheChain();
  if (refNum != kSystemFile && chain.IndexOf(refNum) == chain.files.size()) {
    chain.lastError = resFNotFound;
    return;
  }
  chain.current = refNum;
  chain.lastError = noErr;
}

TB_API OSErr ResError(void) { return TheChain().lastError; }

TB_API void GetIndString(Str255 theString, SInt16 strListID, SInt16 index) {
  Chain& chain = TheChain();
  theString[0] = 0;
  const Resource* list = chain.Find(toolbox_res::kStringListType, strListID);
  if (!list) {
    chain.lastError = resNotFound;
    return;
  }
  chain.lastError = noErr;
  if (index < 1 || size_t(index) > list->strings.size()) return;
  const std::string& text = list->strings[size_t(index) - 1];
  theString[0] = UInt8(text.size());  // at most 255, checked when the file was read
  std::memcpy(theString + 1, text.data(), text.size());
}

TB_API const char* TBGetResourceText(ResType type, SInt16 id) {
  Chain& chain = TheChain();
  const Resource* r = type == toolbox_res::kStringListType ? nullptr : chain.Find(type, id);
  chain.lastError = r ? noErr : resNotFound;
  return r ? r->text.c_str() : nullptr;
}

TB_EXTERN_C_END
