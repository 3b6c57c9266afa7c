// The file manager, its handles and the file reader over a disc image and the
// same disc as a folder: raw-sector reads, service order, drive faults, the
// handle pool and the host modes.
#include "core/CMFileMng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "DiscFixture.h"
#include "core/CMFileHandle.h"
#include "core/CMFileReader.h"
#include "core/CMHeapMng.h"
#include "platform/Threads.h"

namespace {

using discfixture::TheDisc;

// GoogleTest takes ownership of the environment. Registering it from a namespace-scope initializer
// puts it in place before the tests are run.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new discfixture::Environment);

enum class Form { kImage, kFolder };

class DiscFiles : public ::testing::TestWithParam<Form> {
 protected:
  // Faults and the drive log belong to hostfs, not to the fixture, so what an earlier test left
  // there has to be reset here. Taking the log throws away its old contents.
  void SetUp() override {
    discfixture::UseFreeClock();
    const auto& d = TheDisc();
    ASSERT_TRUE(hostfs::SetDisc(GetParam() == Form::kImage ? d.iso : d.folder));
    ASSERT_EQ(hostfs::DiscIsImage(), GetParam() == Form::kImage);
    hostfs::SetDriveFaults({});
    hostfs::SetDriveLog(true);
    hostfs::TakeDriveLog();
  }
  void TearDown() override {
    hostfs::SetDriveLog(false);
    // The manager goes before the disc it reads from.
    DestroyFileMng();
    hostfs::ClearDisc();
  }
  // Creates the manager for one mode and mounts it. An ASSERT in a helper leaves only the helper,
  // so the test body still goes on after a failure here.
  void Mount(uint32_t mode) {
    ASSERT_NE(CreateFileMng(mode), nullptr);
    ASSERT_EQ(GetFileMng()->Mount(), mode == kFileModeHostLoose ? 4u : 1u);
  }
  // Services until the handle is done; the number of calls it took.
  static int ServiceUntilDone(CMFileHandle* h, int limit = 1000) {
    int calls = 0;
    // The limit turns a handle that never finishes into a failed expectation instead of a hang.
    while (!h->IsDone() && calls < limit) {
      GetFileMng()->Service();
      ++calls;
    }
    return calls;
  }
};

TEST_P(DiscFiles, DiscReadIssues32Then17SectorsAndCopiesExactly) {
  Mount(kFileModeDisc);
  const auto& want = TheDisc().Data("mapdata/joutyu01.lzs");
  CMFileHandle* h = GetFileMng()->Open("mapdata/joutyu01.lzs");
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(h->IsOpen());
  EXPECT_EQ(h->GetSize(), 100000u);
  EXPECT_EQ(h->GetSectorCount(), 49u);
  // 49 sectors are 100352 bytes, 352 more than the file holds. The spare 0xEE bytes show whether
  // the tail of the last sector spills into the caller's buffer.
  std::vector<uint8_t> out(100000 + 4096, 0xEE);
  ASSERT_TRUE(h->StartRead(out.data(), 200000, false));  // more than the file: the file's size
  // Ready, buffer, drive check, request, copy: the first 64 KB lands in call 5.
  for (int i = 0; i < 5; ++i) GetFileMng()->Service();
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + 65536, out.begin()));
  EXPECT_EQ(out[65536], 0xEE);
  // The second chunk takes three more calls, eight for the whole read.
  EXPECT_EQ(ServiceUntilDone(h), 3);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
  EXPECT_EQ(out[100000], 0xEE);
  // The drive is asked for whole sectors: 32 for the first 65536 bytes, then 17 (34816 bytes) for
  // the remaining 34464.
  EXPECT_EQ(hostfs::TakeDriveLog().readSizes, (std::vector<uint32_t>{32 * 2048, 17 * 2048}));
  // A finished handle has already left the manager's list before anyone closes it.
  EXPECT_EQ(GetFileMng()->GetOpenCount(), 0);
  h->Close();
  delete h;
}

TEST_P(DiscFiles, ShortReadAsksOneSector) {
  Mount(kFileModeDisc);
  CMFileReader r;
  ASSERT_TRUE(r.Open("mapdata/char/c001.bin"));
  uint8_t four[8] = {};
  ASSERT_TRUE(r.Read(four, 4));
  r.Wait();
  EXPECT_EQ(std::memcmp(four, TheDisc().Data("mapdata/char/c001.bin").data(), 4), 0);
  // The drive delivers a full sector, yet only the four bytes asked for may reach the caller.
  EXPECT_EQ(four[4], 0);
  EXPECT_EQ(hostfs::TakeDriveLog().readSizes, std::vector<uint32_t>{2048});
}

