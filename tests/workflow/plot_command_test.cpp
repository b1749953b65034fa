// compute --plot run as a person runs it, on the example recording: the
// format chosen by the name, the size in the format's units, a batch's
// folder of plots, the options refused before anything is written, and a
// plot without values written with its reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "edf_plus_file.h"
#include "run_vxhost.h"
#include "test_files.h"

namespace {

using rectest::ScratchDir;
using rectest::Vxhost;

const std::string kExampleEdf = std::string(VX_EXAMPLE_DIR) + "/photometer.edf";

// The example calibrated from its own dark and blank steps, summarised per
// annotated step, with `more` options.
std::vector<std::string> Example(std::vector<std::string> more) {
  // The list names no output, so each caller passes its own -o or --out-dir in `more`.
  std::vector<std::string> args = {"compute",        kExampleEdf,
                                   "--channel",      "1",
                                   "--zero-from",    "annotation:Dark (shutter closed), 0 %T",
                                   "--hundred-from", "annotation:Blank, 100 %T",
                                   "--by",           "annotations"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// What a poppler tool prints about a PDF: pdfinfo its pages, pdftotext its words.
std::string Poppler(const std::string& tool, const std::string& path) {
  // Single quotes keep a path with spaces as one shell word. The trailing "-" makes pdftotext
  // write to standard output instead of a file beside the PDF, and 2>&1 puts the tool's own errors
  // into the text that a failure shows.
  FILE* pipe = ::popen((tool + " '" + path + "'" + (tool == "pdftotext" ? " -" : "") + " 2>&1").c_str(), "r");
  std::string text;
  if (!pipe) return text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
  // The exit status is known only once the output has been read to its end and the pipe is closed.
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return one.
  EXPECT_EQ(::pclose(pipe), 0) << tool << " failed (scripts/setup.sh installs poppler-utils): " << text;
  return text;
}

// Reads four bytes, most significant first, as PNG stores its numbers; `at + 3` must lie within
// the string. Each byte passes through unsigned char so that one of 0x80 or more is not
// sign-extended over the higher bytes. 1600 is stored as 00 00 06 40, read as 6 * 256 + 64.
uint32_t Be32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<unsigned char>(bytes[at + 3]);
}

TEST(PlotFiles, ThePlotsNameSaysItsFormatAndAPdfKeepsItsWordsAsText) {
  ScratchDir dir;
  auto r = Vxhost(Example({"--plot", dir / "plot.pdf", "-o", dir / "a.csv"}), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("wrote " + (dir / "plot.pdf") + " (plot, 297 x 210 mm PDF)"), std::string::npos) << r.out;
  EXPECT_EQ(rectest::ReadFile(dir / "plot.pdf").substr(0, 5), "%PDF-");
  // 297 mm / 25.4 * 72 = 841.89 points and 210 mm gives 595.276, which pdfinfo recognises as A4.
  EXPECT_NE(Poppler("pdfinfo", dir / "plot.pdf").find("841.89 x 595.276 pts (A4)"), std::string::npos);
  const std::string words = Poppler("pdftotext", dir / "plot.pdf");
  // The step values follow from the labels: absorbance is -log10 of the transmittance, so 50 %T
  // gives 0.301 and 10 %T gives 1.000. The piece ending in "recorded " stops before the date, so
  // the date is not tested here.
  for (const char* text :
       {"photometer.edf: Photometer A, the absorbance of 'Photometer'", "Absorbance (AU)",
        "Recording time (s), gaps included", "Sample A, 50 %T: 0.301", "Sample B, 10 %T: 1.000",
        "photometer.edf, recorded ", "0 %T = 0.04998560 V (the mean over annotation:Dark (shutter closed), 0 %T)",
        "100 %T = 4.79995268 V (the mean over annotation:Blank, 100 %T)"})
    EXPECT_NE(words.find(text), std::string::npos) << "'" << text << "' not in:\n" << words;

  r = Vxhost(Example({"--plot", dir / "letter.pdf", "--plot-size", "11x8.5in", "-o", dir / "b.csv"}), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("(plot, 11 x 8.5 in PDF)"), std::string::npos) << r.out;
  EXPECT_NE(Poppler("pdfinfo", dir / "letter.pdf").find("792 x 612 pts (letter)"), std::string::npos);

  r = Vxhost(Example({"--plot", dir / "plot.svg", "-o", dir / "c.csv"}), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string svg = rectest::ReadFile(dir / "plot.svg");
  EXPECT_EQ(svg.substr(0, 5), "<?xml");
  EXPECT_NE(svg.find("width=\"841.889764pt\""), std::string::npos);
  EXPECT_NE(svg.find(">Sample C, 1 %T: 2.000</text>"), std::string::npos);

  r = Vxhost(Example({"--plot", dir / "wide.png", "--plot-size", "1600x900", "-o", dir / "d.csv"}), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string png = rectest::ReadFile(dir / "wide.png");
  // Width and height occupy bytes 16 to 23, after the 8-byte signature and the header chunk's
  // length and type, so the size is asserted before Be32 indexes there.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(Be32(png, 16), 1600u);
  EXPECT_EQ(Be32(png, 20), 900u);
  EXPECT_NE(r.out.find("(plot, 1600 x 900 px PNG)"), std::string::npos) << r.out;
}

TEST(PlotFiles, PlotOptionsNoJobCouldDrawAreRefusedBeforeAnythingIsWritten) {
  ScratchDir dir;
  ::mkdir((dir / "out").c_str(), 0755);
  ::mkdir((dir / "plots").c_str(), 0755);
  const std::string png = dir / "out/p.png", csv = dir / "out/a.csv";
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--plot", png, "--plot-size", "300x200", "-o", csv},
       "--plot-size '300x200': too small for the plot's text; a PNG is at least 640 x 360 pixels"},
      {{"--plot", dir / "out/p.pdf", "--plot-size", "100x60mm", "-o", csv},
       "--plot-size '100x60mm': too small for the plot's text; a PDF is at least 160 x 100 mm (6.3 x 4 in)"},
      {{"--plot", png, "--plot-size", "297x210mm", "-o", csv}, "a PNG's size is in pixels (1600x900)"},
      {{"--plot", dir / "out/p.svg", "--plot-size", "1600x900", "-o", csv}, "an SVG's size is a page's, in mm or in"},
      {{"--plot-size", "1600x900", "-o", csv}, "--plot-size goes with --plot FILE"},
      {{"--plot", png, "--plot-format", "svg", "-o", csv}, "--plot-format goes with --plot DIR"},
      {{"--out-dir", dir / "out", "--plot", dir / "plots", "--plot-format", "gif"},
       "--plot-format 'gif': choose png, svg or pdf"},
  };
  for (const auto& c : cases) {
    auto r = Vxhost(Example(c.args), dir);
    EXPECT_EQ(r.code, 2) << c.says << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The cases share these two folders, created empty beforehand: a file left by one run shows up
    // here and would also fail the cases after it.
    EXPECT_TRUE(rectest::FolderEntries(dir / "out").empty()) << c.says;
    EXPECT_TRUE(rectest::FolderEntries(dir / "plots").empty()) << c.says;
  }
}

TEST(PlotFolders, ABatchDrawsEachPlotInTheFormatAskedAndOneRecordingWithOutDirToo) {
  ScratchDir dir;
  for (const char* folder : {"in", "out", "plots", "one", "one-plots"}) ::mkdir((dir / folder).c_str(), 0755);
  const std::string bytes = rectest::ReadFile(kExampleEdf);
  // Two copies of the same bytes, so the names of the plots can come only from the files' names
  // and not from their contents.
  rectest::WriteFile(dir / "in/a.edf", bytes);
  rectest::WriteFile(dir / "in/b.edf", bytes);
  auto r =
      Vxhost({"compute", dir / "in/a.edf", dir / "in/b.edf", "--channel", "1", "--zero", "0.05", "--hundred", "4.8",
              "--out-dir", dir / "out", "--plot", dir / "plots", "--plot-format", "svg", "--plot-size", "200x120mm"},
             dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(rectest::FolderEntries(dir / "plots"), (std::vector<std::string>{"a-absorbance.svg", "b-absorbance.svg"}));
  // 200 mm / 25.4 * 72 = 566.929134 points: the size given once applies to the batch's second plot
  // as well.
  EXPECT_NE(rectest::ReadFile(dir / "plots/b-absorbance.svg").find("width=\"566.929134pt\""), std::string::npos);

  // One input with --out-dir makes --plot name a folder too; with neither --plot-format nor
  // --plot-size the plot is a PNG of 1000 x 420 pixels.
  r = Vxhost({"compute", dir / "in/a.edf", "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--out-dir",
              dir / "one", "--plot", dir / "one-plots"},
             dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(rectest::FolderEntries(dir / "one-plots"), (std::vector<std::string>{"a-absorbance.png"}));
  EXPECT_NE(r.out.find("wrote " + (dir / "one-plots") + "/a-absorbance.png (plot, 1000 x 420 px PNG)"),
            std::string::npos)
      << r.out;
}

TEST(PlotEmpty, APlotWithoutValuesIsWrittenWithItsReasonAndTheSummarySaysSo) {
  ScratchDir dir;
  // A detector that never leaves 0.05 V, calibrated so that all of it lies
  // below 0 %T.
  edfplusfile::Layout layout;
  layout.signals = {edfplusfile::Signal{"Detector", "V", -0.1, 5.0, -32768, 32767, 100, "", ""}};
  std::string edf = edfplusfile::Header(layout, 10);
  const std::vector<double> v(100, 0.05);
  // One buffer serves the ten records: its 100 values match the 100 samples per record in the
  // layout, and AppendRecord is handed one pointer for the layout's one signal.
  for (int s = 0; s < 10; ++s) edfplusfile::AppendRecord(layout, &edf, s, {v.data()});
  rectest::WriteFile(dir / "dark.edf", edf);
  // 0 %T at 1 V and 100 %T at 2 V put 0.05 V at (0.05 - 1) / (2 - 1) = -95 %T, which has no
  // logarithm and so no absorbance.
  auto r = Vxhost({"compute", dir / "dark.edf", "--channel", "1", "--zero", "1", "--hundred", "2", "--plot",
                   dir / "dark.svg", "-o", dir / "dark.csv"},
                  dir);
  // An empty plot is a result and not an error: the exit code is 0, with the reason in the summary
  // line and again in the drawing.
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("wrote " + (dir / "dark.svg") +
                       " (plot, 297 x 210 mm SVG, empty: no sample has a value: %T is at or below 0 throughout)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(rectest::ReadFile(dir / "dark.svg")
                .find(">No trace: no sample has a value: %T is at or below 0 "
                      "throughout</text>"),
            std::string::npos);
}

}  // namespace
