/*
 * Owns the scale controls and icon sets behind the dialogs. Scales live in a map from reference to
 * control, so a reference is looked up before use and an unknown one answers nullptr. Icon sets
 * are parsed on first request and kept; their resource file is opened once and closed in the
 * destructor.
 */
#include "src/dialogs/dialog_host.h"

#include "src/host_state.h"
#include "toolbox/resources.h"

namespace vxhost {

namespace {
constexpr ResType kIconSetType = FOUR_CHAR_CODE('I', 'C', 'S', 'T');
}

DialogHost::~DialogHost() {
  releaseAll();
  if (resourceFile_ >= 1) CloseResFile(resourceFile_);
}

VXScaleRef DialogHost::addScale(std::unique_ptr<ScaleControl> scale) {
  // Read before the move below, which leaves scale empty.
  VXScaleRef ref = reinterpret_cast<VXScaleRef>(scale.get());
  scales_[ref] = std::move(scale);
  return ref;
}

ScaleControl* DialogHost::scale(VXScaleRef ref) const {
  auto it = scales_.find(ref);
  return it == scales_.end() ? nullptr : it->second.get();
}

bool DialogHost::disposeScale(VXScaleRef ref) { return scales_.erase(ref) != 0; }

const IconSet* DialogHost::iconSet(int16_t id) {
  auto known = iconSets_.find(id);
  if (known != iconSets_.end()) return known->second.get();
  const std::string path = host_.options.hostResources;
  if (!resourceFileTried_) {
    resourceFileTried_ = true;
    // The current resource file is put back after the open and after each lookup, so the caller's
    // own resource calls keep finding their file.
    const int16_t before = CurResFile();
    resourceFile_ = TBOpenResourceFile(path.c_str());
    if (resourceFile_ < 1) host_.diagnostic(std::string("vxhost: ") + TBResourceErrorText());
    UseResFile(before);
  }
  // The null entry is made before anything can fail, so a missing or broken set is remembered and
  // later requests return early without repeating the diagnostic.
  std::unique_ptr<IconSet>& set = iconSets_[id];
  if (resourceFile_ < 1) return nullptr;
  const int16_t before = CurResFile();
  UseResFile(resourceFile_);
  const char* body = TBGetResourceText(kIconSetType, id);
  UseResFile(before);
  const std::string where = path + ": resource ICST " + std::to_string(id);
  if (!body) {
    host_.diagnostic("vxhost: " + path + " has no icon set ICST " + std::to_string(id));
    return nullptr;
  }
  try {
    set = std::make_unique<IconSet>(ParseIconSet(body, where));
  } catch (const HostError& e) {
    host_.diagnostic(std::string("vxhost: ") + e.what());
  }
  return set.get();
}

void DialogHost::checkAfterCall(const std::string& after) {
  if (!scales_.empty())
    host_.report("HostNewScale", std::to_string(scales_.size()) + (scales_.size() == 1 ? " scale was" : " scales were") +
                                     " never disposed" + after + "; the host disposed of them");
  releaseAll();
}

void DialogHost::releaseAll() { scales_.clear(); }

}  // namespace vxhost
