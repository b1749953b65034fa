/*
 * Puts a calibration into plain words, checks the words a setup file carries against its
 * calibration record, and summarises a setup file from its text alone, with no extension loaded.
 * ReadingsOf takes from the record what the record holds. CheckReadings must run after it, because
 * it compares the JSON with those values and then adds the unit and source notes, which only the
 * JSON has. Faults found in a file end in a SetupFileError that names the file and the place.
 */
#include "core/setup_readings.h"

#include <cmath>
#include <cstring>

#include "core/host_state.h"

namespace vxhost {

namespace {

using Json = nlohmann::ordered_json;

const char* ModeName(OutputMode mode) { return mode == kOutputTransmittance ? "transmittance" : "absorbance"; }

// A reference entry is a 12-byte field: at most 11 characters, whatever
// its count byte says.
std::string EntryText(const unsigned char* entry) {
  // The count is clamped in a local copy, so the record stays as it was. A count byte of 200
  // becomes 11, which keeps the text inside the 12 bytes copied.
  unsigned char text[12];
  std::memcpy(text, entry, sizeof text);
  if (text[0] > 11) text[0] = 11;
  return PStrToUtf8(text);
}

// Never returns, so callers use a pointer or value straight after the check that guards it.
[[noreturn]] void Fail(const std::string& file, const std::string& field, const std::string& what) {
  throw SetupFileError(file + ": " + field + ": " + what);
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string Disagrees(const std::string& written, const std::string& recorded) {
  return written + " does not agree with the calibration record beside it, which holds " + recorded +
         "; the record is what the extension gets, so an edit of the text alone would be lost. Make the setup "
         "again with `vxhost compute ... --save-setup FILE`, or remove \"readings\" to use the record as it is";
}

// The pointer leads into the object itself and holds only while that object lives unchanged. A
// member written as JSON null is still found, and then fails the caller's type check.
const Json* Optional(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string TextMember(const Json& readings, const std::string& file, const std::string& field, const char* key) {
  const Json* v = Optional(readings, key);
  if (!v) Fail(file, field + "." + key, "is missing; \"readings\" says what the record holds, and needs it");
  if (!v->is_string()) Fail(file, field + "." + key, "must be a text in double quotes");
  return v->get<std::string>();
}

// For text the record cannot confirm: a missing member gives an empty string instead of a fault.
std::string Note(const Json& readings, const std::string& file, const std::string& field, const char* key) {
  const Json* v = Optional(readings, key);
  if (!v) return std::string();
  if (!v->is_string()) Fail(file, field + "." + key, "must be a text in double quotes");
  return v->get<std::string>();
}

}  // namespace

// The unit, the source notes, the channel and the display range keep their defaults here, as the
// conversion supplies none of them; callers fill them in.
SetupReadings ReadingsOf(const UnitConversion& c, std::optional<OutputMode> mode) {
  SetupReadings r;
  r.zero = EntryText(c.TextEntry[0]);
  r.hundred = EntryText(c.TextEntry[2]);
  r.mode = mode;
  r.decimals = c.UDecPlaces;
  r.offset = c.UOffset;
  r.scale = c.UScale;
  return r;
}

Json ReadingsJson(const SetupReadings& r) {
  Json j;
  j["zero"] = r.zero;
  j["hundred"] = r.hundred;
  if (r.unitKnown) j["unit"] = r.unit;
  // Left out when no output is known. CheckReadings asks for "output" only when the messages give
  // one, so such a file still reads back.
  if (r.mode) j["output"] = ModeName(*r.mode);
  j["decimals"] = r.decimals;
  // An empty note is written as "typed" and comes back as that word, so saving again gives the
  // same text.
  j["zeroFrom"] = r.zeroFrom.empty() ? "typed" : r.zeroFrom;
  j["hundredFrom"] = r.hundredFrom.empty() ? "typed" : r.hundredFrom;
  return j;
}

// Without "readings" the record stands alone and r is left unchanged. Texts are compared character
// by character: "0.050" is refused beside a record holding "0.05", though the numbers are equal.
void CheckReadings(const Json& channel, const std::string& file, const std::string& field, SetupReadings* r) {
  const Json* readings = Optional(channel, "readings");
  if (!readings) return;
  const std::string where = field + ".readings";
  if (!readings->is_object()) Fail(file, where, "must be an object");
  const std::string zero = TextMember(*readings, file, where, "zero");
  if (zero != r->zero) Fail(file, where + ".zero", Disagrees(Quoted(zero), Quoted(r->zero)));
  const std::string hundred = TextMember(*readings, file, where, "hundred");
  if (hundred != r->hundred) Fail(file, where + ".hundred", Disagrees(Quoted(hundred), Quoted(r->hundred)));
  if (r->mode) {
    const std::string output = TextMember(*readings, file, where, "output");
    if (output != ModeName(*r->mode))
      Fail(file, where + ".output", Disagrees(Quoted(output), std::string("the output ") + Quoted(ModeName(*r->mode))));
  }
  const Json* decimals = Optional(*readings, "decimals");
  if (!decimals) Fail(file, where + ".decimals", "is missing; \"readings\" says what the record holds, and needs it");
  // The type test comes first because get on a text would throw the library's own exception,
  // without the field's name. 2.0 is refused too, as it is not stored as an integer.
  if (!decimals->is_number_integer() || decimals->get<int64_t>() != r->decimals)
    Fail(file, where + ".decimals", Disagrees(decimals->dump(), std::to_string(r->decimals) + " decimal places"));
  // The unit has no counterpart in the record, so it is taken as written, not compared.
  if (const Json* unit = Optional(*readings, "unit")) {
    if (!unit->is_string()) Fail(file, where + ".unit", "must be a text in double quotes");
    r->unit = unit->get<std::string>();
    r->unitKnown = true;
  }
  r->zeroFrom = Note(*readings, file, where, "zeroFrom");
  r->hundredFrom = Note(*readings, file, where, "hundredFrom");
}

Json DisplayRangeJson(const DisplayRange& range) {
  Json j;
  j["low"] = range.low;
  j["high"] = range.high;
  j["unit"] = range.unit;
  return j;
}

std::optional<DisplayRange> DisplayRangeOf(const Json& channel, std::optional<OutputMode> mode, const std::string& file,
                                           const std::string& field) {
  const Json* range = Optional(channel, "display_range");
  if (!range) return std::nullopt;
  const std::string where = field + ".display_range";
  if (!range->is_object()) Fail(file, where, "must be an object with \"low\", \"high\" and \"unit\"");
  DisplayRange r;
  for (auto [key, value] : {std::pair<const char*, double*>{"low", &r.low}, {"high", &r.high}}) {
    const Json* v = Optional(*range, key);
    // The tests run in this order so that get is reached only for a number that is present.
    if (!v || !v->is_number() || !std::isfinite(v->get<double>()))
      Fail(file, where + "." + key, "must be a number, the " + std::string(key) + " end of the range");
    *value = v->get<double>();
  }
  // Equal ends are refused too: 0.5 to 0.5 spans nothing.
  if (!(r.low < r.high)) Fail(file, where, "\"low\" must lie below \"high\"");
  r.unit = TextMember(*range, file, where, "unit");
  if (!mode) Fail(file, where, "the channel's messages give no output (kind 8195), which says the range's unit");
  // The unit must match exactly and nothing is converted: a range in "A" fails on a channel whose
  // output is transmittance.
  const char* unit = *mode == kOutputTransmittance ? "%T" : "A";
  if (r.unit != unit)
    Fail(file, where + ".unit", Quoted(r.unit) + " is not the unit of the channel's output, " + Quoted(unit));
  return r;
}

std::vector<SetupReadings> DescribeSetupFile(const std::string& text, const std::string& file) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::exception& e) {
    throw SetupFileError(file + ": not a setup file: the JSON is damaged (" + e.what() + ")");
  }
  if (!root.is_object() || !root.contains("kind") || root["kind"] != "vxhost setup")
    throw SetupFileError(file + ": not a setup file: \"kind\" must be \"vxhost setup\"");
  const Json* channels = Optional(root, "channels");
  if (!channels || !channels->is_array()) Fail(file, "channels", "must be a list");
  std::vector<SetupReadings> out;
  for (size_t i = 0; i < channels->size(); ++i) {
    const std::string field = "channels[" + std::to_string(i) + "]";
    const Json& c = (*channels)[i];
    if (!c.is_object()) Fail(file, field, "must be an object");
    const Json* number = Optional(c, "channel");
    if (!number || !number->is_number_integer() || number->get<int64_t>() < 1 || number->get<int64_t>() > kMaxChannels)
      Fail(file, field + ".channel", "must be a channel number, 1 to " + std::to_string(kMaxChannels));
    const Json* messages = Optional(c, "messages");
    if (!messages || !messages->is_array()) Fail(file, field + ".messages", "must be a list");
    // Both start empty for each channel, so nothing carries over from the one before. When a kind
    // repeats, the last message wins.
    std::optional<OutputMode> mode;
    std::optional<UnitConversion> conversion;
    for (size_t j = 0; j < messages->size(); ++j) {
      const std::string at = field + ".messages[" + std::to_string(j) + "]";
      const Json& m = (*messages)[j];
      const Json* kind = m.is_object() ? Optional(m, "kind") : nullptr;
      if (!kind || !kind->is_number_integer()) Fail(file, at + ".kind", "must be a whole number");
      if (kind->get<int64_t>() == kChangeUnitsMessage) {
        const Json* value = Optional(m, "value");
        if (!value || !value->is_number_integer()) Fail(file, at + ".value", "must be a whole number");
        // Any value other than transmittance counts as absorbance, the same rule ReadingsOfPlan
        // applies when a file is loaded.
        mode = value->get<int64_t>() == kOutputTransmittance ? kOutputTransmittance : kOutputAbsorbance;
        continue;
      }
      if (kind->get<int64_t>() != kChangeConversionMessage) continue;
      const Json* format = Optional(m, "format");
      const Json* block = Optional(m, "block");
      if (!block || !block->is_string()) Fail(file, at + ".block", "must be the block's bytes in hexadecimal");
      std::vector<unsigned char> bytes;
      const std::string hex = block->get<std::string>();
      // Digits are checked before std::stoi sees them, since it would throw on "zz" and accept a
      // pair such as "+1".
      if (hex.size() % 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        Fail(file, at + ".block", "must be the block's bytes as hexadecimal digits, two per byte");
      // Two digits make one byte: "1f0a" gives 31, then 10.
      for (size_t k = 0; k < hex.size(); k += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
      // The byte count must equal the structure's size before the copy, or memcpy would read past
      // the vector. The file's "size" member is not consulted.
      if (format && *format == kPayloadDiskRecord && bytes.size() == sizeof(VXDiskSetUnitConvertRec)) {
        VXDiskSetUnitConvertRec record;
        std::memcpy(&record, bytes.data(), sizeof record);
        conversion = FromDiskRecord(record);
      } else if (format && *format == kPayloadMessageBlock && bytes.size() == sizeof(VXSetUnitConvertPtr3) &&
                 Optional(m, "byteOrder") &&
                 *Optional(m, "byteOrder") ==
                     (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? "little-endian" : "big-endian")) {
        // Only a block in this machine's byte order gets here, because turning one round takes the
        // extension's own procedure.
        VXSetUnitConvertPtr3 b;
        std::memcpy(&b, bytes.data(), sizeof b);
        UnitConversion u{};
        u.UOffset = b.UOffset;
        u.UScale = b.UScale;
        u.UDecPlaces = b.UDecPlaces;
        std::memcpy(u.TextEntry, b.TextEntry, sizeof u.TextEntry);
        conversion = u;
      } else {
        Fail(file, at,
             "a calibration block this host cannot read without the extension (a 126-byte record in "
             "format 14, or a 122-byte block of this machine's byte order in format 22)");
      }
    }
    // A channel holding only an output message stops here, since there is no record to describe.
    if (!conversion) Fail(file, field + ".messages", "holds no calibration (a kind 8199 message with a block)");
    SetupReadings r = ReadingsOf(*conversion, mode);
    r.channel = static_cast<int16_t>(number->get<int64_t>());
    CheckReadings(c, file, field, &r);
    r.displayRange = DisplayRangeOf(c, mode, file, field);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace vxhost
