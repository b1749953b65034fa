/*
 * Matches a command's arguments against its option table and lets each matched option's own
 * function check and store the value. Commands that open recordings also get a shared table of
 * reader limits, which both the lookup and the help consult. Parsing refuses bad input by throwing
 * UsageError, so it belongs inside the work given to RunReportingFailures, which turns exceptions
 * into a message and an exit status. Options take effect one by one, so those before a refused
 * argument have already been applied.
 */
#include "commands/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "recordings/biosig_recording.h"
#include "recordings/text_numbers.h"

namespace vxhost {

namespace {

// Options every command takes: the limits of BioSig's reader, which any
// command that opens a GDF recording starts.
const std::vector<Option>& ReaderOptions() {
  // Static, so the table is built once and stays in place: Find hands out pointers into it.
  static const std::vector<Option> options = {
      {"--biosig-time-limit", "SECONDS",
       "the most BioSig's reader may take for each answer on a GDF file\n(default 60)",
       [](const std::string& v) {
         double seconds = 0;
         if (!ParseFiniteNumber(v, &seconds) || seconds <= 0 || seconds > 1e6)
           throw UsageError("--biosig-time-limit '" + v + "': give the seconds, more than 0");
         // Reads the current limits and changes one field, so the time and memory options keep
         // each other's value in whichever order they come.
         BiosigLimits limits = CurrentBiosigLimits();
         limits.seconds = seconds;
         SetBiosigLimits(limits);
       }},
      {"--biosig-memory-limit", "MIB",
       "the most memory BioSig may take on a GDF file, beyond its reader's own start (default 1024; 4096: no limit)",
       [](const std::string& v) {
         int64_t mib = 0;
         if (!ParseInteger(v, &mib) || mib < 16 || mib > 4096)
           throw UsageError("--biosig-memory-limit '" + v + "': give 16 to 4096 MiB");
         BiosigLimits limits = CurrentBiosigLimits();
         // Widened to 64 bits before the shift by 20, which multiplies by 1048576: 1024 MiB become
         // 1073741824 bytes, and 4096 MiB become 4294967296, one more than 32 bits hold.
         limits.memoryBytes = static_cast<uint64_t>(mib) << 20;
         SetBiosigLimits(limits);
       }},
  };
  return options;
}

// Compares whole names, so abbreviations are not recognised. The command's own options come first
// and would win over a reader option of the same name. The pointer is good for as long as `line`
// and its options stay unchanged.
const Option* Find(const CommandLine& line, const std::string& name) {
  for (const Option& o : line.options)
    if (name == o.name) return &o;
  for (const Option& o : ReaderOptions())
    if (line.opensRecordings && name == o.name) return &o;
  return nullptr;
}

std::string Label(const Option& o) {
  std::string label = o.name;
  if (o.value) label += std::string(" ") + o.value;
  return label;
}

}  // namespace

bool ParseCommandLine(const CommandLine& line, const std::vector<std::string>& args) {
  // A pass of its own ahead of the parsing, so that help wins over errors elsewhere on the line
  // and no option has taken effect by then. It also looks at arguments in a value's place:
  // `--channel --help` prints the help.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(CommandHelp(line).c_str(), stdout);
      return false;
    }
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inlineValue = false;
    // Splits at the first '=', so a value may contain more of them: "--zero-from=annotation:a=b"
    // gives the value "annotation:a=b". `inlineValue` tells "--rate=", an empty value, from
    // "--rate", which takes the next argument.
    if (name.rfind("--", 0) == 0 && name.find('=') != std::string::npos) {
      value = name.substr(name.find('=') + 1);
      name = name.substr(0, name.find('='));
      inlineValue = true;
    }
    // "-" alone is an operand (standard input or output by convention), as
    // is a negative number where a command takes operands.
    if (name.size() < 2 || name[0] != '-') {
      if (!line.operand) throw UsageError("unexpected argument '" + args[i] + "'");
      line.operand(args[i]);
      continue;
    }
    const Option* option = Find(line, name);
    if (!option) throw UsageError("unknown option " + name);
    if (!option->value) {
      if (inlineValue) throw UsageError(name + " takes no value");
      option->take(std::string());
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value (" + option->value + ")");
      // Takes the next argument whatever it looks like, so `--zero -5` passes -5 as the value.
      // Advancing i keeps it from being parsed again as an argument of its own.
      value = args[++i];
    }
    option->take(value);
  }
  return true;
}

