// What a host recording live asks beside the calls every host makes: the
// store follows a recording that grows block by block, the ring buffers are
// computed through selector 15, and --trace names every selector called.
#include <string>

#include "core/host_state.h"

namespace vxhost {

// The store grows before settingsChanged runs for the channels that have a function, so each of
// them is told when the new block already exists. In the other order they would still be working
// from the block before it.
void Host::recordingGrew() {
  state_->store.grow();
  // The current units (block -1) are the new block's.
  for (auto& [channel, f] : state_->functions) state_->settingsChanged(channel);
}

// Every check throws HostError before the extension is called, so a refused request leaves the
// computed rows untouched. The two positions need not be in order: in a ring of 100, start 90 with
// end 10 passes, while an end of 100 is refused because the last position is 99.
void Host::computeRing(int16_t channel, int16_t start, int16_t end, int16_t length, float* const* rawRows,
                       float* const* computedRows) {
  if (!loaded()) throw HostError("vxhost: no bundle is loaded; load one before computing");
  ChannelFunction* f = state_->function(channel);
  if (!f) throw HostError("channel " + std::to_string(channel) + " does not use the function; set it up first");
  // Positions outside the ring would never end the extension's walk.
  if (length < 1 || start < 0 || start >= length || end < 0 || end >= length)
    throw HostError("ring positions " + std::to_string(start) + " .. " + std::to_string(end) +
                    " lie outside a ring of " + std::to_string(length));
  ComputeRingParams params{};
  params.instance = f->instance;
  params.start = start;
  params.end = end;
  params.length = length;
  params.channel = channel;
  // Only the row pointers are copied, so both arrays must have kRingRows entries and what the
  // extension computes lands directly in the caller's memory. An entry is passed on as it is, null
  // included.
  for (int k = 0; k < kRingRows; ++k) {
    params.rawRows[k] = rawRows[k];
    params.computedRows[k] = computedRows[k];
  }
  state_->call(kSelComputeRing, &params);
}

namespace {

std::string Field(const char* name, long value) { return std::string(name) + " " + std::to_string(value); }

// An empty rest also drops the comma, so the text then ends with the address. A 64-bit address
// written as 0x and 16 digits takes 19 bytes with its terminator, well within the 32.
std::string Channeled(const char* what, Handle instance, const std::string& rest) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", static_cast<void*>(instance));
  return std::string(what) + ": instance " + text + (rest.empty() ? "" : ", " + rest);
}

}  // namespace

// The selector alone decides which structure params is read as, so the two must belong together.
// The listed cases read params without testing it for null; the default case never touches it.
std::string DescribeSelectorCall(int16_t selector, const void* params) {
  const std::string head = "selector " + std::to_string(selector) + " ";
  switch (selector) {
    case kSelComputeBlock: {
      const auto* p = static_cast<const ComputeBlockParams*>(params);
      return head + Channeled("(block)", p->instance,
                              Field("channel", p->channel) + ", " + Field("block", p->block) + ", " +
                                  Field("first", p->first) + ", " + Field("end", p->end));
    }
    case kSelComputeRing: {
      const auto* p = static_cast<const ComputeRingParams*>(params);
      return head + Channeled("(ring)", p->instance,
                              Field("channel", p->channel) + ", " + Field("start", p->start) + ", " +
                                  Field("end", p->end) + ", " + Field("length", p->length));
    }
    case kSelRunSetupDialog: {
      const auto* p = static_cast<const RunSetupDialogParams*>(params);
      return head + Channeled("(setup dialog)", p->instance, Field("channel", p->channel));
    }
    case kSelHandleMessage: {
      const auto* p = static_cast<const HandleMessageParams*>(params);
      return head + Channeled("(message)", p->instance,
                              p->message ? Field("kind", p->message->messageKind) : std::string("no message"));
    }
    case kSelHandleNotification: {
      const auto* p = static_cast<const HandleNotificationParams*>(params);
      return head + Channeled("(notification)", p->instance, Field("code", p->code));
    }
    case kSelIsSourceValid: {
      const auto* p = static_cast<const IsSourceValidParams*>(params);
      return head + Channeled("(source valid?)", p->instance, Field("block", p->block));
    }
    case kSelGetOutputConversion: {
      const auto* p = static_cast<const GetOutputConversionParams*>(params);
      return head + Channeled("(output conversion)", p->instance, Field("request", p->request));
    }
    // Gives the channel and no instance, so it bypasses Channeled and writes the colon itself:
    // "(new instance): channel 3".
    case kSelNewInstance: {
      const auto* p = static_cast<const NewInstanceParams*>(params);
      return head + "(new instance): " + Field("channel", p->channel);
    }
    case kSelGetOutputUnits:
      return head + Channeled("(output units)", static_cast<const GetOutputUnitsParams*>(params)->instance, "");
    // A selector without a case of its own ends here too, so a new one that carries parameters
    // needs a case before its values show in the trace.
    default:
      return head + "(life cycle)";
  }
}

}  // namespace vxhost
