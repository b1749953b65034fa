// Entries of the channels: their information, titles and display ranges,
// and which computed function each uses.
#include <cstring>

#include "core/services/entry_call.h"

namespace vxhost {

namespace {
// The identifier of the extension's one computed function; 0 is "none".
constexpr SInt16 kFunctionId = 1;
// Differs from the 0 that HostGetChannelFunction answers for a channel without a function.
constexpr SInt16 kNoSuchFunction = -1;
}  // namespace

namespace entries {

void HostGetChannelInfo(const EntryCall& call, SInt16 channel, ChannelInfoRecord* info) {
  if (!call.given(info, "the info record")) return;
  // Cleared before the channel is checked, so a refused channel leaves a record of zeros and an
  // empty title, not the caller's old content.
  std::memset(info, 0, sizeof *info);
  Store& store = call.host.store;
  if (!store.validChannel(channel)) {
    call.report("channel " + std::to_string(channel) + " does not exist");
    return;
  }
  const ChannelUnits units = store.sourceUnits(channel, 1);
  info->channel = channel;
  Utf8ToPStr(store.channelTitle(channel), info->title, sizeof info->title);
  // The length is the destination's, so units.unitName must be at least that large.
  std::memcpy(info->unitName, units.unitName, sizeof info->unitName);
  info->rangeHigh = units.rangeHigh;
  info->rangeLow = units.rangeLow;
  info->decimalPlaces = units.decimalPlaces;
}

SInt16 HostGetChannelFunction(const EntryCall& call, SInt16 channel) {
  return call.host.function(channel) ? kFunctionId : 0;
}

SInt16 HostFindFunctionByName(const EntryCall& call, ConstStr255Param name) {
  if (!call.given(name, "the name")) return kNoSuchFunction;
  const std::string text = PStrToUtf8(name);
  // Either name will do, but the comparison is exact, case included.
  return (text == call.host.extensionName || text == call.host.functionName) ? kFunctionId : kNoSuchFunction;
}

// Needs room for two doubles, upper first. The function's own range wins over displayRanges, and a
// channel found in neither gets plus and minus kFullScale without a report.
void HostGetChannelRange(const EntryCall& call, SInt16 channel, double* range) {
  if (!call.given(range, "the range")) return;
  HostState& host = call.host;
  if (const ChannelFunction* f = host.function(channel)) {
    range[0] = f->rangeUpper;
    range[1] = f->rangeLower;
    return;
  }
  auto it = host.displayRanges.find(channel);
  range[0] = it == host.displayRanges.end() ? kFullScale : it->second.first;
  range[1] = it == host.displayRanges.end() ? -kFullScale : it->second.second;
}

void HostSetChannelRange(const EntryCall& call, SInt16 channelFromZero, double upper, double lower) {
  HostState& host = call.host;
  // This entry counts channels from 0 while HostGetChannelRange counts from 1: what is set for 2
  // here is read back as channel 3.
  const SInt16 channel = static_cast<SInt16>(channelFromZero + 1);
  if (!host.store.validChannel(channel)) {
    call.report("channel " + std::to_string(channelFromZero) + " (counted from 0) does not exist");
    return;
  }
  // An existing displayRanges entry is left as it was when the channel has a function.
  if (ChannelFunction* f = host.function(channel)) {
    f->rangeUpper = upper;
    f->rangeLower = lower;
    f->rangeSet = true;
  } else {
    host.displayRanges[channel] = {upper, lower};
  }
}

void HostGetChannelTitle(const EntryCall& call, SInt16 channel, unsigned char* title) {
  if (!call.given(title, "the title buffer")) return;
  // Emptied first, so an unknown channel yields an empty title without a report. The buffer must
  // hold 256 bytes: the length and up to 255 of text.
  title[0] = 0;
  if (call.host.store.validChannel(channel)) Utf8ToPStr(call.host.store.channelTitle(channel), title, 256);
}

}  // namespace entries
}  // namespace vxhost