std::string CommandHelp(const CommandLine& line) {
  std::string text = line.synopsis;
  if (line.details) text += line.details;
  size_t width = 0;
  std::vector<Option> all = line.options;
  if (line.opensRecordings) all.insert(all.end(), ReaderOptions().begin(), ReaderOptions().end());
  for (const Option& o : all) width = std::max(width, Label(o).size());
  // The column where help texts start: two spaces, the widest label, two spaces. Continuation
  // lines are indented by the same amount to line up with the first.
  const std::string indent(2 + width + 2, ' ');
  if (!all.empty()) text += "\n";
  for (const Option& o : all) {
    std::string label = Label(o);
    // `width` is the largest label size, so the subtraction cannot wrap. At width 20 the 8
    // characters of "--rate R" are followed by 14 spaces, and the text starts after column 24.
    text += "  " + label + std::string(width - label.size() + 2, ' ');
    for (const char* p = o.help; *p; ++p) {
      text += *p;
      if (*p == '\n') text += indent;
    }
    text += "\n";
  }
  if (line.epilogue) text += line.epilogue;
  return text;
}

// The lambdas copy the pointer, so *dialect must outlive the returned options. A field whose
// option is not given keeps the value the caller set.
std::vector<Option> CsvDialectOptions(CsvDialect* dialect) {
  return {
      {"--csv-separator", "SEP",
       "a CSV recording's separator where its first lines leave it in doubt:\n"
       "comma, semicolon, tab (or the character itself)",
       [dialect](const std::string& v) {
         if (v == "comma" || v == ",")
           dialect->separator = ',';
         else if (v == "semicolon" || v == ";")
           dialect->separator = ';';
         else if (v == "tab" || v == "\t")
           dialect->separator = '\t';
         else
           throw UsageError("--csv-separator '" + v + "': choose comma, semicolon or tab");
       }},
      {"--csv-decimal", "POINT",
       "a CSV recording's decimal point, . or , (default: ., and , too where\n"
       "the separator is not a comma)",
       [dialect](const std::string& v) {
         if (v != "." && v != ",") throw UsageError("--csv-decimal '" + v + "': give . or ,");
         dialect->decimal = v[0];
       }},
      {"--rate", "R",
       "the samples per second of a CSV recording without a time column (it\n"
       "also takes the rows of one with uneven times as evenly spaced)",
       [dialect](const std::string& v) {
         char* end = nullptr;
         const double r = std::strtod(v.c_str(), &end);
         // Requires the whole text to be used up, so "250" passes and "250Hz" does not. The
         // comparisons are written negated because NaN compares false with everything and is
         // thereby refused too; infinity fails the upper bound.
         if (v.empty() || *end != '\0' || !(r > 0) || !(r < 1e9))
           throw UsageError("--rate '" + v + "': give the samples per second, a number above 0");
         dialect->rate = r;
       }},
  };
}

int ReportUsageError(const CommandLine& line, const UsageError& error) {
  std::fprintf(stderr, "vxhost %s: %s\n\n%s`vxhost %s --help` describes every option.\n", line.command, error.what(),
               line.synopsis, line.command);
  return kExitUsage;
}

int RunReportingFailures(const CommandLine& line, const std::function<int()>& work) {
  // The handlers go from narrow to broad: std::bad_alloc is itself a std::exception and would
  // otherwise get the general message. The last two fall through to the shared kExitFailed.
  try {
    return work();
  } catch (const UsageError& e) {
    return ReportUsageError(line, e);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "vxhost %s: out of memory\n", line.command);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vxhost %s: %s\n", line.command, e.what());
  }
  return kExitFailed;
}

}  // namespace vxhost
