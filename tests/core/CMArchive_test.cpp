// The archive's table of contents: path lookup, rebasing and the checks that
// keep a damaged table from being trusted.
#include "core/CMArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

#include "core/CMFileMng.h"
#include "platform/Files.h"
#include "tests/common/BareArchiveToc.h"
#include "tools/writers/ArchiveWriter.h"

namespace {

std::vector<uint8_t> Sample() {
  std::vector<uint8_t> img;
  std::string err;
  EXPECT_TRUE(writers::BuildArchive({{"mapdata/Joutyu01.lzs", std::vector<uint8_t>(3000, 1)},
                                     {"mapdata/char/c001.bin", std::vector<uint8_t>(10, 2)},
                                     {"title.tex", std::vector<uint8_t>(5, 3)}},
                                    &img, &err))
      << err;
  return img;
}

TEST(ArchiveToc, FindsPathsWhateverTheCaseOrSeparator) {
  auto img = Sample();
  BareArchiveToc toc;
  ASSERT_TRUE(toc.Assign(img.data(), img.size()));
  const ArchiveTocEntry* lzs = toc.Find("mapdata/joutyu01.lzs");
  ASSERT_NE(lzs, nullptr);
  EXPECT_EQ(lzs->size, 3000u);
  struct Case {
    const char* path;
    const ArchiveTocEntry* want;
  } cases[] = {
      {"MAPDATA\\Joutyu01.LZS", lzs},
      {"mapdata/JOUTYU01.lzs", lzs},
      {"mapdata", nullptr},       // a directory
      {"mapdata/", nullptr},      // its empty rest matches no child
      {"mapdata/char", nullptr},
      {"mapdata/nothere.lzs", nullptr},
      {"joutyu01.lzs", nullptr},  // not at the root
      {"", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(toc.Find(c.path), c.want) << c.path;
  const ArchiveTocEntry* deep = toc.Find("mapdata/char/c001.bin");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->size, 10u);
  ASSERT_NE(toc.Find("Title.TEX"), nullptr);
  // A file ends the search: further components are not looked at.
  EXPECT_EQ(toc.Find("title.tex/anything"), toc.Find("title.tex"));
}

// Laid out by hand from the format: a file and a directory at the root, one
// file in the directory after them.
TEST(ArchiveToc, TableLaidOutByHand) {
  const std::vector<uint8_t> img = {
      'n', 'o', 't', ' ', 'r', 'e', 'a', 'd',  // 0: not used
      0x02, 0x00,                              // 8: root entries: 0 and 1
      0xEE, 0xEE,                              // 10: not used
      0x03, 0x00, 0x00, 0x00,                  // 12: three entries
      // 16: entry 0
      'a', '.', 'b', 'i', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // name "a.bin"
      0x01, 0x00, 0x00, 0x00,                  // start sector 1: a file
      0x05, 0x00, 0x00, 0x00,                  // size 5
      // 48: entry 1
      'd', 'a', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,     // name "data"
      0x00, 0x00, 0x00, 0x00,                  // start sector 0: a directory
      0x02, 0x00,                              // first child: entry 2
      0x01, 0x00,                              // one child
      // 80: entry 2
      'b', '.', 'b', 'i', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // name "b.bin"
      0x02, 0x00, 0x00, 0x00,                  // start sector 2
      0x01, 0x08, 0x00, 0x00,                  // size 2049
  };
  BareArchiveToc toc;
  ASSERT_TRUE(toc.Assign(img.data(), img.size()));
  const ArchiveTocEntry* a = toc.Find("A.BIN");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->sector, 1u);
  EXPECT_EQ(a->size, 5u);
  const ArchiveTocEntry* b = toc.Find("data\\b.bin");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->sector, 2u);
  EXPECT_EQ(b->size, 2049u);
  EXPECT_EQ(toc.Find("data"), nullptr);
  EXPECT_EQ(toc.Find("b.bin"), nullptr);  // not a root entry
}

