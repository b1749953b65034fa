// Entries of the message system: the host's identifiers for the
// extension's message kinds, their registration and the broadcasts that
// deliver messages to a channel's instance.
#include "core/services/entry_call.h"

namespace vxhost {

namespace entries {

SInt32 HostRegisterMessageSwapper(const EntryCall& call, UInt16 messageId, VXMessageSwapProc proc) {
  return call.host.messages.registerSwapper(messageId, proc);
}

void HostBroadcastMessageValue(const EntryCall& call, UInt16 messageId, SInt32 channel, SInt16 value) {
  call.host.messages.broadcastValue(messageId, channel, value);
}

void HostBroadcastMessageData(const EntryCall& call, SInt16 messageId, SInt32 channel, const void* data) {
  call.host.messages.broadcastData(messageId, channel, data);
}

SInt16 HostGetMessageId(const EntryCall& call, SInt16 kind, SInt16 extensionId) {
  call.checkExtensionId(extensionId);
  return static_cast<SInt16>(call.host.messages.idFor(kind, extensionId));
}

SInt32 HostRegisterMessageDescriber(const EntryCall& call, UInt16 messageId, VXMessageDescribeProc proc) {
  return call.host.messages.registerDescriber(messageId, proc);
}

SInt32 HostRegisterMessageName(const EntryCall& call, UInt16 messageId, CFStringRef name) {
  return call.host.messages.registerName(messageId, name);
}

}  // namespace entries
}  // namespace vxhost
