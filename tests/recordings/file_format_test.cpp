// Which reader a file reaches, from its first bytes; anything that is not
// EDF, BDF, GDF or our CSV is refused before BioSig sees it.
#include <gtest/gtest.h>

#include <string>

#include "recordings/biosig_recording.h"
#include "recordings/file_format.h"
#include "recordings/file_recording.h"
#include "test_files.h"

namespace vxhost {
namespace {

// Builds a 256-byte header with blanks between the magic bytes and the text at offset 192. For
// EDF+C that is 8 bytes, 184 blanks, 5 bytes and 59 blanks. The text may have at most 64 bytes,
// since a longer one would make the unsigned length of the padding wrap round.
std::string At192(const std::string& start, const std::string& reserved) {
  std::string h = start;
  h.resize(192, ' ');
  return h + reserved + std::string(256 - 192 - reserved.size(), ' ');
}

// The first bytes and the name are separate inputs, so a case can set them against each other.
struct Known {
  const char* what;
  std::string head;
  const char* name;
  RecordingFormat format;
};

TEST(FileFormat, KnownFormatsAreRecognisedByTheirFirstBytes) {
  // The BDF literals are split after \xFF because B is a hexadecimal digit and would otherwise be
  // read as part of the escape. The CSV cases show three ways in: the extension in either case, a
  // first row of channels, and a leading comment, the last two with names that say nothing.
  const Known cases[] = {
      {"plain EDF", At192("0       ", ""), "a.edf", RecordingFormat::kEdf},
      {"EDF+C", At192("0       ", "EDF+C"), "a.rec", RecordingFormat::kEdfPlusContinuous},
      {"EDF+D", At192("0       ", "EDF+D"), "a.edf", RecordingFormat::kEdfPlusDiscontinuous},
      {"BDF",
       At192("\xFF"
             "BIOSEMI",
             "24BIT"),
       "a.bdf", RecordingFormat::kBdf},
      {"BDF+C",
       At192("\xFF"
             "BIOSEMI",
             "BDF+C"),
       "a.bdf", RecordingFormat::kBdfPlusContinuous},
      {"BDF+D",
       At192("\xFF"
             "BIOSEMI",
             "BDF+D"),
       "a.bdf", RecordingFormat::kBdfPlusDiscontinuous},
      {"GDF 2", "GDF 2.10" + std::string(248, '\0'), "a.gdf", RecordingFormat::kGdf},
      {"GDF 1", "GDF 1.25" + std::string(248, ' '), "a.gdf", RecordingFormat::kGdf},
      // EDF bytes win over a misleading name.
      {"EDF named .csv", At192("0       ", ""), "a.csv", RecordingFormat::kEdf},
      {"CSV by name", "1,2\n3,4\n", "a.csv", RecordingFormat::kCsv},
      {"TSV by name", "1\t2\n", "a.TSV", RecordingFormat::kCsv},
      {"CSV by its first row", "channels,Photometer\n", "a.dat", RecordingFormat::kCsv},
      {"CSV by its comment", "  # run 3\n", "noname", RecordingFormat::kCsv},
  };
  for (const Known& c : cases) {
    // The format is set only through the pointer, so the ASSERT has to pass before f is read.
    RecordingFormat f;
    ASSERT_TRUE(IdentifyRecordingBytes(c.head, c.name, &f)) << c.what;
    EXPECT_EQ(f, c.format) << c.what;
  }
}

TEST(FileFormat, OtherFilesAreRefusedBeforeBiosigSeesThem) {
  struct Other {
    const char* what;
    std::string head;
    const char* name;
  };
  // Heads with zero bytes inside the literal are built with an explicit length, as a string made
  // from the bare literal would end at the first zero. Several names carry an extension the reader
  // accepts, which must not help when the bytes are wrong.
  const Other cases[] = {
      // Formats BioSig has readers for.
      {"gzip (BioSig would unpack it)", std::string("\x1f\x8b\x08\x00", 4) + std::string(60, '\0'), "a.edf"},
      {"BCI2000", "BCI2000V= 1.1 HeaderLen= 1000 SourceCh= 2 StatevectorLen= 3\r\n", "a.dat"},
      {"SCP-ECG", std::string("\x12\x34\0\0SCPECG", 10) + std::string(50, '\0'), "a.scp"},
      {"RIFF/WAV", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), "a.wav"},
      {"Axon ABF", "ABF2" + std::string(60, '\0'), "a.abf"},
      {"BrainVision", "Brain Vision Data Exchange Header File Version 1.0\r\n", "a.vhdr"},
      {"ZIP", std::string("PK\x03\x04", 4) + std::string(60, '\0'), "a.zip"},
      // Near misses of the magic numbers.
      {"EDF version 1", At192("1       ", ""), "a.edf"},
      {"EDF magic cut short", "0      ", "a.edf"},
      {"BDF without 0xFF",
       At192("\x00"
             "BIOSEMI",
             ""),
       "a.bdf"},
      {"GDF without a version", "GDF     ", "a.gdf"},
      // A .csv name is not enough for binary content.
      {"binary named .csv", std::string("\x01\x02\0\x03", 4), "a.csv"},
      {"text that is no recording", "Hello, world\n", "a.txt"},
  };
  rectest::ScratchDir dir;
  for (const Other& c : cases) {
    RecordingFormat f;
    // Each case is tried twice: on the bytes alone, then as a file through OpenRecording, so that
    // the path users take gives the same answer.
    EXPECT_FALSE(IdentifyRecordingBytes(c.head, c.name, &f)) << c.what;
    const std::string path = dir / c.name;
    rectest::WriteFile(path, c.head);
    // An equal count after the refusal shows that the file was turned away on its first bytes and
    // BioSig did not open it.
    const int before = BiosigOpenCount();
    try {
      OpenRecording(path);
      ADD_FAILURE() << c.what << " was opened";
    } catch (const RecordingError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("not a recording"), std::string::npos) << e.what();
    }
    EXPECT_EQ(BiosigOpenCount(), before) << c.what << " reached BioSig";
  }
}

// These paths fail before there are any bytes to judge, so each must give its own reason and not
// the general 'not a recording'.
TEST(FileFormat, MissingEmptyAndFolderPathsNameTheProblem) {
  rectest::ScratchDir dir;
  rectest::WriteFile(dir / "empty.edf", "");
  struct Case {
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {dir / "absent.edf", "No such file"},
      {dir / "empty.edf", "empty"},
      {dir.path(), "not a file"},
  };
  for (const Case& c : cases) {
    try {
      // The returned format is ignored, since only the exception matters here; getting past this
      // call is the failure.
      IdentifyRecording(c.path);
      ADD_FAILURE() << c.path;
    } catch (const RecordingError& e) {
      std::string m = e.what();
      // The message has to begin with the path, because position 0 is the only place this search
      // may match.
      EXPECT_EQ(m.rfind(c.path + ":", 0), 0u) << m;
      EXPECT_NE(m.find(c.says), std::string::npos) << m;
    }
  }
}

}  // namespace
}  // namespace vxhost
