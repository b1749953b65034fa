// Setup files: the settings of every channel that uses the function, as JSON
// that a person can read, kept as the messages that made them.
//
//   {
//     "kind": "vxhost setup", "version": 1, "extension": "Absorbance",
//     "channels": [
//       { "channel": 2, "function": "Absorbance",
//         "readings": { "zero": "0.05", "hundred": "4.8", "unit": "V", ... },
//         "messages": [
//           { "kind": 8195, "name": "ChangeUnitsMessage", "value": 2 },
//           { "kind": 8199, "name": "ChangeConversionMessage", "format": 14, "size": 126,
//             "block": "0100...", "description": "ver=VXDiskSetUnitConvertRec,..." } ] } ] }
//
// A value message keeps its 16-bit value. A conversion is written as the
// 126-byte disk record (format 14, 80-bit extended values) in hex and comes
// back through HostConvertDiskUnits. A file may also hold a conversion as the
// 122-byte message block (format 22) with "byteOrder": "big-endian" or
// "little-endian"; one in the other order than this machine's goes through
// the extension's byte-order procedure before delivery. "name" and
// "description" are for the reader and are not read back; "readings" says
// in words what the records hold and must agree with them (setup_readings.h).
#include <algorithm>
#include <cmath>
// "display_range", when the channel's was set (the setup dialog's OK in the
// output view), is in the output's units and must be in its unit.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/host_state.h"

namespace vxhost {

namespace {

using Json = nlohmann::ordered_json;

// The deepest nesting of objects and lists a setup file may have.
constexpr size_t kMaxNesting = 64;

constexpr const char* kFileKind = "vxhost setup";
constexpr int kFileVersion = 1;

std::string ToHex(const void* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

bool FromHex(const std::string& text, std::vector<unsigned char>& out) {
  if (text.size() % 2) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<unsigned char>(hi << 4 | lo));
  }
  return true;
}

constexpr bool NativeLittleEndian() { return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__; }

// One message, checked and ready to deliver.
struct Delivery {
  uint16_t kind = 0;
  uint16_t format = 0;
  int16_t value = 0;
  std::vector<unsigned char> payload;  // empty for a value message
};

struct ChannelPlan {
  int16_t channel = 0;
  std::vector<Delivery> deliveries;
  SetupReadings readings;  // with the display range, when the file keeps one
};

// What the last calibration and output messages of a plan hold, in words.
SetupReadings ReadingsOfPlan(const ChannelPlan& plan) {
  std::optional<OutputMode> mode;
  UnitConversion conversion{};
  for (const Delivery& d : plan.deliveries) {
    if (d.kind == kChangeUnitsMessage)
      mode = d.value == kOutputTransmittance ? kOutputTransmittance : kOutputAbsorbance;
    if (d.kind != kChangeConversionMessage || d.payload.empty()) continue;
    if (d.format == kPayloadDiskRecord) {
      VXDiskSetUnitConvertRec record;
      std::memcpy(&record, d.payload.data(), sizeof record);
      conversion = FromDiskRecord(record);
    } else {
      VXSetUnitConvertPtr3 block;  // in this machine's order by now
      std::memcpy(&block, d.payload.data(), sizeof block);
      conversion = UnitConversion{};
      conversion.UOffset = block.UOffset;
      conversion.UScale = block.UScale;
      conversion.UDecPlaces = block.UDecPlaces;
      std::memcpy(conversion.TextEntry, block.TextEntry, sizeof conversion.TextEntry);
    }
  }
  SetupReadings r = ReadingsOf(conversion, mode);
  r.channel = plan.channel;
  return r;
}

class Reader {
 public:
  Reader(HostState& host, const std::string& file) : host_(host), file_(file) {}

  [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
    throw SetupFileError(file_ + ": " + (field.empty() ? "" : field + ": ") + what);
  }

  const Json& Member(const Json& object, const std::string& field, const char* key) const {
    auto it = object.find(key);
    if (it == object.end()) Fail(field, std::string("\"") + key + "\" is missing");
    return *it;
  }