TEST_P(DiscFiles, InjectedDriveFaultsStillEndByteExact) {
  Mount(kFileModeDisc);
  // Each count is how many times that fault strikes before the drive behaves again, so the read
  // has to get through all of them and still finish.
  hostfs::DriveFaults f;
  f.failOpens = 1;
  f.failReads = 2;
  f.zeroTransfers = 1;
  f.errorTransfers = 1;
  f.shortTransfers = 1;
  f.pendingPolls = 3;
  f.notReadyPolls = 2;
  hostfs::SetDriveFaults(f);
  CMFileReader r;
  ASSERT_TRUE(r.Open("mapdata/joutyu01.lzs"));
  ASSERT_TRUE(r.ReadAll());
  const auto* got = static_cast<const uint8_t*>(r.WaitData());
  const auto& want = TheDisc().Data("mapdata/joutyu01.lzs");
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::memcmp(got, want.data(), want.size()), 0);
  auto log = hostfs::TakeDriveLog();
  EXPECT_EQ(log.rejectedOpens, 1);
  // Rejected requests are counted apart from readSizes, which holds only those the drive accepted.
  EXPECT_EQ(log.rejectedReads, 2);
  // zero, error and short transfers are asked again: 2 + 3 requests in all.
  EXPECT_EQ(log.readSizes.size(), 5u);
}

// A disc that loses its end while the game runs (the only way past the check
// at open) fails the read at the first short transfer, asks no more of the
// drive, and hands over zeros for what never came.
TEST_P(DiscFiles, AReadPastTheEndOfTheDiscFailsAtOnce) {
  namespace fs = std::filesystem;
  // The test cuts the disc short, so it works on a copy and leaves the shared fixture disc whole
  // for the other tests.
  const fs::path copy = fs::path(TheDisc().root) / "shrinking";
  fs::remove_all(copy);
  fs::path disc, cut;
  // An image is mounted and cut as one file. For a folder the disc is the directory, and the cut
  // falls on the archive file inside it.
  if (GetParam() == Form::kImage) {
    fs::create_directories(copy);
    disc = cut = copy / "game.iso";
    fs::copy_file(TheDisc().iso, disc);
  } else {
    fs::copy(TheDisc().folder, copy, fs::copy_options::recursive);
    disc = copy;
    cut = copy / "PSP_GAME/USRDIR/REZOZIZ.ODO";
  }
  ASSERT_TRUE(hostfs::SetDisc(disc.string()));
  Mount(kFileModeDisc);
  ClearMissingDiscFile();
  CMFileHandle* h = GetFileMng()->Open("mapdata/joutyu01.lzs");
  ASSERT_TRUE(h && h->IsOpen());
  const ArchiveTocEntry* entry = GetFileMng()->GetArchiveToc()->Find("mapdata/joutyu01.lzs");
  // The first chunk's 65536 bytes stay whole, and 4464 bytes remain of the second, so only its
  // transfer comes up short.
  fs::resize_file(cut, uint64_t{entry->sector} * 2048 + 70000);  // inside the second 64 KB chunk
  std::vector<uint8_t> out(100000, 0xEE);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(h->StartRead(out.data(), 100000, false));
  // A normal read of this file takes eight calls. Fewer than 20 shows that the handle gave up
  // instead of retrying up to the limit of 1000.
  EXPECT_LT(ServiceUntilDone(h), 20);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(h->IsDone());
  EXPECT_EQ(static_cast<CMFileHandleUmd*>(h)->GetError(), hostfs::kErrPastEnd);
  const auto& want = TheDisc().Data("mapdata/joutyu01.lzs");
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + 65536, out.begin()));
  // Even the 4464 bytes still on the disc are not handed over: the failed chunk is zeroed from its
  // start.
  EXPECT_TRUE(std::all_of(out.begin() + 65536, out.end(), [](uint8_t b) { return b == 0; }));
  // The same two requests as in a good read, so the short one was not repeated.
  EXPECT_EQ(hostfs::TakeDriveLog().readSizes, (std::vector<uint32_t>{32 * 2048, 17 * 2048}));
  EXPECT_NE(err.find("ERROR FILE READ joutyu01.lzs"), std::string::npos) << err;
  EXPECT_NE(std::string(GetBadDiscFile()).find("joutyu01.lzs: its data lies past the end"), std::string::npos);
  delete h;
  ClearMissingDiscFile();
  // TearDown does this too, but the copy may only be deleted once the manager and the disc have
  // let go of it.
  DestroyFileMng();
  hostfs::ClearDisc();
  fs::remove_all(copy);
}

