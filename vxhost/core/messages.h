// The message kinds the extension registers (swappers, describers, names)
// and the broadcasts of the message entries. Private to the core.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/host.h"
#include "toolbox/cfstring.h"

namespace vxhost {

class HostState;

class MessageSystem {
 public:
  explicit MessageSystem(HostState& host) : host_(host) {}

  // The kind's id, given on first request.
  uint16_t idFor(int16_t kind, int16_t extensionId);
  // The id the loaded extension was given for the kind, if it asked; gives none.
  std::optional<uint16_t> idOf(int16_t kind) const;
  // Each answers 0, or paramErr for an id the host never gave (after a report).
  int32_t registerSwapper(uint16_t id, VXMessageSwapProc proc);
  int32_t registerDescriber(uint16_t id, VXMessageDescribeProc proc);
  int32_t registerName(uint16_t id, CFStringRef name);
  std::string nameOfKind(int16_t kind) const;  // "" when none registered
  VXMessageSwapProc swapperOfKind(int16_t kind) const;
  bool kindRegistered(int16_t kind) const;
  // What this extension registered, by message id.
  std::vector<MessageKindInfo> registrations() const;
  // The description of a block by the kind's describer; "" when it has none.
  std::string describe(int16_t kind, const void* block, int32_t size);

  // The entries' broadcasts: deliver to the channel's instance.
  void broadcastValue(uint16_t id, int32_t channel, int16_t value);
  void broadcastData(int16_t id, int32_t channel, const void* data);
  // Forgets every id and registration (the bundle is unloaded).
  void clear();

 private:
  struct Registration {
    int16_t kind = 0;
    int16_t extensionId = 0;
    std::string name;
    VXMessageSwapProc swapper = nullptr;
    VXMessageDescribeProc describer = nullptr;
  };
  // The registration of an id the host gave; nullptr after a report for the entry.
  Registration* given(uint16_t id, const char* entry);
  // Whether the channel has an instance to deliver to; traces it when not.
  bool hasRecipient(uint16_t id, int32_t channel) const;
  HostState& host_;
  std::map<std::pair<int16_t, int16_t>, uint16_t> ids_;
  std::map<uint16_t, Registration> byId_;
  uint16_t nextId_ = 256;
};

}  // namespace vxhost