TEST(ArchiveToc, LongPathsGiveNullInsteadOfOverrunningTheWorkBuffer) {
  auto img = Sample();
  BareArchiveToc toc;
  ASSERT_TRUE(toc.Assign(img.data(), img.size()));
  std::string longest = "mapdata/" + std::string(71, 'x');  // 79 characters fit
  EXPECT_EQ(toc.Find(longest.c_str()), nullptr);
  // A file ends the search, so "title.tex/" followed by padding finds it until
  // the whole path reaches 80 characters.
  std::string fits = "title.tex/" + std::string(69, 'p');
  EXPECT_NE(toc.Find(fits.c_str()), nullptr);
  EXPECT_EQ(toc.Find((fits + "p").c_str()), nullptr);
  EXPECT_EQ(toc.Find("mapdata//char/c001.bin"), nullptr) << "an empty component names nothing";
}

TEST(ArchiveToc, SectorBaseMovesFilesOnly) {
  auto img = Sample();
  CMArchiveTocPsp toc(nullptr);
  ASSERT_TRUE(toc.Assign(img.data(), img.size()));
  std::vector<ArchiveTocEntry> before(toc.GetEntries(), toc.GetEntries() + toc.GetEntryCount());
  toc.AddSectorBase(1000);
  for (uint32_t i = 0; i < toc.GetEntryCount(); ++i) {
    const ArchiveTocEntry& e = toc.GetEntries()[i];
    if (before[i].IsDir()) {
      EXPECT_EQ(e.sector, 0u) << e.name;
      EXPECT_EQ(e.size, before[i].size) << e.name;
    } else {
      EXPECT_EQ(e.sector, before[i].sector + 1000) << e.name;
    }
  }
}

// Patches one field of a good table and expects the check's verdict.
TEST(ArchiveToc, DamagedTablesAreRejected) {
  auto good = Sample();
  uint16_t count = 0, roots = 0;
  ASSERT_EQ(CheckArchiveToc(good.data(), good.size(), &count, &roots), ArchiveTocCheck::kOk);
  int dirIndex = -1;
  for (int i = 0; i < count; ++i) {
    if (reinterpret_cast<const ArchiveTocEntry*>(good.data() + 16)[i].IsDir()) dirIndex = i;
  }
  ASSERT_GE(dirIndex, 0);
  auto at = [](std::vector<uint8_t>& v, size_t off) -> uint8_t* { return v.data() + off; };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    ArchiveTocCheck want;
  } cases[] = {
      {"header cut", [](auto& v) { v.resize(15); }, ArchiveTocCheck::kTooShort},
      {"entries cut", [&](auto& v) { v.resize(16 + count * 32 - 1); }, ArchiveTocCheck::kTooShort},
      {"count 65536", [&](auto& v) { std::memcpy(at(v, 12), "\x00\x00\x01\x00", 4); }, ArchiveTocCheck::kTooManyEntries},
      {"count huge", [&](auto& v) { std::memcpy(at(v, 12), "\xff\xff\xff\xff", 4); }, ArchiveTocCheck::kTooManyEntries},
      {"count past file", [&](auto& v) { std::memcpy(at(v, 12), "\xff\xff\x00\x00", 4); }, ArchiveTocCheck::kTooShort},
      {"roots past count", [&](auto& v) { *at(v, 8) = static_cast<uint8_t>(count + 1); }, ArchiveTocCheck::kBadRoot},
      {"children past end", [&](auto& v) { *at(v, 16 + dirIndex * 32 + 30) = static_cast<uint8_t>(count); }, ArchiveTocCheck::kBadChildren},
      {"first child past end", [&](auto& v) { *at(v, 16 + dirIndex * 32 + 29) = 0xFF; }, ArchiveTocCheck::kBadChildren},
      {"name unterminated", [&](auto& v) { std::memset(at(v, 16 + 32), 'A', 24); }, ArchiveTocCheck::kBadName},
  };
  for (const auto& c : cases) {
    auto bad = good;
    c.damage(bad);
    // A copy of exactly the damaged size, so ASan sees any read past it.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bad.size()]);
    std::memcpy(exact.get(), bad.data(), bad.size());
    EXPECT_EQ(CheckArchiveToc(exact.get(), bad.size(), nullptr, nullptr), c.want) << c.what;
    BareArchiveToc toc;
    EXPECT_FALSE(toc.Assign(exact.get(), bad.size())) << c.what;
    EXPECT_EQ(toc.Find("mapdata/joutyu01.lzs"), nullptr) << c.what;
  }
}