TEST_P(DiscFiles, TheDriveKeepsNoLogUnlessATestTurnsItOn) {
  Mount(kFileModeDisc);
  hostfs::SetDriveLog(false);
  for (int i = 0; i < 3; ++i) {
    CMFileReader r;
    ASSERT_TRUE(r.Open("mapdata/joutyu01.lzs"));
    ASSERT_TRUE(r.ReadAll());
    r.Wait();
  }
  // Turning the log on again must not bring up the reads made while it was off.
  hostfs::SetDriveLog(true);
  EXPECT_TRUE(hostfs::TakeDriveLog().readSizes.empty());
}

// A request that keeps failing is retried with callbacks, so the exit
// callback (a signal, the close button) still runs: here it is what mends
// the drive, and without it the open would never return.
TEST_P(DiscFiles, ARetryingRequestStillRunsCallbacks) {
  Mount(kFileModeDisc);
  hostfs::DriveFaults stuck;
  // In effect an endless fault: only the callback can end it.
  stuck.failOpens = 1 << 30;
  hostfs::SetDriveFaults(stuck);
  // The callback is a lambda without captures, so it can reach only static data. The count is set
  // to zero by hand because the test runs once for each disc form.
  static int runs;
  runs = 0;
  threads::CallbackId id = threads::CreateCallback("mend", [](int, uint32_t, void*) {
    ++runs;
    hostfs::SetDriveFaults({});
    return 0;
  }, nullptr);
  // The notification waits until the retrying Open lets callbacks run. That happens after the
  // first rejection, so one rejected open is logged and the second attempt succeeds.
  threads::NotifyCallback(id, 0);
  CMFileReader r;
  EXPECT_TRUE(r.Open("mapdata/char/c001.bin"));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(hostfs::TakeDriveLog().rejectedOpens, 1);
  threads::DeleteCallback(id);
}

TEST_P(DiscFiles, HandlesAreServedInOpenOrder) {
  Mount(kFileModeDisc);
  CMFileHandle* a = GetFileMng()->Open("mapdata/joutyu01.lzs");
  CMFileHandle* b = GetFileMng()->Open("dvdtest/event.sc1");
  ASSERT_TRUE(a && a->IsOpen() && b && b->IsOpen());
  std::vector<uint8_t> da(100000), db(70000);
  a->StartRead(da.data(), 100000, false);
  b->StartRead(db.data(), 70000, false);
  while (!a->IsDone()) {
    // A handle whose read was started but not yet serviced stands at step 1, so any other value
    // means the manager worked on b too early.
    EXPECT_EQ(b->GetStep(), 1) << "b started before a finished";
    GetFileMng()->Service();
  }
  // b's first step ran in the call that removed a.
  EXPECT_EQ(b->GetStep(), 2);
  ServiceUntilDone(b);
  EXPECT_EQ(da, TheDisc().Data("mapdata/joutyu01.lzs"));
  EXPECT_EQ(db, TheDisc().Data("dvdtest/event.sc1"));
  delete a;
  delete b;
}

TEST_P(DiscFiles, ArchiveHandlesReadTheSameBytes) {
  Mount(kFileModeHostArchive);
  for (const auto& f : TheDisc().files) {
    CMFileReader r;
    ASSERT_TRUE(r.Open(f.path.c_str())) << f.path;
    ASSERT_TRUE(r.ReadAll());
    auto* got = static_cast<const uint8_t*>(r.WaitData());
    EXPECT_EQ(r.GetSize(), f.data.size());
    // The empty file skips memcmp, so nothing is asked of the pointer WaitData returns for it.
    EXPECT_TRUE(f.data.empty() || std::memcmp(got, f.data.data(), f.data.size()) == 0) << f.path;
  }
}