  int64_t Integer(const Json& object, const std::string& field, const char* key, int64_t low, int64_t high) const {
    const Json& v = Member(object, field, key);
    const std::string where = field.empty() ? key : field + "." + key;
    if (!v.is_number_integer()) Fail(where, "must be a whole number");
    const std::string range = " is out of range; it must be " + std::to_string(low) + " to " + std::to_string(high);
    // Whole numbers past the signed 64-bit range arrive unsigned.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      Fail(where, std::to_string(v.get<uint64_t>()) + range);
    const int64_t n = v.get<int64_t>();
    if (n < low || n > high) Fail(where, std::to_string(n) + range);
    return n;
  }

  std::string Text(const Json& object, const std::string& field, const char* key) const {
    const Json& v = Member(object, field, key);
    if (!v.is_string()) Fail(field + "." + key, "must be a text in double quotes");
    return v.get<std::string>();
  }

  std::vector<ChannelPlan> Plan(const std::string& text) const {
    Json root = Parse(text);
    if (!root.is_object()) Fail("", "not a setup file: it must hold one JSON object");
    if (!root.contains("kind") || root["kind"] != kFileKind)
      Fail("kind", std::string("not a setup file: \"kind\" must be \"") + kFileKind + "\"");
    Integer(root, "", "version", kFileVersion, kFileVersion);
    const Json& channels = Member(root, "", "channels");
    if (!channels.is_array()) Fail("channels", "must be a list");

    std::vector<ChannelPlan> plans;
    std::set<int64_t> seen;
    for (size_t i = 0; i < channels.size(); ++i) {
      const std::string field = "channels[" + std::to_string(i) + "]";
      const Json& c = channels[i];
      if (!c.is_object()) Fail(field, "must be an object");
      if (host_.store.channelCount() == 0)
        Fail(field + ".channel", "the store holds no channels; attach a recording first");
      const int64_t channel = Integer(c, field, "channel", 1, host_.store.channelCount());
      if (!seen.insert(channel).second)
        Fail(field + ".channel", "channel " + std::to_string(channel) + " appears twice");
      const std::string function = Text(c, field, "function");
      if (function != host_.functionName && function != host_.extensionName)
        Fail(field + ".function",
             "unknown function \"" + function + "\"; the loaded extension offers \"" + host_.functionName + "\"");
      const Json& messages = Member(c, field, "messages");
      if (!messages.is_array()) Fail(field + ".messages", "must be a list");
      ChannelPlan plan;
      plan.channel = static_cast<int16_t>(channel);
      bool calibrated = false;
      for (size_t j = 0; j < messages.size(); ++j) {
        plan.deliveries.push_back(Message(messages[j], field + ".messages[" + std::to_string(j) + "]"));
        calibrated = calibrated || plan.deliveries.back().kind == kChangeConversionMessage;
      }
      // Without a calibration the channel would run with an unset one and
      // every sample would come out without a value.
      if (!calibrated)
        Fail(field + ".messages", std::string(messages.empty() ? "is empty" : "holds no calibration") +
                                      "; a channel needs its calibration, a kind " +
                                      std::to_string(kChangeConversionMessage) + " message with a block");
      for (size_t j = 0; j < plan.deliveries.size(); ++j)
        CheckRecordWords(plan.channel, plan.deliveries[j], field + ".messages[" + std::to_string(j) + "].block");
      plan.readings = ReadingsOfPlan(plan);
      CheckReadings(c, file_, field, &plan.readings);
      plan.readings.displayRange = DisplayRangeOf(c, plan.readings.mode, file_, field);
      plans.push_back(std::move(plan));
    }
    return plans;
  }