// Directories that contain themselves pass the range checks; a search must
// still end, whatever the path.
TEST(ArchiveToc, SelfContainingDirectoriesDoNotTrapFind) {
  std::vector<uint8_t> img(16 + 2 * 32, 0);
  img[8] = 2;   // two root entries
  img[12] = 2;  // two entries
  // Entry 0: empty name, a directory whose children are entries 0 and 1.
  img[16 + 28] = 0;
  img[16 + 30] = 2;
  // Entry 1: "d", a directory whose only child is entry 1.
  img[48] = 'd';
  img[48 + 28] = 1;
  img[48 + 30] = 1;
  BareArchiveToc toc;
  ASSERT_TRUE(toc.Assign(img.data(), img.size()));
  for (const char* p : {"", "/", "//x", "d", "d/d/d/d", "d/", "/d/x"}) EXPECT_EQ(toc.Find(p), nullptr) << p;
}

TEST(ArchiveToc, EmptyTableLoadsAndFindsNothing) {
  std::vector<uint8_t> img;
  ASSERT_TRUE(writers::BuildArchive({}, &img, nullptr));
  BareArchiveToc toc;
  ASSERT_TRUE(toc.Assign(img.data(), img.size()));
  EXPECT_EQ(toc.GetEntryCount(), 0);
  EXPECT_EQ(toc.Find("a"), nullptr);
}

TEST(ArchiveToc, ArchiveWriterRefusesNamesTheTableCannotHold) {
  std::vector<uint8_t> img;
  std::string err;
  EXPECT_FALSE(writers::BuildArchive({{std::string(24, 'n'), {}}}, &img, &err));
  EXPECT_FALSE(writers::BuildArchive({{"a/b", {}}, {"a/b", {}}}, &img, &err));
  EXPECT_FALSE(writers::BuildArchive({{"a", {}}, {"a/b", {}}}, &img, &err));
  EXPECT_FALSE(writers::BuildArchive({{"a//b", {}}}, &img, &err));
}

// Loading through the file manager: a missing or damaged archive ends with
// a message and 0, not an endless retry.
TEST(ArchiveToc, MissingOrDamagedArchiveFailsTheMount) {
  auto dir = std::filesystem::temp_directory_path() / ("vosk-toc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "PSP_GAME/USRDIR");
  ASSERT_TRUE(hostfs::SetDisc(dir.string()));
  ASSERT_NE(CreateFileMng(kFileModeHostArchive), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetFileMng()->Mount(), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("REZOZIZ.ODO not found"), std::string::npos);

  auto img = Sample();
  img[16 + 5 * 32 - 1] = 0;
  std::memset(img.data() + 16, 'A', 24);
  ASSERT_TRUE(writers::WriteWholeFile((dir / "PSP_GAME/USRDIR/REZOZIZ.ODO").string(), img, nullptr));
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetFileMng()->Mount(), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);

  img = Sample();
  ASSERT_TRUE(writers::WriteWholeFile((dir / "PSP_GAME/USRDIR/REZOZIZ.ODO").string(), img, nullptr));
  EXPECT_EQ(GetFileMng()->Mount(), 1u);
  EXPECT_NE(GetFileMng()->GetArchiveToc()->Find("title.tex"), nullptr);
  DestroyFileMng();
  hostfs::ClearDisc();
  std::filesystem::remove_all(dir);
}

// At start-up a disc that cannot serve the archive is refused with one
// message, and the program ends on it.
TEST(ArchiveToc, StartUpRefusesADiscWithoutAnArchive) {
  auto dir = std::filesystem::temp_directory_path() / ("vosk-nodisc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "folder/PSP_GAME/USRDIR");
  ASSERT_TRUE(writers::WriteWholeFile((dir / "junk.iso").string(), std::vector<uint8_t>(40000, 7), nullptr));
  const std::string host = (dir / "host").string(), ms = (dir / "ms").string();
  struct Case {
    const char* disc;
    const char* message;
  } cases[] = {
      {"folder", "has no PSP_GAME/USRDIR/REZOZIZ.ODO"},
      {"none", "not found"},
      {"junk.iso", "is not an ISO 9660 disc image"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SetUpFileDevices((dir / c.disc).string(), host, ms)) << c.disc;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos) << c.disc;
  }
  ASSERT_TRUE(writers::WriteWholeFile((dir / "folder/PSP_GAME/USRDIR/REZOZIZ.ODO").string(), Sample(), nullptr));
  EXPECT_TRUE(SetUpFileDevices((dir / "folder").string(), host, ms));
  hostfs::ClearDisc();
  std::filesystem::remove_all(dir);
}

}  // namespace
