// A GDF recording through the commands, as a person runs them: its events
// are its annotations (`vxhost info` lists them, --by annotations makes its
// steps, the EDF+ result carries them), and a file that crashes BioSig, or
// that needs more memory than BioSig may take, stops the command with
// BioSig's fault named, exit status 1 and nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "gdf_fixture.h"
#include "run_vxhost.h"
#include "test_files.h"

namespace {

using rectest::ScratchDir;
using rectest::Vxhost;

TEST(GdfCommands, EventsAreTheRecordingsAnnotationsInInfoStepsAndTheResult) {
  ScratchDir dir;
  rectest::WriteGdf(dir / "run.gdf", true);
  const auto info = Vxhost({"info", dir / "run.gdf"}, dir);
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("3 annotations"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("1.2000            0.8  Blank, 100 %T"), std::string::npos) << info.out;

  const auto r =
      Vxhost({"compute", dir / "run.gdf", "--channel", "1", "--zero-from", "annotation:Dark (shutter closed), 0 %T",
              "--hundred", "2.5", "--by", "annotations", "-o", dir / "out.edf"},
             dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Blank, 100 %T"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 annotations of the recording carried over"), std::string::npos) << r.out;
  const auto back = Vxhost({"info", dir / "out.edf"}, dir);
  ASSERT_EQ(back.code, 0) << back.err;
  EXPECT_NE(back.out.find("Blank, 100 %T"), std::string::npos) << back.out;
}

TEST(GdfCommands, AFileThatCrashesBiosigStopsTheCommandAndWritesNothing) {
  ScratchDir dir;
  rectest::WriteGdf(dir / "good.gdf", true);
  std::string bytes = rectest::ReadFile(dir / "good.gdf");
  bytes[771] = '\xff';  // a tag of header 3 that runs far past it
  rectest::WriteFile(dir / "bad.gdf", bytes);
  ::unlink((dir / "good.gdf").c_str());
  const auto r = Vxhost(
      {"compute", dir / "bad.gdf", "--channel", "1", "--zero", "0", "--hundred", "2", "-o", dir / "out.csv"}, dir);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("vxhost compute: BioSig failed on " + (dir / "bad.gdf") + ": signal 11"), std::string::npos)
      << r.err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"bad.gdf"});
}

// A valid file whose reading takes 20 MiB in BioSig: with a limit of 16 MiB
// the reader runs out, and the command says the limit was reached and the
// flag that raises it. The limit counts what BioSig takes for the file, not
// the reader's own program and libraries (some 45 MB of address space), and
// the flag's largest value is a limit too.
TEST(GdfCommands, AReaderPastItsMemoryLimitStopsTheCommandNamingTheLimitAndItsFlag) {
#if defined(__SANITIZE_ADDRESS__)
  // There the reader has no address-space limit (the sanitizer reserves far
  // more than it uses), and the host's look at its memory every 20 ms may
  // fall before or after an allocation that is made and freed at once.
  GTEST_SKIP() << "the reader's memory limit is the address space, which AddressSanitizer builds leave unlimited";
#endif
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(rectest::WriteSlowBesideFastGdf(dir / "run.gdf", 640));
  auto compute = [&](const char* mib) {
    return Vxhost({"compute", dir / "run.gdf", "--channel", "1", "--zero", "0", "--hundred", "2", "-o", dir / "out.csv",
                   "--overwrite", "--biosig-memory-limit", mib},
                  dir);
  };
  const auto r = compute("16");
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("vxhost compute: BioSig failed on " + (dir / "run.gdf") +
                       ": it reached its memory limit of 16 MiB; give --biosig-memory-limit MIB to allow more"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"run.gdf"});

  for (const char* mib : {"48", "4096"}) {
    const auto read = compute(mib);
    ASSERT_EQ(read.code, 0) << mib << " MiB: " << read.err;
    EXPECT_NE(read.out.find("640 rows"), std::string::npos) << read.out;
  }
}

}  // namespace