 private:
  // The JSON with the place of a fault: the parser's callback keeps the path
  // of the field being read, so that a number too large for any type names
  // its field as every other fault does.
  Json Parse(const std::string& text) const {
    struct Level {
      bool list = false;
      long index = -1;  // a list's element being read
      std::string key;  // an object's member being read
    };
    std::vector<Level> path;
    auto where = [&path](size_t levels = std::numeric_limits<size_t>::max()) {
      std::string out;
      for (const Level& l : path) {
        if (levels-- == 0) return out + "...";
        if (l.list && l.index >= 0)
          out += "[" + std::to_string(l.index) + "]";
        else if (!l.list && !l.key.empty())
          out += (out.empty() ? "" : ".") + l.key;
      }
      return out;
    };
    auto track = [this, &path, &where](int, Json::parse_event_t event, Json& parsed) {
      using E = Json::parse_event_t;
      const bool element = event == E::object_start || event == E::array_start || event == E::value;
      if (element && !path.empty() && path.back().list) ++path.back().index;
      // The library copies and frees what it parsed by recursion, so a file
      // nested without end would overflow the stack: a setup file's fields
      // lie a few levels deep, and nothing deeper is read.
      if ((event == E::object_start || event == E::array_start) && path.size() >= kMaxNesting)
        Fail(where(6), "nested more than " + std::to_string(kMaxNesting) +
                           " levels deep; a setup file's fields lie a few levels deep, so this is no setup file");
      if (event == E::object_start || event == E::array_start) path.push_back(Level{event == E::array_start, -1, {}});
      if (event == E::object_end || event == E::array_end) path.pop_back();
      if (event == E::key && !path.empty()) path.back().key = parsed.get<std::string>();
      // A member read whole is no longer the place of a fault.
      const bool ended = event == E::value || event == E::object_end || event == E::array_end;
      if (ended && !path.empty() && !path.back().list) path.back().key.clear();
      return true;
    };
    auto reason = [](const Json::exception& e) {
      const std::string what = e.what();
      const size_t tag = what.find("] ");
      return tag == std::string::npos ? what : what.substr(tag + 2);
    };
    try {
      return Json::parse(text, track);
    } catch (const Json::parse_error& e) {
      Fail(where(), "not a setup file: the JSON is damaged (" + reason(e) + ")");
    } catch (const Json::out_of_range& e) {
      Fail(where(), "a number too large to hold (" + reason(e) + ")");
    } catch (const Json::exception& e) {
      Fail(where(), "cannot be read (" + reason(e) + ")");
    }
  }

  // A calibration record's numbers must be what its own words give: the
  // line its readings and reference values make, as the host judges typed
  // ones. The host anchors that line to a recording's samples, which moves
  // a reading by at most a quarter of a digital step, so the record may put
  // a reading a ten-thousandth of their span away, or be exactly the line
  // the attached recording gives. Anything else (a byte changed by hand or
  // by a damaged disk) would compute other results than the readings the
  // summary prints.
  void CheckRecordWords(int16_t channel, const Delivery& d, const std::string& field) const {
    if (d.kind != kChangeConversionMessage || d.payload.empty()) return;
    const UnitConversion record = ConversionOf(d);
    WordsLine words;
    if (!LineOfWords(record, &words))
      Fail(field,
           "the record's readings and reference values make no calibration; set the channel up again and "
           "save its setup");
    auto implied = [&](double value) { return (value - record.UOffset) / record.UScale; };
    // A quarter of a 16-bit step over the channel's full scale, or floating
    // point noise where that is larger.
    const ChannelUnits units = host_.store.sourceUnits(channel, 1);
    const double tolerance =
        std::max({units.unitScale * kFullScale / 131070.0, 1e-9 * std::fabs(words.reading100 - words.reading0),
                  1e-7 * std::max(std::fabs(words.reading0), std::fabs(words.reading100))});
    if (std::fabs(implied(words.value0) - words.reading0) <= tolerance &&
        std::fabs(implied(words.value100) - words.reading100) <= tolerance)
      return;
    UnitConversion anchored = record;
    if (EvaluateConversion(anchored, units, &host_.store) == kConversionAccepted && anchored.UScale == record.UScale &&
        anchored.UOffset == record.UOffset)
      return;
    char line[400];
    std::snprintf(line, sizeof line,
                  "the record's calibration (%%T = %.9g x reading %+.9g) is not the one its readings give (%.9g "
                  "for %g %%T and %.9g for %g %%T: %%T = %.9g x reading %+.9g)",
                  record.UScale, record.UOffset, words.reading0, words.value0, words.reading100, words.value100,
                  words.scale, words.offset);
    Fail(field, std::string(line) + "; the file was changed or damaged: set the channel up again and save its setup");
  }

