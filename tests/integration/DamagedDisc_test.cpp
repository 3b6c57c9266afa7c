// The program over discs the host cannot open or read, or that are cut short
// or damaged: each run ends within seconds with one message and exit 1,
// never a hang, an endless retry or the heap's failure report.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/SpawnProgram.h"
#include "tests/integration/FreshFolder.h"
#include "tools/writers/ArchiveWriter.h"

namespace fs = std::filesystem;

namespace {

// Builds broken copies of the sample disc in a scratch folder and runs the real program on them in
// a child process, judging it by exit status, elapsed time and what it prints. The helpers patch
// the archive's table of contents in memory: the entry count is at byte 12, and 32-byte entries
// start at byte 16, with the name first, the start sector at +24 and the size at +28. A table of
// cases pairs a disc builder with the texts expected on standard error, and one loop builds, runs
// and checks them in turn.
constexpr uint32_t kTocStart = 16, kTocEntry = 32;

// Uses EXPECT because gtest's ASSERT macros need a void function. After a failed read the caller
// still gets a vector, possibly empty.
std::vector<uint8_t> ReadFile(const fs::path& p) {
  std::vector<uint8_t> v;
  std::string error;
  EXPECT_TRUE(writers::ReadWholeFile(p.string(), &v, &error)) << error;
  return v;
}

// A failed ASSERT leaves only this function; the caller carries on with the test marked as failed.
void WriteFile(const fs::path& p, const std::vector<uint8_t>& v) {
  std::string error;
  ASSERT_TRUE(writers::WriteWholeFile(p.string(), v, &error)) << error;
}

// Little-endian: bytes 00 00 ff 7f give 0x7fff0000. The top byte is widened before its shift,
// since as a promoted int a value of 0x80 or more would reach the sign bit. There is no bounds
// check, so at + 3 must lie inside the vector.
uint32_t Get32(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<uint32_t>(v[at + 3]) << 24;
}

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// Byte offset of the table entry called `name`.
size_t EntryAt(const std::vector<uint8_t>& archive, const char* name) {
  const uint32_t count = Get32(archive, 12);
  for (uint32_t i = 0; i < count; ++i) {
    size_t at = kTocStart + i * kTocEntry;
    // The limit of 24 is the width of the name field, so a name that fills it without a terminator
    // does not run on into the sector number.
    if (std::strncmp(reinterpret_cast<const char*>(&archive[at]), name, 24) == 0) return at;
  }
  ADD_FAILURE() << name << " is not in the table";
  // The first entry stands in for a missing one, so callers have an offset to patch while the
  // failure is already recorded.
  return kTocStart;
}

// What to run the program under so that a file of mode 0 cannot be read.
// For root that is root without its permission override, which needs neither
// a second user nor a path that user could reach. Null, with why, when it
// cannot be had here.
const std::vector<std::string>* DenyingPrefix(const fs::path& scratch, std::string* why) {
  // Both lists are static because the function returns pointers to them. An empty list means no
  // prefix is needed, which differs from null.
  static const std::vector<std::string> none;
  static const std::vector<std::string> withoutOverride = {"setpriv", "--inh-caps=-dac_override,-dac_read_search",
                                                           "--bounding-set=-dac_override,-dac_read_search", "--"};
  if (::geteuid() != 0) return &none;
  const fs::path denied = scratch / "probe-denied";
  std::ofstream(denied) << "x";
  ::chmod(denied.c_str(), 0);
  // Two probes are needed: "true" shows that setpriv itself works, and "cat" must then fail with 1
  // on the mode 0 file. If cat succeeded, root could still read it and the permission cases would
  // prove nothing.
  std::vector<std::string> can = withoutOverride, cannot = withoutOverride;
  can.push_back("true");
  cannot.insert(cannot.end(), {"cat", denied.string()});
  const testutil::Ended ran = testutil::RunToEnd(can, (scratch / "probe").string(), 10);
  const testutil::Ended read = testutil::RunToEnd(cannot, (scratch / "probe").string(), 10);
  fs::remove(denied);
  if (ran.status == 0 && read.status == 1) return &withoutOverride;
  *why = "running as root, and setpriv cannot drop root's permission override here";
  return nullptr;
}

class DamagedDisc : public FreshFolderTest {
 protected:
  DamagedDisc() : FreshFolderTest("damaged", "host") {}

