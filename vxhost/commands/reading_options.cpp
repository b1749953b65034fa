/*
 * Builds the option tables that fill in a ComputeRequest while the command line is parsed. Each
 * --channel appends an entry, and the reading options after it write to the newest entry, so their
 * order on the command line decides which channel they describe. The options hold a reference to
 * the request, which must outlive them.
 */
#include "commands/reading_options.h"

#include "readings/where.h"
#include "recordings/text_numbers.h"

namespace vxhost {

std::vector<Option> ReadingOptions(ComputeRequest& r) {
  // Looks up the last channel at each call rather than once, because a further --channel adds an
  // entry and may move the others in memory.
  auto current = [&r](const char* option) -> ChannelRequest& {
    if (r.channels.empty())
      throw UsageError(std::string(option) + " comes after the --channel it is for (--channel N " + option + " ...)");
    return r.channels.back();
  };
  // Makes the function for --zero or --hundred, with `zero` choosing the fields. `current` is
  // captured by value because the functions made here are called after ReadingOptions has
  // returned.
  auto typed = [current](const char* option, bool zero) {
    return [=](const std::string& v) {
      if (v.size() > kMaxReadingLength)
        throw UsageError(std::string(option) + " '" + v + "' is longer than " + std::to_string(kMaxReadingLength) +
                         " characters, the most a reading's entry holds");
      ChannelRequest& ch = current(option);
      // Looks at the field of the other source, so the clash is caught in whichever order the two
      // options come. Giving the same option twice is no clash: the later value replaces the
      // earlier.
      if (!(zero ? ch.zeroFrom : ch.hundredFrom).empty())
        throw UsageError(std::string("give ") + option + " or " + option + "-from for a channel, not both");
      (zero ? ch.zero : ch.hundred) = v;
    };
  };
  auto from = [current](const char* option, bool zero) {
    return [=](const std::string& v) {
      // Called for its exception alone; what is stored below is the text as typed. A malformed
      // WHERE is thus reported before a missing --channel.
      ParseWhere(option, v);  // refuses a WHERE that no recording could satisfy
      ChannelRequest& ch = current(option);
      if (!(zero ? ch.zero : ch.hundred).empty())
        throw UsageError(std::string("give ") + (zero ? "--zero" : "--hundred") + " or " + option +
                         " for a channel, not both");
      (zero ? ch.zeroFrom : ch.hundredFrom) = v;
    };
  };
  return {
      {"--channel", "N|LABEL",
       "a signal to compute: its number (1-based, as `vxhost info` lists them) or\n"
       "its label; give it again for more. The reading options after it are its own",
       [&](const std::string& v) {
         int64_t n;
         // Only a text that parses as an integer below 1 is refused: "0" and "-2" fail, while a
         // label such as "Lamp" does not parse and goes through. `n` is read only after a
         // successful parse.
         if (v.empty() || (ParseInteger(v, &n) && n < 1))
           throw UsageError("--channel '" + v + "' is not a channel number (1, 2, ...) or a label");
         // The other strings start empty, which the checks for clashing options read as not given.
         r.channels.push_back(ChannelRequest{v, "", "", "", ""});
       }},
      {"--zero", "READING",
       "the source reading that stands for 0 %T, as typed in the setup dialog:\n"
       "a number in the signal's units, with or without the unit name, at most\n"
       "10 characters",
       typed("--zero", true)},
      {"--hundred", "READING", "the source reading that stands for 100 %T", typed("--hundred", false)},
      {"--zero-from", "WHERE", "the 0 %T reading as the signal's mean over WHERE (START:END or\nannotation:TEXT)",
       from("--zero-from", true)},
      {"--hundred-from", "WHERE", "the 100 %T reading as the signal's mean over WHERE", from("--hundred-from", false)},
      {"--setup", "FILE",
       "the settings of every channel from a setup file instead (its channels\n"
       "in the order of the --channel options, as --save-setup writes them);\n"
       "the file brings its own output and decimals",
       [&](const std::string& v) { r.setup = v; }}};
}

std::vector<Option> OutputOptions(ComputeRequest& r) {
  return {{"--output", "MODE", "absorbance (default) or transmittance",
           [&](const std::string& v) {
             if (v == "absorbance")
               r.mode = kOutputAbsorbance;
             else if (v == "transmittance")
               r.mode = kOutputTransmittance;
             else
               throw UsageError("--output '" + v + "': choose absorbance or transmittance");
             // Records that the mode was chosen on the command line, which `mode` alone cannot
             // show when the choice equals the default. `decimalsGiven` does the same for the
             // decimals.
             r.modeGiven = true;
           }},
          {"--decimals", "D", "decimal places of the output, 0 to 9 (default 3)", [&](const std::string& v) {
             int64_t d;
             if (!ParseInteger(v, &d) || d < 0 || d > 9)
               throw UsageError("--decimals '" + v + "': give 0 to 9 decimal places");
             r.decimals = static_cast<int>(d);
             r.decimalsGiven = true;
           }}};
}

}  // namespace vxhost