  static UnitConversion ConversionOf(const Delivery& d) {
    if (d.format == kPayloadDiskRecord) {
      VXDiskSetUnitConvertRec record;
      std::memcpy(&record, d.payload.data(), sizeof record);
      return FromDiskRecord(record);
    }
    VXSetUnitConvertPtr3 block;  // in this machine's order by now
    std::memcpy(&block, d.payload.data(), sizeof block);
    UnitConversion c{};
    c.UOffset = block.UOffset;
    c.UScale = block.UScale;
    c.UDecPlaces = block.UDecPlaces;
    std::memcpy(c.TextEntry, block.TextEntry, sizeof c.TextEntry);
    return c;
  }

  // The line a calibration block carries, judged as a typed one is.
  void JudgeCalibration(const Delivery& d, const std::string& field) const {
    double scale = 0, offset = 0;
    if (d.format == kPayloadDiskRecord) {
      VXDiskSetUnitConvertRec record;
      std::memcpy(&record, d.payload.data(), sizeof record);
      const UnitConversion c = FromDiskRecord(record);
      scale = c.UScale;
      offset = c.UOffset;
    } else {
      VXSetUnitConvertPtr3 block;
      std::memcpy(&block, d.payload.data(), sizeof block);
      scale = block.UScale;
      offset = block.UOffset;
    }
    const int16_t code = JudgeCalibrationLine(scale, offset);
    if (code == kConversionAccepted) return;
    std::string text = host_.extensionString(kCalibrationTextList, static_cast<int16_t>(kCalibrationTextBase + code));
    if (text.empty()) text = "the host does not accept the calibration (code " + std::to_string(code) + ")";
    char line[96];
    std::snprintf(line, sizeof line, " (scale %g, offset %g)", scale, offset);
    Fail(field + ".block", text + line);
  }

  Delivery Message(const Json& m, const std::string& field) const {
    if (!m.is_object()) Fail(field, "must be an object");
    Delivery d;
    d.kind = static_cast<uint16_t>(Integer(m, field, "kind", 0, 65535));
    if (!host_.messages.kindRegistered(static_cast<int16_t>(d.kind)))
      Fail(field + ".kind", "kind " + std::to_string(d.kind) + " is not a message kind the extension registered");
    if (!m.contains("block")) {
      d.value = static_cast<int16_t>(Integer(m, field, "value", -32768, 32767));
      return d;
    }
    if (d.kind != kChangeConversionMessage)
      Fail(field + ".block", "kind " + std::to_string(d.kind) + " carries no block this host knows; only kind " +
                                 std::to_string(kChangeConversionMessage) + " does");
    d.format = static_cast<uint16_t>(Integer(m, field, "format", 0, 65535));
    size_t expected = 0;
    if (d.format == kPayloadDiskRecord)
      expected = sizeof(VXDiskSetUnitConvertRec);
    else if (d.format == kPayloadMessageBlock)
      expected = sizeof(VXSetUnitConvertPtr3);
    else
      Fail(field + ".format", std::to_string(d.format) +
                                  " is not a block format; use 14 (126-byte disk record) or "
                                  "22 (122-byte message block)");
    const int64_t size = Integer(m, field, "size", 0, 32767);
    if (static_cast<size_t>(size) != expected)
      Fail(field + ".size", "a format " + std::to_string(d.format) + " block is " + std::to_string(expected) +
                                " bytes, not " + std::to_string(size));
    if (!FromHex(Text(m, field, "block"), d.payload))
      Fail(field + ".block", "must be the block's bytes as hexadecimal digits, two per byte");
    if (d.payload.size() != expected)
      Fail(field + ".block", "holds " + std::to_string(d.payload.size()) + " bytes; a format " +
                                 std::to_string(d.format) + " block is " + std::to_string(expected));
    d.value = static_cast<int16_t>(expected);
    if (d.format == kPayloadMessageBlock) {
      const std::string order = Text(m, field, "byteOrder");
      if (order != "little-endian" && order != "big-endian")
        Fail(field + ".byteOrder", "\"" + order + "\" must be \"little-endian\" or \"big-endian\"");
      if ((order == "little-endian") != NativeLittleEndian()) {
        VXMessageSwapProc swap = host_.messages.swapperOfKind(static_cast<int16_t>(d.kind));
        if (!swap)
          Fail(field + ".byteOrder", "the block is " + order +
                                         " and the extension registered no byte-order "
                                         "procedure to turn it round");
        void* block = d.payload.data();
        const SInt32 result =
            host_.callProcedure("swapper", [&] { return swap(block, 0, static_cast<SInt32>(d.payload.size())); });
        if (result != 0)
          Fail(field + ".block",
               "the extension's byte-order procedure refused the block (result " + std::to_string(result) + ")");
      }
    }
    JudgeCalibration(d, field);
    return d;
  }