TEST_P(DiscFiles, LooseHostFileReadsInMegabyteSteps) {
  Mount(kFileModeHostLoose);
  const auto& want = TheDisc().loose;
  CMFileHandle* h = GetFileMng()->Open("loose.bin");
  ASSERT_TRUE(h && h->IsOpen());
  std::vector<uint8_t> out(want.size(), 0xEE);
  h->StartRead(out.data(), static_cast<uint32_t>(out.size()), false);
  // Each Service call moves 1048576 bytes, and the 0xEE just past them shows that it moved no
  // more.
  for (size_t mb = 1; mb <= 3; ++mb) {
    GetFileMng()->Service();
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + mb * 1048576, out.begin())) << mb;
    // After the third megabyte the buffer may have no further byte to look at.
    if (mb < 3) {
      EXPECT_EQ(out[mb * 1048576], 0xEE) << mb;
    }
  }
  ServiceUntilDone(h);
  EXPECT_EQ(out, want);
  delete h;
}

// Runs each DiscFiles test twice, over the image and over the folder, with the form's name at the
// end of the test's name.
INSTANTIATE_TEST_SUITE_P(BothForms, DiscFiles, ::testing::Values(Form::kImage, Form::kFolder),
                         [](const auto& info) { return info.param == Form::kImage ? "Image" : "Folder"; });

// Behaviour that does not depend on the disc's form.
class FileMng : public DiscFiles {};

TEST_P(FileMng, PathsCarryTheDevicePrefix) {
  // The manager is created but not mounted, since building paths does not need the disc.
  ASSERT_NE(CreateFileMng(kFileModeDisc), nullptr);
  EXPECT_STREQ(GetFileMng()->MakeFullPath("BROWSER/pspBrowser.prx"), "disc0:/PSP_GAME/USRDIR/BROWSER/pspBrowser.prx");
  EXPECT_STREQ(GetFileMng()->MakePath("mapdata/joutyu01.lzs"), "mapdata/joutyu01.lzs");
  GetFileMng()->SetBasePath("a/b/");
  // Slashes in the base path turn into backslashes, while those in the name stay as they are.
  EXPECT_STREQ(GetFileMng()->MakeFullPath("x/y"), "disc0:/PSP_GAME/USRDIR/a\\b\\x/y");
  GetFileMng()->SetBasePath("");
  // 23 prefix characters + 40 = 63: fits with the terminator; one more does not.
  std::string fits(40, 'n');
  // MakePath leaves the device prefix out of its result, yet the prefix still counts towards the
  // length limit.
  EXPECT_NE(GetFileMng()->MakePath(fits.c_str()), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetFileMng()->MakePath((fits + "n").c_str()), nullptr);
  // A name that fails still gives a handle, which the caller must check with IsOpen and delete.
  CMFileHandle* h = GetFileMng()->Open((fits + "n").c_str());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR FILE OPEN"), std::string::npos);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(h->IsOpen());
  delete h;
  EXPECT_EQ(CreateFileMng(2), nullptr) << "the memory-stick mode is not built";
}

TEST_P(FileMng, PoolHoldsFourHandlesAndUnknownNamesDoNotOpen) {
  hostfs::SetDisc(TheDisc().folder);
  Mount(kFileModeDisc);
  testing::internal::CaptureStderr();
  // An unknown name gives a closed handle, while a full pool, below, gives null. Callers have to
  // test for both.
  CMFileHandle* missing = GetFileMng()->Open("mapdata/none.lzs");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR FILE OPEN mapdata/none.lzs"), std::string::npos);
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->IsOpen());
  uint8_t b[4];
  EXPECT_FALSE(missing->StartRead(b, 4, false));
  delete missing;

  CMFileHandle* h[4];
  for (auto*& p : h) {
    p = GetFileMng()->Open("mapdata/char/c001.bin");
    ASSERT_TRUE(p && p->IsOpen());
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetFileMng()->Open("mapdata/char/c001.bin"), nullptr);
  testing::internal::GetCapturedStderr();
  // Forgetting the middle one keeps the others in order.
  EXPECT_EQ(GetFileMng()->GetOpenCount(), 4);
  // Forgetting takes the handle off the list without freeing it, so h[1] is still deleted with the
  // others below.
  GetFileMng()->ForgetHandle(h[1]);
  EXPECT_EQ(GetFileMng()->GetOpenHandle(0), h[0]);
  EXPECT_EQ(GetFileMng()->GetOpenHandle(1), h[2]);
  EXPECT_EQ(GetFileMng()->GetOpenHandle(2), h[3]);
  for (auto* p : h) delete p;
  EXPECT_EQ(GetFileMng()->GetOpenCount(), 0);
  CMFileHandle* again = GetFileMng()->Open("mapdata/char/c001.bin");
  EXPECT_NE(again, nullptr) << "deleted handles went back to the pool";
  delete again;
}

