// The record-by-record writer and recovery: whole records while the
// header says -1, the count on a clean finish, onsets and whole
// annotations, a failed write cut back to whole records, and a file that
// was not closed made whole for EDFlib.
#define _FILE_OFFSET_BITS 64
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "edf_read_back.h"
#include "recordings/edf_reader.h"
#include "recordings/edf_recover.h"
#include "recordings/edf_stream_writer.h"
#include "recordings/file_recording.h"
#include "test_files.h"

namespace vxhost {
namespace {

using rectest::ScratchDir;

EdfStreamLayout TwoSignals(bool discontinuous, int32_t annotationBytes = 256) {
  EdfStreamLayout layout;
  layout.header.startDateTime = "2024-05-01 10:00:00";
  layout.header.recordSeconds = 0.5;
  for (int k = 0; k < 2; ++k) {
    EdfOutputSignal s;
    s.label = k == 0 ? "Photometer" : "Lamp";
    s.unit = "V";
    s.physicalMin = "-1";
    s.physicalMax = "1";
    s.samplesPerRecord = k == 0 ? 4 : 2;
    layout.header.signals.push_back(s);
  }
  layout.discontinuous = discontinuous;
  layout.annotationBytes = annotationBytes;
  return layout;
}

// Record r: level 100 r + i in every sample.
std::vector<int32_t> Levels(int r) {
  std::vector<int32_t> v(6);
  for (size_t i = 0; i < v.size(); ++i) v[i] = 100 * r + static_cast<int32_t>(i) - 300;
  return v;
}

int64_t SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

std::string CountField(const std::string& path) {
  std::string bytes = rectest::ReadFile(path);
  return bytes.substr(236, 8);
}

TEST(StreamWriter, SaysMinusOneWhileRecordingAndTheCountOnFinish) {
  ScratchDir dir;
  const std::string path = dir / "live.edf";
  {
    EdfStreamWriter w(path, TwoSignals(false), false);
    for (int r = 0; r < 3; ++r) w.writeRecord(0.5 * r, Levels(r).data());
    EXPECT_EQ(CountField(path), "-1      ");
    EXPECT_EQ(SizeOf(path), w.headerBytes() + 3 * w.recordBytes());
    // Read while it is being written: every record so far.
    auto reader = EdfReader::Open(path);
    EXPECT_EQ(reader->header().records, 3);
    w.finish();
  }
  EXPECT_EQ(CountField(path), "3       ");
  auto reader = EdfReader::Open(path);
  ASSERT_EQ(reader->header().records, 3);
  EXPECT_TRUE(reader->notices().empty());
  std::vector<int32_t> photometer(12), lamp(6);
  int32_t* out[] = {photometer.data(), lamp.data()};
  reader->readDigital({EdfSampleRange{0, 0, 12}, EdfSampleRange{1, 0, 6}}, out);
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(photometer[static_cast<size_t>(4 * r + i)], Levels(r)[static_cast<size_t>(i)]);
  EXPECT_EQ(lamp[5], Levels(2)[5]);
  rectest::EdfReadBack strict(path);
  EXPECT_GE(strict.handle, 0) << "EDFlib refuses the finished file";
}

TEST(StreamWriter, EachRecordKeepsItsOnsetAndAnnotationsStayWholeAndInOrder) {
  ScratchDir dir;
  const std::string path = dir / "gaps.edf";
  const std::string longText(150, 'x');
  {
    EdfStreamWriter w(path, TwoSignals(true, 200), false);
    for (int n = 0; n < 6; ++n)
      w.annotate(0.25 * n, n == 1 ? 0.5 : -1, "note " + std::to_string(n) + " " + longText.substr(0, 40));
    w.annotate(2, -1, longText);
    // Cleaned as the results' writer cleans a text: a byte that is not
    // UTF-8, or a control character, becomes U+FFFD.
    w.annotate(2.5, -1, "bad \xFF byte\x14 end");
    const double onsets[] = {0, 0.5, 30, 30.5, 31};
    for (int r = 0; r < 5; ++r) w.writeRecord(onsets[r], Levels(r).data());
    EXPECT_EQ(w.pendingAnnotations(), 0u);
    w.finish();
  }
  auto reader = EdfReader::Open(path);
  ASSERT_TRUE(reader->header().discontinuous);
  ASSERT_EQ(reader->runs().size(), 2u);
  EXPECT_DOUBLE_EQ(reader->runs()[1].onsetSeconds, 30);
  EXPECT_EQ(reader->runs()[1].records, 3);
  const std::vector<EdfAnnotation>& a = reader->annotations();
  ASSERT_EQ(a.size(), 8u);
  for (size_t n = 0; n < 6; ++n) {
    EXPECT_EQ(a[n].text, "note " + std::to_string(n) + " " + longText.substr(0, 40));
    EXPECT_DOUBLE_EQ(a[n].onsetSeconds, 0.25 * static_cast<double>(n));
  }
  EXPECT_DOUBLE_EQ(a[1].durationSeconds, 0.5);
  EXPECT_EQ(a[6].text, longText);
  EXPECT_EQ(a[7].text, "bad \xEF\xBF\xBD byte\xEF\xBF\xBD end");
  // They did not fit one record's 200 bytes: later records took the rest.
  EXPECT_GT(a[6].record, 0);
}

TEST(StreamWriter, AnExistingFileIsReplacedOnlyWhenAsked) {
  ScratchDir dir;
  const std::string path = dir / "there.edf";
  rectest::WriteFile(path, "keep me");
  EXPECT_THROW(EdfStreamWriter(path, TwoSignals(false), false), RecordingError);
  EXPECT_EQ(rectest::ReadFile(path), "keep me");
  EdfStreamWriter w(path, TwoSignals(false), true);
  w.finish();
}

TEST(StreamWriter, AWriteThatFailsLeavesTheRecordsBeforeItWhole) {
  ScratchDir dir;
  const std::string path = dir / "full.edf";
  EdfStreamWriter w(path, TwoSignals(false), false);
  for (int r = 0; r < 2; ++r) w.writeRecord(0.5 * r, Levels(r).data());
  // The file may not grow past the middle of the fourth record: the fourth
  // write fails part of the way, as on a full disk.
  struct rlimit old;
  ::getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit limit = old;
  limit.rlim_cur = static_cast<rlim_t>(w.headerBytes() + 3 * w.recordBytes() + w.recordBytes() / 2);
  ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  w.writeRecord(1.0, Levels(2).data());
  w.annotate(1.6, -1, "said while the disk filled");
  try {
    w.writeRecord(1.5, Levels(3).data());
    ADD_FAILURE() << "the write past the limit went through";
  } catch (const RecordingError& e) {
    EXPECT_NE(std::string(e.what()).find("keeps the 3 complete records"), std::string::npos) << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(SizeOf(path), w.headerBytes() + 3 * w.recordBytes());
  // The record that failed gives its annotation back; the last whole one
  // takes it at the end.
  EXPECT_EQ(w.pendingAnnotations(), 1u);
  w.finish();
  auto reader = EdfReader::Open(path);
  EXPECT_EQ(reader->header().records, 3);
  ASSERT_EQ(reader->annotations().size(), 1u);
  EXPECT_EQ(reader->annotations()[0].text, "said while the disk filled");
  EXPECT_DOUBLE_EQ(reader->recordOnset(2), 1.0);
  rectest::EdfReadBack strict(path);
  EXPECT_GE(strict.handle, 0) << "EDFlib refuses the file cut back at the full disk";
}

TEST(Recover, WritesTheCountAndDropsATornRecordSoThatEdflibReadsTheFile) {
  ScratchDir dir;
  const std::string path = dir / "killed.edf";
  int64_t recordBytes = 0;
  {
    EdfStreamWriter w(path, TwoSignals(false), false);
    for (int r = 0; r < 4; ++r) w.writeRecord(0.5 * r, Levels(r).data());
    recordBytes = w.recordBytes();
  }  // never finished: as a killed recorder leaves it
  rectest::WriteFile(path, rectest::ReadFile(path) + std::string(static_cast<size_t>(recordBytes / 3), '\x01'));
  EXPECT_EQ(InspectEdfEnd(path).headerCount, -1);
  EXPECT_EQ(EdfReader::Open(path)->header().records, 4) << "our reader drops the torn tail itself";
  {
    rectest::EdfReadBack strict(path);
    EXPECT_LT(strict.handle, 0) << "EDFlib took a count of -1";
  }
  const EdfFileEnd end = RecoverEdf(path);
  EXPECT_EQ(end.complete, 4);
  EXPECT_EQ(end.tornBytes, recordBytes / 3);
  EXPECT_EQ(CountField(path), "4       ");
  rectest::EdfReadBack strict(path);
  ASSERT_GE(strict.handle, 0) << "EDFlib refuses the recovered file";
  EXPECT_EQ(strict.hdr.datarecords_in_file, 4);
  EXPECT_EQ(strict.Digital(0).at(13), Levels(3)[1]);
  // Once whole, a file is left as it is.
  const std::string before = rectest::ReadFile(path);
  EXPECT_FALSE(RecoverEdf(path).needsRecovery());
  EXPECT_EQ(rectest::ReadFile(path), before);
}

}  // namespace
}  // namespace vxhost