  HostState& host_;
  std::string file_;
};

}  // namespace

std::string Host::setupText() const {
  HostState& s = *state_;
  Json root;
  root["kind"] = kFileKind;
  root["version"] = kFileVersion;
  root["extension"] = s.extensionName;
  Json channels = Json::array();
  for (const auto& [channel, f] : s.functions) {
    Json c;
    c["channel"] = channel;
    c["function"] = s.functionName;
    if (f.hasConversion) {
      const auto mode = f.lastValues.find(kChangeUnitsMessage);
      SetupReadings r =
          ReadingsOf(FromDiskRecord(f.lastConversion), mode == f.lastValues.end() ? std::optional<OutputMode>()
                                                       : mode->second == kOutputTransmittance ? kOutputTransmittance
                                                                                              : kOutputAbsorbance);
      if (s.store.validChannel(static_cast<int16_t>(channel)) && s.store.lastBlock() > 0) {
        r.unit = PStrToUtf8(s.store.sourceUnits(static_cast<int16_t>(channel), 1).unitName);
        r.unitKnown = true;
      }
      r.zeroFrom = f.zeroFrom;
      r.hundredFrom = f.hundredFrom;
      c["readings"] = ReadingsJson(r);
    }
    Json messages = Json::array();
    for (const auto& [kind, value] : f.lastValues) {
      Json m;
      m["kind"] = static_cast<uint16_t>(kind);
      m["name"] = s.messages.nameOfKind(kind);
      m["value"] = value;
      messages.push_back(m);
    }
    if (f.hasConversion) {
      Json m;
      m["kind"] = kChangeConversionMessage;
      m["name"] = s.messages.nameOfKind(kChangeConversionMessage);
      m["format"] = kPayloadDiskRecord;
      m["size"] = sizeof f.lastConversion;
      m["block"] = ToHex(&f.lastConversion, sizeof f.lastConversion);
      m["description"] = s.messages.describe(kChangeConversionMessage, &f.lastConversion,
                                             static_cast<int32_t>(sizeof f.lastConversion));
      messages.push_back(m);
    }
    c["messages"] = messages;
    if (const std::optional<DisplayRange> range = s.displayRange(static_cast<int16_t>(channel)))
      c["display_range"] = DisplayRangeJson(*range);
    channels.push_back(c);
  }
  root["channels"] = channels;
  return root.dump(2) + "\n";
}

void Host::saveSetup(const std::string& path) const {
  const std::string text = setupText();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw SetupFileError(path + ": cannot be written; check the folder exists and may be written to");
  out << text;
  out.close();
  if (!out) throw SetupFileError(path + ": writing failed part way; the file may be incomplete");
}

void Host::loadSetup(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SetupFileError(path + ": cannot be opened; check the name");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw SetupFileError(path + ": cannot be read");
  loadSetupText(text.str(), path);
}

void Host::loadSetupText(const std::string& text, const std::string& nameForErrors) {
  HostState& s = *state_;
  if (!loaded()) throw SetupFileError(nameForErrors + ": no bundle is loaded to apply it to");
  // Everything is checked before anything is applied.
  const std::vector<ChannelPlan> plans = Reader(s, nameForErrors).Plan(text);
  for (const ChannelPlan& plan : plans) {
    s.ensureInstance(plan.channel);
    for (const Delivery& d : plan.deliveries)
      s.deliver(plan.channel, d.kind, d.format, d.value, d.payload.empty() ? nullptr : d.payload.data(),
                static_cast<int32_t>(d.payload.size()), false);
    s.settingsChanged(plan.channel);
    if (ChannelFunction* f = s.function(plan.channel)) {
      f->zeroFrom = plan.readings.zeroFrom;
      f->hundredFrom = plan.readings.hundredFrom;
      f->loadedReadings = plan.readings;
    }
    if (plan.readings.displayRange) s.setDisplayRange(plan.channel, *plan.readings.displayRange);
  }
}

}  // namespace vxhost