TEST_P(FileMng, IdleHandleAtTheFrontDoesNotBlockTheOthers) {
  hostfs::SetDisc(TheDisc().folder);
  Mount(kFileModeDisc);
  // This handle is opened but never started, so it stays at the head of the list for the whole
  // test.
  CMFileHandle* idle = GetFileMng()->Open("mapdata/char/c001.bin");
  CMFileHandle* busy = GetFileMng()->Open("dvdtest/event.sc1");
  std::vector<uint8_t> out(70000);
  busy->StartRead(out.data(), 70000, false);
  ServiceUntilDone(busy, 50);
  EXPECT_TRUE(busy->IsDone());
  EXPECT_EQ(out, TheDisc().Data("dvdtest/event.sc1"));
  delete idle;
  delete busy;
}

TEST_P(FileMng, ZeroByteReadsCompleteAtOnce) {
  hostfs::SetDisc(TheDisc().folder);
  for (uint32_t mode : {kFileModeDisc, kFileModeHostArchive}) {
    Mount(mode);
    CMFileHandle* h = GetFileMng()->Open("empty.bin");
    ASSERT_TRUE(h && h->IsOpen()) << mode;
    uint8_t b = 0;
    ASSERT_TRUE(h->StartRead(&b, 0, false));
    // There is nothing to fetch, so the handle is done and off the list without a single Service
    // call.
    EXPECT_TRUE(h->IsDone()) << mode;
    EXPECT_EQ(GetFileMng()->GetOpenCount(), 0) << mode;
    // The handle must go before the next round creates another manager.
    delete h;
  }
}

TEST_P(FileMng, ClosingASyncHandleMidReadTakesItOffTheList) {
  hostfs::SetDisc(TheDisc().folder);
  Mount(kFileModeHostLoose);
  CMFileReader r;
  ASSERT_TRUE(r.Open("loose.bin"));
  ASSERT_TRUE(r.ReadAll());
  // One call moves one megabyte, which leaves this file, at least three megabytes long, in the
  // middle of its read.
  GetFileMng()->Service();
  r.Close();
  EXPECT_EQ(GetFileMng()->GetOpenCount(), 0);
  GetFileMng()->Service();  // would touch the freed handle otherwise (ASan)
}

