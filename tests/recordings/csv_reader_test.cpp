// Our CSV recording format: header rows, comma or tab, blocks and their
// input ranges, long blocks split, and every kind of bad row refused with
// the line and field named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recordings/file_recording.h"
#include "recordings/text_numbers.h"
#include "test_files.h"

namespace vxhost {
namespace {

// Writes a text to a scratch file and opens it through OpenRecording, the way in for almost every
// test here. The tests then compare the signals, blocks and notices of the recording with the
// text, and fetch samples with Read, which goes through readBlock. Texts that must be refused are
// expected to throw RecordingError, and the message is searched for the line and the reason. The
// same call serves both the format with 'channels' and 'rate' rows and plain spreadsheet exports.
// The file has to stay in place while the recording is in use, since a later readBlock notices
// when it has changed.
std::unique_ptr<FileRecording> OpenText(const rectest::ScratchDir& dir, const std::string& text,
                                        const std::string& name = "run.csv", const CsvDialect& csv = {}) {
  rectest::WriteFile(dir / name, text);
  OpenOptions options;
  options.csv = csv;
  return OpenRecording(dir / name, options);
}

// The block is a zero-based index into blocks(), not the group number, which starts at 1. The
// buffer must hold the block's full length before readBlock fills it.
std::vector<float> Read(FileRecording& rec, size_t block, size_t signal) {
  std::vector<float> v(static_cast<size_t>(rec.blocks()[block].length));
  rec.readBlock(block, signal, v.data());
  return v;
}

// The process's open file descriptors.
size_t OpenFileCount() {
  // The iterator holds a descriptor of its own on the folder, and that one is counted too. Only
  // the difference between two counts means anything.
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) n += entry.exists() ? 1 : 0;
  return n;
}

TEST(CsvReader, HeaderBlocksAndRangesComeThrough) {
  rectest::ScratchDir dir;
  auto rec = OpenText(dir,
                      "# photometer run\n"
                      "channels, Photometer, Lamp\n"
                      "units, V,\n"
                      "rate, 10\n"
                      "start, 2024-05-01 10:00:00\n"
                      "low, 0, -5\n"
                      "high, 5, 5\n"
                      "0.05, 1\n"
                      "0.06, 1.5\n"
                      "\n"
                      "block, 30\n"
                      "low, -1, -5\n"
                      "high, 1, 5\n"
                      "0.5, 2\n"
                      "# a comment between rows\n"
                      "-0.5, 2.5\n"
                      "0.25, 3\n"
                      "block\n"
                      "4.5, -1\n");
  EXPECT_EQ(rec->formatName(), "CSV");
  EXPECT_EQ(rec->startDateTime(), "2024-05-01 10:00:00");
  ASSERT_EQ(rec->signals().size(), 2u);
  EXPECT_EQ(rec->signals()[0].title, "Photometer");
  EXPECT_EQ(rec->signals()[0].unit, "V");
  EXPECT_EQ(rec->signals()[1].unit, "");
  EXPECT_DOUBLE_EQ(rec->signals()[0].sampleRate, 10);
  // A signal's physical range spans the ranges of all its blocks: 0 to 5 in the first and -1 to 1
  // in the others give -1 to 5.
  EXPECT_DOUBLE_EQ(rec->signals()[0].physicalMin, -1);
  EXPECT_DOUBLE_EQ(rec->signals()[0].physicalMax, 5);
  struct Expected {
    int32_t group;
    double start;
    int32_t length;
    double low0, high0;
  };
  // The third block keeps the range of the second.
  const Expected want[] = {{1, 0, 2, 0, 5}, {2, 30, 3, -1, 1}, {3, 30.3, 1, -1, 1}};
  // A 'block' row without a time starts where the block before it ends: the second starts at 30 s
  // and holds 3 rows at 10 per second, so the third starts at 30.3 s.
  ASSERT_EQ(rec->blocks().size(), 3u);
  for (size_t b = 0; b < 3; ++b) {
    EXPECT_EQ(rec->blocks()[b].group, want[b].group) << b;
    EXPECT_NEAR(rec->blocks()[b].startSeconds, want[b].start, 1e-9) << b;
    EXPECT_EQ(rec->blocks()[b].length, want[b].length) << b;
    EXPECT_DOUBLE_EQ(rec->blocks()[b].rangeLow[0], want[b].low0) << b;
    EXPECT_DOUBLE_EQ(rec->blocks()[b].rangeHigh[0], want[b].high0) << b;
  }
  // The comment row between the first two values takes up no sample, so the values stay adjacent.
  EXPECT_EQ(Read(*rec, 1, 0), (std::vector<float>{0.5f, -0.5f, 0.25f}));
  EXPECT_EQ(Read(*rec, 1, 1), (std::vector<float>{2, 2.5f, 3}));
  EXPECT_EQ(Read(*rec, 0, 1), (std::vector<float>{1, 1.5f}));
  ASSERT_EQ(rec->notices().size(), 1u);  // 4.5 V lies outside -1 .. 1
  EXPECT_NE(rec->notices()[0].find("block group 3: 1 values of 'Photometer' lie outside"), std::string::npos)
      << rec->notices()[0];
}

TEST(CsvReader, TabsWorkAndRangesDefaultToWhatTheRowsHold) {
  rectest::ScratchDir dir;
  auto rec = OpenText(dir, "channels\tA\tFlat\nrate\t1000\n1\t7\n-3\t7\n2.5\t7\nblock\n4\t7\n", "run.tsv");
  ASSERT_EQ(rec->blocks().size(), 2u);
  // Without 'low' and 'high' the range comes from the whole file, not from each block: the second
  // block holds only 4, yet its range is also -3 to 4.
  for (const BlockInfo& b : rec->blocks()) {
    EXPECT_DOUBLE_EQ(b.rangeLow[0], -3);
    EXPECT_DOUBLE_EQ(b.rangeHigh[0], 4);
    // A channel that never changes gets a range around its value.
    EXPECT_LT(b.rangeLow[1], 7);
    EXPECT_GT(b.rangeHigh[1], 7);
  }
  // Three rows at 1000 per second put the second block at 0.003 s.
  EXPECT_NEAR(rec->blocks()[1].startSeconds, 0.003, 1e-12);
  EXPECT_EQ(Read(*rec, 0, 0), (std::vector<float>{1, -3, 2.5f}));
}

// A column's printed step is its finest last digit over the whole file, in
// any notation; binary formats print none.
TEST(CsvReader, EachColumnKnowsTheFinestDigitItPrints) {
  // The exponent is that of the last written digit, trailing zeros included: "-0.50" gives -2. A
  // power of ten shifts it, so "1.23e-5" gives -2 - 5 = -7 and "+0.1e1" gives -1 + 1 = 0.
  const std::pair<const char*, int> exponents[] = {{"1.234", -3}, {"12", 0},   {" -0.50 ", -2}, {"1.23e-5", -7},
                                                   {"5e2", 2},    {"1E+3", 3}, {"7.", 0},       {"+0.1e1", 0}};
  for (const auto& [text, exponent] : exponents) EXPECT_EQ(LastDigitExponent(text), exponent) << text;
  rectest::ScratchDir dir;
  auto rec = OpenText(dir, "channels,A,B\nrate,10\n1.5,100\n2.25,2e2\nblock\n3,1.5e-3\n", "run.csv");
  ASSERT_EQ(rec->signals().size(), 2u);
  // Column A prints 1.5, 2.25 and 3, so its finest digit is the hundredths. In column B, 1.5e-3
  // ends at 10^-4, finer than 100 and 2e2.
  EXPECT_DOUBLE_EQ(rec->signals()[0].printedStep, 0.01);
  EXPECT_DOUBLE_EQ(rec->signals()[1].printedStep, 1e-4);
}

TEST(CsvReader, LongBlockSplitsIntoBlocksOfOneGroup) {
  rectest::ScratchDir dir;
  std::string text = "channels,Photometer\nrate,100\n";
  // This makes 65544 rows, two full blocks of 32767 and a rest of 10.
  const int rows = 2 * 32767 + 10;
  for (int i = 0; i < rows; ++i) {
    // Row 40000 falls inside the second block, which holds rows 32767 to 65533, so reading that
    // block has to step over the comment without losing or shifting a sample.
    if (i == 40000) text += "# comment inside the rows\n";
    text += std::to_string(i) + "\n";
  }
  text += "block,1000\n-1\n";
  auto rec = OpenText(dir, text);
  ASSERT_EQ(rec->blocks().size(), 4u);
  const int32_t lengths[] = {32767, 32767, 10, 1};
  // Splitting a long run of rows does not start a new group; only the 'block' row does.
  const int32_t groups[] = {1, 1, 1, 2};
  for (size_t b = 0; b < 4; ++b) {
    EXPECT_EQ(rec->blocks()[b].length, lengths[b]);
    EXPECT_EQ(rec->blocks()[b].group, groups[b]);
  }
  // A split block starts at its first row's time: 32767 rows at 100 per second are 327.67 s.
  EXPECT_NEAR(rec->blocks()[1].startSeconds, 327.67, 1e-9);
  std::vector<float> v = Read(*rec, 1, 0);
  EXPECT_EQ(v.front(), 32767);
  EXPECT_EQ(v.back(), 2 * 32767 - 1);
  EXPECT_EQ(Read(*rec, 2, 0).back(), rows - 1);
  EXPECT_EQ(Read(*rec, 3, 0).front(), -1);
}

TEST(CsvReader, BadRowsNameTheLineAndTheField) {
  rectest::ScratchDir dir;
  const std::string head = "channels,Photometer,Lamp\nunits,V,V\nrate,10\n";
  struct Bad {
    const char* what;
    std::string text;
    const char* says;
  };
  const Bad cases[] = {
      {"too few fields", head + "1,2\n3\n", ":5: 1 fields, but 'channels' names 2 channels"},
      {"too many fields", head + "1,2,3\n", ":4: 3 fields, but 'channels' names 2"},
      {"not a number", head + "1,2\n3,x4\n", ":5: field 2 ('Lamp'): 'x4' is not a number"},
      {"NaN is not a number", head + "1,nan\n", ":4: field 2 ('Lamp'): 'nan' is not a number"},
      {"empty field", head + "1,\n", ":4: field 2 ('Lamp'): '' is not a number"},
      {"unknown word", head + "time,1\n", ":4: 'time' is neither a number nor a header word"},
      {"no channels", "rate,10\n1,2\n", ":2: a data row before the 'channels' row"},
      {"no rate", "channels,A\n1\n", ":2: a data row before the 'rate' row"},
      {"bad rate", "channels,A\nrate,-1\n", ":2: 'rate' takes one number above 0"},
      {"units count", "channels,A,B\nunits,V\n", ":2: 'units' has 1 fields, but 'channels' names 2"},
      {"bad start", head + "start,1.5.2024\n", ":4: 'start' takes the recording's start as YYYY-MM-DD hh:mm:ss"},
      {"rate after data", head + "1,2\nrate,20\n", ":5: 'rate' must come before the first data row"},
      {"range inside a block", head + "1,2\nlow,0,0\n", ":5: 'low' must come before the first row of a block"},
      {"low without high", head + "low,0,0\n1,2\n", ":4: 'low' without 'high'"},
      {"low above high", head + "low,0,3\nhigh,1,2\n1,2\n", ":5: the input range of 'Lamp' is 3 to 2"},
      {"range not a number", head + "low,0,zero\n", ":4: field 3 (low of 'Lamp'): 'zero' is not a number"},
      {"empty block", head + "1,2\nblock\nblock\n3,4\n", ":6: the block started at line 5 has no data rows"},
      {"empty last block", head + "1,2\nblock\n", ":5: the block started here has no data rows"},
      {"block going back", head + "block,10\n1,2\nblock,5\n3,4\n",
       ":6: the block starts at 5 s, before the block before it ends (10.1 s)"},
      {"no rows", head, "holds no data rows"},
  };
  // Counted before the refusals, so that a descriptor left open by any of them shows in the
  // comparison after the loop.
  const size_t filesOpen = OpenFileCount();
  for (const Bad& c : cases) {
    try {
      OpenText(dir, c.text);
      // ADD_FAILURE does not leave the loop, so one run reports every text that was wrongly
      // accepted.
      ADD_FAILURE() << c.what << ": opened";
    } catch (const RecordingError& e) {
      const std::string m = e.what();
      // Searching backwards from position 0 can match only at the start, so this asks that the
      // message begins with the file's path.
      EXPECT_EQ(m.rfind(dir / "run.csv", 0), 0u) << c.what << ": " << m;
      EXPECT_NE(m.find(c.says), std::string::npos) << c.what << ": " << m;
    }
  }
  EXPECT_EQ(OpenFileCount(), filesOpen) << "a refused file is closed";
}

// What an instrument exports: a byte-order mark, CRLF, quoted names with
// their units in parentheses or brackets, a time column whose steps give
// the rate.
TEST(SpreadsheetCsv, AnInstrumentsExportReadsWithItsNamesUnitsAndRate) {
  rectest::ScratchDir dir;
  // The comma in "Lamp, monitor [V]" is inside quotes and must not split the field.
  std::string text = "\xEF\xBB\xBF\"Time (s)\",\"Photodiode (mV)\",\"Lamp, monitor [V]\"\r\n";
  // Times run from 5.00 in steps of 0.01. The zero is padded in by hand: row 7 must read 5.07, not
  // 5.7, or the steps would be uneven.
  for (int i = 0; i < 40000; ++i)
    text += std::to_string(5 + i / 100) + "." + (i % 100 < 10 ? "0" : "") + std::to_string(i % 100) + "," +
            (i % 2 ? "12.366" : "873.21") + ",\"5.01\"\r\n";
  auto rec = OpenText(dir, text, "export.csv");
  EXPECT_EQ(rec->formatName(), "CSV (spreadsheet)");
  ASSERT_EQ(rec->signals().size(), 2u);  // the time column is the time
  EXPECT_EQ(rec->signals()[0].title, "Photodiode");
  EXPECT_EQ(rec->signals()[0].unit, "mV");
  EXPECT_EQ(rec->signals()[1].title, "Lamp, monitor");
  EXPECT_EQ(rec->signals()[1].unit, "V");
  // Steps of 0.01 s give 100 samples per second.
  EXPECT_DOUBLE_EQ(rec->signals()[0].sampleRate, 100);
  // The column mixes 12.366 and 873.21; the finer of the two sets the step.
  EXPECT_DOUBLE_EQ(rec->signals()[0].printedStep, 0.001);
  ASSERT_EQ(rec->blocks().size(), 2u);  // 40000 rows: a block of 32767 and the rest, one group
  EXPECT_EQ(rec->blocks()[1].group, 1);
  // The first value of the time column becomes the start of the recording, and later blocks count
  // on from it.
  EXPECT_DOUBLE_EQ(rec->blocks()[0].startSeconds, 5);
  EXPECT_NEAR(rec->blocks()[1].startSeconds, 5 + 327.67, 1e-9);
  const std::vector<float> v = Read(*rec, 1, 0);
  EXPECT_FLOAT_EQ(v[0], 12.366f);  // row 32767 is odd
  EXPECT_FLOAT_EQ(Read(*rec, 0, 1)[3], 5.01f);
}

// What a spreadsheet in another locale exports: semicolons, decimal commas,
// times in milliseconds; a tab-separated file without a header or a time
// column reads with the rate it is told.
TEST(SpreadsheetCsv, SemicolonsDecimalCommasAndATabFileWithItsRateGiven) {
  rectest::ScratchDir dir;
  auto rec = OpenText(dir, "Time [ms];Photodiode [mV];Reference [mV]\n0;12,366;1,5\n20;873,21;1,25\n40;100,5;1\n",
                      "locale.csv");
  ASSERT_EQ(rec->signals().size(), 2u);
  // The header says ms, so a step of 20 is 0.02 s and the rate is 50.
  EXPECT_DOUBLE_EQ(rec->signals()[0].sampleRate, 50);
  const std::vector<float> v = Read(*rec, 0, 0);
  EXPECT_FLOAT_EQ(v[1], 873.21f);
  EXPECT_FLOAT_EQ(Read(*rec, 0, 1)[1], 1.25f);

  CsvDialect rate;
  // Nothing in the next text tells its rate, so the caller has to; a file with neither a time
  // column nor a given rate is refused.
  rate.rate = 25;
  rec = OpenText(dir, "0.5\t1\n0.25\t2\n", "plain.tsv", rate);
  ASSERT_EQ(rec->signals().size(), 2u);
  // With no header row the columns are named by their number, counted from 1, and the first row
  // already counts as data.
  EXPECT_EQ(rec->signals()[0].title, "column 1");
  EXPECT_DOUBLE_EQ(rec->signals()[1].sampleRate, 25);
  EXPECT_FLOAT_EQ(Read(*rec, 0, 0)[1], 0.25f);
}

TEST(SpreadsheetCsv, WhatCannotBeReadNamesTheLineAndHowToTellTheReader) {
  rectest::ScratchDir dir;
  const std::string head = "Time (s),Photodiode (mV)\n";
  struct Bad {
    const char* what;
    std::string text;
    const char* says;
  };
  const Bad cases[] = {
      {"uneven times", head + "0,1\n0.01,2\n0.02,3\n0.05,4\n",
       ":5: the time column 'Time' steps by 0.03 s here and by 0.01 s before: the rows are not evenly spaced"},
      {"a row short of a field", head + "0,1\n0.01\n", ":3: 1 fields, but the first row has 2"},
      {"decimal commas in a comma file", head + "0,\"1,5\"\n",
       "'1,5' is not a number (with decimal commas, give "
       "--csv-decimal ,)"},
      {"no time column", "Photodiode (mV)\n1\n2\n", "has no time column (one named time, t or seconds"},
      {"a header alone", head, "holds no rows of data, only its header row"},
      {"a word among the numbers", head + "0,1\n0.01,high\n", ":3: field 2 ('Photodiode'): 'high' is not a number"},
  };
  for (const Bad& c : cases) {
    try {
      OpenText(dir, c.text, "bad.csv");
      ADD_FAILURE() << c.what << ": opened";
    } catch (const RecordingError& e) {
      // The text is looked for anywhere in the message, as some of these refusals concern the
      // whole file and their expected text has no line number.
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

// A row of far more columns than the host could keep is refused at once,
// before it is split, in either format.
TEST(CsvReader, ARowOfTooManyColumnsIsRefusedBeforeItIsSplit) {
  rectest::ScratchDir dir;
  const std::string wide(2 * 1000000 - 1, ',');  // a million empty fields
  const struct {
    std::string text;
    const char* line;
  } cases[] = {{"Time (s),Photodiode (mV)\n" + wide + "\n", "wide.csv:2: "},
               {std::string("channels,A\nrate,10\n") + "1" + wide + "\n", "wide.csv:3: "}};
  for (const auto& c : cases) {
    try {
      OpenText(dir, c.text, "wide.csv");
      ADD_FAILURE() << "opened";
    } catch (const RecordingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("a CSV recording has at most 4096 columns"), std::string::npos) << e.what();
    }
  }
}

TEST(CsvReader, AFileChangedAfterOpeningIsReportedNotMisread) {
  rectest::ScratchDir dir;
  auto rec = OpenText(dir, "channels,A\nrate,1\n1\n2\n3\n");
  // The new text is exactly as long as the old one, since "2\n3\n" and "abc\n" are both four
  // bytes. A check of the file's size alone would not notice the change.
  rectest::WriteFile(dir / "run.csv", "channels,A\nrate,1\n1\nabc\n");
  // The buffer is sized for the three rows seen at opening, as that is the length the block still
  // has.
  std::vector<float> v(3);
  try {
    rec->readBlock(0, 0, v.data());
    ADD_FAILURE() << "read a changed file";
  } catch (const RecordingError& e) {
    EXPECT_NE(std::string(e.what()).find("has changed since it was opened"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vxhost