  // A copy of the sample disc folder whose archive `edit` has changed.
  fs::path Folder(const std::string& name, const std::function<void(std::vector<uint8_t>&)>& edit) {
    // A null `edit` gives a plain copy, for cases that damage the folder afterwards.
    fs::path disc = folder_ / name;
    fs::copy(VOSK_SAMPLE_DISC_FOLDER, disc, fs::copy_options::recursive);
    fs::path archive = disc / "PSP_GAME/USRDIR/REZOZIZ.ODO";
    std::vector<uint8_t> bytes = ReadFile(archive);
    if (edit) edit(bytes);
    WriteFile(archive, bytes);
    return disc;
  }
  // The archive is edited before the image is built around it, so the damage sits inside an
  // otherwise freshly written image.
  fs::path Image(const std::string& name, const std::function<void(std::vector<uint8_t>&)>& edit) {
    fs::path folder = Folder(name + "-folder", edit);
    fs::path iso = folder_ / (name + ".iso");
    std::string error;
    EXPECT_TRUE(writers::BuildDiscImage(folder.string(), iso.string(), &error)) << error;
    return iso;
  }
  fs::path Cut(const std::string& name, size_t bytes) {
    std::vector<uint8_t> image = ReadFile(VOSK_SAMPLE_DISC_IMAGE);
    // Passing the full image size keeps the copy whole, which the permission and descriptor cases
    // rely on.
    image.resize(bytes);
    fs::path out = folder_ / name;
    WriteFile(out, image);
    return out;
  }

};

TEST_F(DamagedDisc, EndsAtOnceWithAMessageNamingWhatCannotBeRead) {
  const size_t imageBytes = fs::file_size(VOSK_SAMPLE_DISC_IMAGE);
  const std::string pastEnd = "its data lies past the end of the disc";
  std::string noDenial;
  const std::vector<std::string>* denying = DenyingPrefix(folder_, &noDenial);
  auto deny = [](const fs::path& p) { ::chmod(p.c_str(), 0); };

  struct Case {
    const char* name;
    // Called only when the case's turn comes, so a skipped case builds nothing. The lambdas hold
    // the test's locals by reference and must not outlive it.
    std::function<fs::path()> make;
    std::vector<std::string> messages;  // each must appear in standard error
    bool denied = false;                // needs a file the program may not read
  };
  const std::vector<Case> cases = {
      {"image cut inside the archive", [&] { return Cut("cut.iso", 359424); }, {"is cut short: 359424 bytes"}},
      {"image cut at a tenth", [&] { return Cut("tenth.iso", imageBytes / 10); }, {"is cut short"}},
      {"folder archive cut short",
       [&] { return Folder("cut", [](std::vector<uint8_t>& a) { a.resize(200000); }); },
       {"cannot read the disc file dvdtest/", pastEnd}},
      {"folder entry moved past the end",
       [&] {
         // A sector past the archive's end however far the sample disc grows.
         return Folder("moved", [](std::vector<uint8_t>& a) {
           // For an archive of 409600 bytes this is 200 + 1000, so the entry points at sector
           // 1200.
           Put32(a, EntryAt(a, "SequenceUSA.sc1") + 24, static_cast<uint32_t>(a.size() / 2048 + 1000));
         });
       },
       {"cannot read the disc file dvdtest/SequenceUSA.sc1: " + pastEnd}},
      {"image entry moved past the end",
       [&] {
         // A fixed sector here: 5000 * 2048 is 10,240,000 bytes, and the case relies on the sample
         // disc staying short of that.
         return Image("moved", [](std::vector<uint8_t>& a) { Put32(a, EntryAt(a, "SequenceUSA.sc1") + 24, 5000); });
       },
       {"cannot read the disc file dvdtest/SequenceUSA.sc1: " + pastEnd}},
      {"entry size past the end",
       [&] {
         // The start sector stays valid and only the end is out of reach. The size is
         // 2,147,418,112, just under the signed 32-bit limit.
         return Folder("long",
                       [](std::vector<uint8_t>& a) { Put32(a, EntryAt(a, "SequenceUSA.sc1") + 28, 0x7fff0000); });
       },
       {"cannot read the disc file dvdtest/SequenceUSA.sc1: " + pastEnd}},
      {"table of contents with every file's sector flipped",
       [&] {
         return Folder("flipped", [](std::vector<uint8_t>& a) {
           for (uint32_t i = 0; i < Get32(a, 12); ++i) {
             size_t at = kTocStart + i * kTocEntry;
             // Byte 27 is the top byte of the sector, so 5 becomes 0xFF000005. Entries whose
             // sector is 0 stay as they are. The expected message names no file, so it does not
             // depend on which is read first.
             if (Get32(a, at + 24) != 0) a[at + 27] ^= 0xFF;
           }
         });
       },
       {"cannot read the disc file dvdtest/", pastEnd}},
      {"disc is a FIFO",
       [&] {
         // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would wait
         // forever.
         fs::path p = folder_ / "fifo";
         ::mkfifo(p.c_str(), 0644);
         return p;
       },
       {"is not a regular file or folder (it is a FIFO)"}},
      {"archive is a FIFO",
       [&] {
         fs::path disc = Folder("fifo-archive", nullptr);
         fs::path archive = disc / "PSP_GAME/USRDIR/REZOZIZ.ODO";
         // mkfifo fails on a path that already exists, so the copied archive has to go first.
         fs::remove(archive);
         ::mkfifo(archive.c_str(), 0644);
         return disc;
       },
       {"REZOZIZ.ODO' is not a regular file (it is a FIFO)"}},
      {"archive without permission",
       [&] {
         fs::path disc = Folder("denied", nullptr);
         // Permission goes last, because Folder has to read and rewrite the archive before that.
         deny(disc / "PSP_GAME/USRDIR/REZOZIZ.ODO");
         return disc;
       },
       {"cannot open the archive '", "REZOZIZ.ODO': Permission denied"},
       true},
      {"image without permission",
       [&] {
         fs::path iso = Cut("denied.iso", imageBytes);
         deny(iso);
         return iso;
       },
       {"cannot open the disc '", "denied.iso': Permission denied"},
       true},
      {"folder without an archive",
       [&] {
         fs::path disc = folder_ / "empty";
         fs::create_directories(disc / "PSP_GAME/USRDIR");
         return disc;
       },
       {"disc folder ", "has no PSP_GAME/USRDIR/REZOZIZ.ODO"}},
      {"file that is no disc image",
       [&] {
         fs::path p = folder_ / "junk.iso";
         // Sector 16 spans bytes 32768 to 34815, so 40000 bytes include it whole: the file is
         // refused for its content, not its length.
         WriteFile(p, std::vector<uint8_t>(40000, 7));
         return p;
       },
       {"is not an ISO 9660 disc image (no volume descriptor at sector 16)"}},
      {"image whose volume descriptor libcdio refuses",
       [&] {
         fs::path p = Cut("badpvd.iso", imageBytes);
         std::vector<uint8_t> image = ReadFile(p);
         // Only the type byte at offset 32768 changes; the rest of the descriptor stays intact.
         image[16 * 2048] = 2;  // a supplementary descriptor where the primary one belongs
         WriteFile(p, image);
         return p;
       },
       {"vosk: disc image: unexpected PVD type 2", "is not an ISO 9660 disc image"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.denied && !denying) {
      std::printf("skipped \"%s\": %s\n", c.name, noDenial.c_str());
      continue;
    }
    const fs::path disc = c.make();
    std::vector<std::string> argv = {VOSK_BINARY,   "--disc",
                                     disc.string(), "--headless",
                                     "--frames",    "100",
                                     "--host",      (folder_ / "host").string(),
                                     "--ms",        (folder_ / "ms").string()};
    // The prefix goes before the program's name, so setpriv starts it with the reduced
    // capabilities. For a user other than root this inserts nothing.
    if (c.denied) argv.insert(argv.begin(), denying->begin(), denying->end());
    testutil::Ended e = testutil::RunToEnd(argv, (folder_ / "run").string(), /*limit=*/20);
    EXPECT_FALSE(e.hung) << "still running after 20 s";
    EXPECT_EQ(e.status, 1) << "signal " << e.signal << "\n" << e.err;
    // Tighter than the 20 s limit: a run that retries for 8 s and then gives up is not hung, but
    // fails here.
    EXPECT_LT(e.seconds, 5.0);
    for (const std::string& m : c.messages) EXPECT_NE(e.err.find(m), std::string::npos) << m << "\n" << e.err;
    EXPECT_EQ(e.err.find("operator new"), std::string::npos) << e.err;
    // A run that completes its frames prints this hash, so finding it would mean the damaged disc
    // was played.
    EXPECT_EQ(e.out.find("frame hash"), std::string::npos) << e.out;
    EXPECT_EQ(e.out.find("PVD"), std::string::npos) << "libcdio writes to standard output: " << e.out;
  }
}

}  // namespace