TEST_P(FileMng, ReaderOwnsItsDataAndReopensCleanly) {
  hostfs::SetDisc(TheDisc().folder);
  Mount(kFileModeHostArchive);
  CMFileReader r;
  EXPECT_TRUE(r.IsReadDone()) << "a reader that never opened";
  EXPECT_EQ(r.WaitData(), nullptr);
  EXPECT_FALSE(r.ReadAll());
  // The reader's handle and data are taken from this heap. The same count after Close therefore
  // shows that both opens gave back what they took.
  uint32_t usedBefore = GetHeapMng()->GetUsedCount();
  ASSERT_TRUE(r.Open("mapdata/char/c001.bin"));
  ASSERT_TRUE(r.ReadAll());
  r.Wait();
  const auto& want = TheDisc().Data("mapdata/char/c001.bin");
  uint32_t sum = 0;
  for (uint8_t b : want) sum += b;
  EXPECT_EQ(r.GetByteSum(), sum);
  // Opening again closes the first handle and releases its data.
  ASSERT_TRUE(r.Open("dvdtest/event.sc1"));
  // Read fills the caller's buffer, so the reader has no data of its own until ReadAll asks for
  // it.
  EXPECT_EQ(r.GetData(), nullptr);
  uint8_t head[16];
  ASSERT_TRUE(r.Read(head, sizeof head));
  r.Wait();
  EXPECT_EQ(std::memcmp(head, TheDisc().Data("dvdtest/event.sc1").data(), sizeof head), 0);
  r.Close();
  EXPECT_EQ(GetHeapMng()->GetUsedCount(), usedBefore);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(r.Open("nothere.bin"));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(r.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Folder, FileMng, ::testing::Values(Form::kFolder));

TEST(HostPaths, NeverLeaveTheirFolder) {
  // The process id keeps test runs that share the temporary folder apart.
  auto dir = std::filesystem::temp_directory_path() / ("vosk-host-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "root/sub");
  ASSERT_TRUE(writers::WriteWholeFile((dir / "root/sub/f.txt").string(), {'o', 'k'}, nullptr));
  // The file really exists one level above the root, so a failed open proves that the path was
  // refused, not that the file was absent.
  ASSERT_TRUE(writers::WriteWholeFile((dir / "secret.txt").string(), {'n', 'o'}, nullptr));
  hostfs::SetHostRoot((dir / "root").string());
  // A path may contain `..` as long as it ends up inside the root, and a backslash separates
  // folders like a slash. A folder itself does not open as a file.
  struct Case {
    const char* path;
    bool opens;
  } cases[] = {
      {"host0:sub/f.txt", true},       {"host0:sub/../sub/f.txt", true}, {"host0:sub\\f.txt", true},
      {"host0:../secret.txt", false},  {"host0:sub/../../secret.txt", false},
      {"host0:/etc/passwd", false},    {"host0:sub", false},
  };
  for (const auto& c : cases) {
    int fd = hostfs::Open(c.path, hostfs::kOpenRead, 0);
    EXPECT_EQ(fd >= 0, c.opens) << c.path;
    if (fd >= 0) hostfs::Close(fd);
  }
  // The memory stick's folder comes into being on first use.
  hostfs::SetMsRoot((dir / "ms").string());
  // The file is not there, so the open fails, but the folders leading to it have been made by
  // then.
  EXPECT_LT(hostfs::Open("ms0:PSP/SAVEDATA/x.bin", hostfs::kOpenRead, 0), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "ms/PSP/SAVEDATA"));
  std::filesystem::remove_all(dir);
}

// file: takes the user's own paths as they are, absolute or from the current
// folder, and writes only into folders that exist.
TEST(HostPaths, FileDeviceTakesOrdinaryPaths) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::absolute(fs::temp_directory_path() / ("vosk-file-" + std::to_string(::getpid())));
  fs::create_directories(dir / "sub");
  ASSERT_TRUE(writers::WriteWholeFile((dir / "sub/f.txt").string(), {'o', 'k'}, nullptr));
  // Relative paths are taken from the current folder, so the test derives one from wherever it
  // happens to run.
  const std::string relative = fs::relative(dir / "sub/f.txt").string();
  struct Case {
    std::string path;
    bool opens;
  } cases[] = {
      {"file:" + (dir / "sub/f.txt").string(), true},
      {"file:" + relative, true},
      {"file:" + (dir / "sub/../sub/f.txt").string(), true},
      {"file:" + (dir / "sub").string(), false},
      {"file:" + (dir / "none.txt").string(), false},
      {"file:", false},
  };
  for (const auto& c : cases) {
    int fd = hostfs::Open(c.path.c_str(), hostfs::kOpenRead, 0);
    EXPECT_EQ(fd >= 0, c.opens) << c.path;
    if (fd < 0) continue;
    // Three zeroed bytes leave a terminator after the two that are read, as EXPECT_STREQ needs.
    char got[3] = {};
    EXPECT_EQ(hostfs::Read(fd, got, 2), 2) << c.path;
    EXPECT_STREQ(got, "ok") << c.path;
    hostfs::Close(fd);
  }
  const int flags = hostfs::kOpenWrite | hostfs::kOpenCreate | hostfs::kOpenTruncate;
  int fd = hostfs::Open(("file:" + (dir / "w.bin").string()).c_str(), flags, 0777);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(hostfs::Write(fd, "abc", 3), 3);
  hostfs::Close(fd);
  EXPECT_EQ(fs::file_size(dir / "w.bin"), 3u);
  // The open asks for mode 0777, but a data file must not come out executable.
  EXPECT_EQ(fs::status(dir / "w.bin").permissions() & fs::perms::owner_exec, fs::perms::none);
  // The create flag covers the file alone. Unlike ms0:, this device makes no parent folders.
  EXPECT_LT(hostfs::Open(("file:" + (dir / "new/w.bin").string()).c_str(), flags, 0777), 0);
  EXPECT_FALSE(fs::exists(dir / "new")) << "no folder is made for an ordinary path";
  EXPECT_LT(hostfs::Open("file:", flags, 0777), 0);
  fs::remove_all(dir);
}

}  // namespace
