// The message system: one identifier per (kind, extension), the names,
// byte-order and description procedures registered for them, and the
// broadcasts, which the host delivers to the named channel's instance before
// the broadcast returns.
#include <cstring>

#include "core/host_state.h"
#include "toolbox/cfstring.h"

namespace vxhost {

// The first pair asked for gets 256, the next new one 257, and a repeated request gets its old id
// back. Both maps are filled here together: ids_ finds an id by its pair, byId_ finds the
// registration by its id.
uint16_t MessageSystem::idFor(int16_t kind, int16_t extensionId) {
  auto key = std::make_pair(kind, extensionId);
  auto it = ids_.find(key);
  if (it != ids_.end()) return it->second;
  const uint16_t id = nextId_++;
  ids_.emplace(key, id);
  Registration r;
  r.kind = kind;
  r.extensionId = extensionId;
  byId_.emplace(id, r);
  return id;
}

// Numbering restarts as well, so an id kept from before the call may afterwards be unknown or
// stand for a different kind.
void MessageSystem::clear() {
  ids_.clear();
  byId_.clear();
  nextId_ = 256;
}

MessageSystem::Registration* MessageSystem::given(uint16_t id, const char* entry) {
  auto it = byId_.find(id);
  if (it != byId_.end()) return &it->second;
  host_.report(entry, "message id " + std::to_string(id) + " was never given by the host");
  return nullptr;
}

// A null procedure is accepted and takes back an earlier one; a second registration replaces the
// first.
int32_t MessageSystem::registerSwapper(uint16_t id, VXMessageSwapProc proc) {
  Registration* r = given(id, "HostRegisterMessageSwapper");
  if (!r) return paramErr;
  r->swapper = proc;
  return noErr;
}

int32_t MessageSystem::registerDescriber(uint16_t id, VXMessageDescribeProc proc) {
  Registration* r = given(id, "HostRegisterMessageDescriber");
  if (!r) return paramErr;
  r->describer = proc;
  return noErr;
}

int32_t MessageSystem::registerName(uint16_t id, CFStringRef name) {
  Registration* r = given(id, "HostRegisterMessageName");
  if (!r) return paramErr;
  if (!name) {
    host_.report("HostRegisterMessageName", "the name of message id " + std::to_string(id) + " is null");
    return paramErr;
  }
  char text[256];
  // The limit counts UTF-8 bytes, not characters: 127 two-byte characters make 254 bytes and fit,
  // 128 make 256 and are refused. A refused name leaves the earlier one in place.
  if (!CFStringGetCString(name, text, sizeof text, kCFStringEncodingUTF8)) {
    host_.report("HostRegisterMessageName",
                 "the name of message id " + std::to_string(id) + " is longer than 255 bytes");
    return paramErr;
  }
  r->name = text;
  return noErr;
}

namespace {
// Registration is private to MessageSystem, so this free function cannot name it and takes the
// type from the map instead. idFor makes one registration per pair, so the first match is the only
// one.
template <typename Map>
const typename Map::mapped_type* RegistrationOfKind(const Map& byId, int16_t kind, int16_t extensionId) {
  for (const auto& [id, r] : byId)
    if (r.kind == kind && r.extensionId == extensionId) return &r;
  return nullptr;
}
}  // namespace

std::string MessageSystem::nameOfKind(int16_t kind) const {
  const auto* r = RegistrationOfKind(byId_, kind, host_.extensionId);
  return r ? r->name : std::string();
}

// Looks in ids_ without adding to it, so asking does not use up a number as idFor would.
std::optional<uint16_t> MessageSystem::idOf(int16_t kind) const {
  auto it = ids_.find(std::make_pair(kind, host_.extensionId));
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

VXMessageSwapProc MessageSystem::swapperOfKind(int16_t kind) const {
  const auto* r = RegistrationOfKind(byId_, kind, host_.extensionId);
  return r ? r->swapper : nullptr;
}

std::vector<MessageKindInfo> MessageSystem::registrations() const {
  std::vector<MessageKindInfo> out;
  // The map is ordered by id, so the kinds come out in the order in which their ids were first
  // requested.
  for (const auto& [id, r] : byId_)
    if (r.extensionId == host_.extensionId)
      out.push_back({id, r.kind, r.name, r.swapper != nullptr, r.describer != nullptr});
  return out;
}

// Having an id is not enough, because idFor creates an empty registration. An empty name does not
// count either; a kind needs a real name, a swapper or a describer.
bool MessageSystem::kindRegistered(int16_t kind) const {
  const auto* r = RegistrationOfKind(byId_, kind, host_.extensionId);
  return r && (!r->name.empty() || r->swapper || r->describer);
}

std::string MessageSystem::describe(int16_t kind, const void* block, int32_t size) {
  const auto* r = RegistrationOfKind(byId_, kind, host_.extensionId);
  if (!r || !r->describer) return std::string();
  // A maximum length of 0 means no limit. The string is owned here and released once Utf8Of has
  // taken its text.
  CFMutableStringRef text = CFStringCreateMutable(kCFAllocatorDefault, 0);
  const VXMessageDescribeProc describer = r->describer;
  const SInt32 result = host_.callProcedure("describer", [&] { return describer(0, block, size, 0, text); });
  std::string out = Utf8Of(text);
  CFRelease(text);
  // Whatever the describer wrote is kept when it fails, and its result is added behind it.
  if (result != 0) out += " (describer answered " + std::to_string(result) + ")";
  return out;
}

// The range is checked on the full 32 bits before the channel is narrowed; otherwise 65537 would
// become channel 1. A missing recipient is traced and not reported as an error.
bool MessageSystem::hasRecipient(uint16_t id, int32_t channel) const {
  if (channel >= 1 && channel <= host_.store.channelCount() && host_.function(static_cast<int16_t>(channel)))
    return true;
  host_.trace("message id " + std::to_string(id) + " for channel " + std::to_string(channel) +
              ": no instance to deliver it to");
  return false;
}

void MessageSystem::broadcastValue(uint16_t id, int32_t channel, int16_t value) {
  const Registration* r = given(id, "HostBroadcastMessageValue");
  if (!r || !hasRecipient(id, channel)) return;
  // The delivery carries the kind in place of the id, and no block: a null address with size 0.
  host_.deliver(static_cast<int16_t>(channel), static_cast<uint16_t>(r->kind), 0, value, nullptr, 0, true);
}

void MessageSystem::broadcastData(int16_t id, int32_t channel, const void* data) {
  // The id arrives signed here, so one above 32767 comes in negative; the cast restores it, -32768
  // becoming 32768.
  const uint16_t key = static_cast<uint16_t>(id);
  const Registration* r = given(key, "HostBroadcastMessageData");
  if (!r) return;
  // The host knows the block of one kind only: a conversion comes as the
  // 122-byte in-memory record, which is laid out differently from the
  // message block, so it is rebuilt as one and delivered as format 22.
  if (r->kind != kChangeConversionMessage) {
    host_.report("HostBroadcastMessageData", "message id " + std::to_string(key) + " is of kind " +
                                                 std::to_string(r->kind) +
                                                 ", whose block size this host does not know; not delivered");
    return;
  }
  if (!data) {
    host_.report("HostBroadcastMessageData", "the data of message id " + std::to_string(key) + " is null");
    return;
  }
  // Asked before the copy, so data is not read when nobody would receive it.
  if (!hasRecipient(key, channel)) return;
  UnitConversion conversion;
  // Copying bytes puts no demand on the alignment of data, but it must point at a whole record.
  // The block rebuilt from it lives on this stack, so a receiver must not keep its address after
  // the broadcast.
  std::memcpy(&conversion, data, sizeof conversion);
  const VXSetUnitConvertPtr3 block = ToMessageBlock(conversion);
  host_.deliver(static_cast<int16_t>(channel), kChangeConversionMessage, kPayloadMessageBlock,
                static_cast<int16_t>(sizeof block), &block, static_cast<int32_t>(sizeof block), true);
}

}  // namespace vxhost
