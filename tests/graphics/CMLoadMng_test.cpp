// Load manager over a small archive: the texture companion at the heap's low
// end before the main file at the high end, queue order, plain files, and
// tasks that fail or are deleted without stalling the queue.
#include "graphics/CMLoadMng.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "core/CMFileMng.h"
#include "core/CMHeapMng.h"
#include "graphics/CMPackage.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "tests/common/ArchiveDisc.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/LzsWriter.h"
#include "tools/writers/PackageWriter.h"

namespace {

std::vector<uint8_t> Blob(uint32_t size, uint8_t seed) {
  std::vector<uint8_t> v(size);
  for (uint32_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 5));
  return v;
}

std::vector<uint8_t> Pack(const char* name, const std::vector<uint8_t>& blob) {
  return writers::WritePackage({{9, name, blob, {}}});
}

std::vector<uint8_t> Lzs(const std::vector<uint8_t>& data) {
  return writers::LzsEncode(data.data(), static_cast<uint32_t>(data.size()));
}

// Claims 16 decoded bytes but holds more than 16 + 40960 bytes of stream.
std::vector<uint8_t> Oversized() {
  std::vector<uint8_t> v(4 + 50000, 0xFF);
  v[0] = 16, v[1] = v[2] = v[3] = 0;
  return v;
}

// The stream stops a quarter before its end: it runs out before the decoded size.
std::vector<uint8_t> Cut(std::vector<uint8_t> v) {
  v.resize(v.size() * 3 / 4);
  return v;
}

const std::vector<uint8_t> kMainBlob = Blob(30000, 1);
const std::vector<uint8_t> kTexBlob = Blob(9000, 2);
const std::vector<uint8_t> kRawBlob = Blob(5000, 3);

std::string g_root;

// Records where the companion packages the pictures step is handed lie; the
// load manager frees them once their pictures are made.
std::vector<uintptr_t> g_companions;
CMPictureList* RecordCompanion(CMPackage* chain, int) {
  g_companions.push_back(reinterpret_cast<uintptr_t>(chain->GetRoot()));
  return nullptr;
}

class LoadMng : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_root = (std::filesystem::temp_directory_path() / ("vosk-load-" + std::to_string(::getpid()))).string();
    testutil::WriteArchiveDisc(g_root, {
        {"mapdata/a.lzs", Lzs(Pack("main", kMainBlob))},
        {"mapdata/a_tex.lzs", Lzs(Pack("tex", kTexBlob))},
        {"mapdata/c.lzs", Lzs(Pack("second", kRawBlob))},
        {"mapdata/raw.pak", Pack("raw", kRawBlob)},
        {"mapdata/b.lzs", Lzs(Pack("lonely", kRawBlob))},
        {"mapdata/big.lzs", Oversized()},
        {"mapdata/cut.lzs", Cut(Lzs(Pack("cut", kMainBlob)))},
    });
  }
  static void TearDownTestSuite() {
    hostfs::ClearDisc();
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testutil::MountArchiveDisc(g_root));
    g_companions.clear();
    SetLoadPictureHooks({RecordCompanion, nullptr});
    mng_ = std::make_unique<CMLoadMngImp>();
  }
  void TearDown() override {
    mng_.reset();
    SetLoadPictureHooks({});
    DestroyFileMng();
  }
  // One frame: a run of the manager, then the file manager's service.
  void Frame() {
    mng_->Run();
    GetFileMng()->Service();
  }
  bool RunUntilDone(CMLoadTaskImp* task, int maxFrames = 200) {
    for (int i = 0; i < maxFrames && !task->IsDone(); ++i) Frame();
    return task->IsDone();
  }
  static bool Holds(CMPackage* package, const char* name, const std::vector<uint8_t>& blob) {
    const void* data = package ? CMPackage::FindData(package, name) : nullptr;
    return data && CMPackage::FindSize(package, name) == blob.size() && std::memcmp(data, blob.data(), blob.size()) == 0;
  }

  std::unique_ptr<CMLoadMngImp> mng_;
};

TEST_F(LoadMng, CompanionLoadsLowThenMainFileHighWithTheSourceBytes) {
  EXPECT_EQ(GetLoadMng(), mng_.get());
  std::unique_ptr<CMLoadTaskImp> task(mng_->CreateTask("mapdata/a.lzs", nullptr));
  ASSERT_TRUE(task);
  ASSERT_TRUE(RunUntilDone(task.get()));
  EXPECT_FALSE(task->IsFailed());
  ASSERT_EQ(g_companions.size(), 1u);
  ASSERT_TRUE(task->GetPackage());
  EXPECT_TRUE(Holds(task->GetPackage(), "main", kMainBlob));
  // The companion's buffer was taken from the low end, the main file's from
  // the high end of the heap.
  EXPECT_LT(g_companions[0], reinterpret_cast<uintptr_t>(task->GetData()));
  EXPECT_TRUE(mng_->IsIdle());
  EXPECT_EQ(mng_->GetStep(), 0);
}

TEST_F(LoadMng, TwoTasksFinishInQueueOrderTheSecondAfterTheFirstsFinish) {
  std::unique_ptr<CMLoadTaskImp> first(mng_->CreateTask("mapdata/a.lzs", nullptr));
  std::unique_ptr<CMLoadTaskImp> second(mng_->CreateTask("mapdata/c.lzs", first.get()));
  second->SetLoadTextures(0);
  EXPECT_EQ(mng_->GetCount(), 2u);
  int frame = 0, firstDone = -1, secondDone = -1;
  for (; frame < 400 && secondDone < 0; ++frame) {
    Frame();
    if (first->IsDone() && firstDone < 0) {
      firstDone = frame;
      EXPECT_FALSE(second->IsDone()) << "the finish step ends the frame's run";
    }
    if (second->IsDone()) secondDone = frame;
  }
  ASSERT_GE(firstDone, 0);
  ASSERT_GT(secondDone, firstDone);
  EXPECT_TRUE(Holds(second->GetPackage(), "second", kRawBlob));
  // The second package is chained after the first task's.
  EXPECT_EQ(second->GetPackage()->GetPrev(), first->GetPackage());
}

TEST_F(LoadMng, PlainFileWithoutTexturesIsReadWholeAndNotDecoded) {
  std::unique_ptr<CMLoadTaskImp> task(mng_->CreateTask("mapdata/raw.pak", nullptr));
  task->SetLoadTextures(0);
  ASSERT_TRUE(RunUntilDone(task.get()));
  EXPECT_TRUE(g_companions.empty());
  EXPECT_EQ(mng_->GetBufferSize(), Pack("raw", kRawBlob).size());
  EXPECT_TRUE(Holds(task->GetPackage(), "raw", kRawBlob));
}

TEST_F(LoadMng, MissingCompanionFailsTheTaskAndTheQueueMovesOn) {
  std::unique_ptr<CMLoadTaskImp> lonely(mng_->CreateTask("mapdata/b.lzs", nullptr));
  std::unique_ptr<CMLoadTaskImp> next(mng_->CreateTask("mapdata/c.lzs", nullptr));
  next->SetLoadTextures(0);
  ASSERT_TRUE(RunUntilDone(next.get()));
  EXPECT_TRUE(lonely->IsDone());
  EXPECT_TRUE(lonely->IsFailed());
  EXPECT_EQ(lonely->GetPackage(), nullptr);
  EXPECT_EQ(lonely->GetData(), nullptr);
  EXPECT_FALSE(next->IsFailed());
  EXPECT_TRUE(Holds(next->GetPackage(), "second", kRawBlob));
}

TEST_F(LoadMng, OversizedOrCutCompressedFilesFailTheTask) {
  testing::internal::CaptureStderr();
  testing::internal::GetCapturedStderr();  // the capture keeps a block after its first use
  // Each file is loaded twice and the heap counted around the second load:
  // the first one also warms up what the test framework allocates lazily.
  for (int pass = 0; pass < 4; ++pass) {
    const char* name = pass / 2 ? "mapdata/cut.lzs" : "mapdata/big.lzs";
    SCOPED_TRACE(name);
    uint32_t usedBefore = GetHeapMng()->GetUsedCount();
    {
      std::unique_ptr<CMLoadTaskImp> task(mng_->CreateTask(name, nullptr));
      task->SetLoadTextures(0);
      testing::internal::CaptureStderr();
      ASSERT_TRUE(RunUntilDone(task.get()));
      EXPECT_NE(testing::internal::GetCapturedStderr().find(std::string("ERROR LOAD ") + name), std::string::npos);
      EXPECT_TRUE(task->IsFailed());
      EXPECT_EQ(task->GetPackage(), nullptr);
      EXPECT_EQ(task->GetData(), nullptr);
      EXPECT_TRUE(mng_->IsIdle());
    }
    if (pass % 2) {
      EXPECT_EQ(GetHeapMng()->GetUsedCount(), usedBefore) << "the buffer went back to the heap";
    }
  }
}

TEST_F(LoadMng, NamesThatDoNotFitAreRefused) {
  std::string longest(35, 'a'), tooLong(36, 'a');
  std::unique_ptr<CMLoadTaskImp> fits(mng_->CreateTask(longest.c_str(), nullptr));
  ASSERT_TRUE(fits);
  EXPECT_STREQ(fits->GetName(), longest.c_str());
  EXPECT_EQ(mng_->CreateTask(tooLong.c_str(), nullptr), nullptr);
  EXPECT_EQ(mng_->CreateTask(nullptr, nullptr), nullptr);
  CMLoadTaskImp embedded;
  EXPECT_FALSE(embedded.Enqueue(tooLong.c_str(), nullptr));
  EXPECT_TRUE(embedded.Enqueue("mapdata/c.lzs", nullptr));
  EXPECT_FALSE(embedded.Enqueue("mapdata/c.lzs", nullptr)) << "already queued";
  EXPECT_EQ(mng_->GetCount(), 2u);
}

TEST_F(LoadMng, DeletingAQueuedOrCurrentTaskUnlinksIt) {
  for (int framesBeforeDelete : {0, 1, 3}) {
    SCOPED_TRACE(framesBeforeDelete);
    auto* doomed = mng_->CreateTask("mapdata/a.lzs", nullptr);
    std::unique_ptr<CMLoadTaskImp> after(mng_->CreateTask("mapdata/c.lzs", nullptr));
    after->SetLoadTextures(0);
    for (int i = 0; i < framesBeforeDelete; ++i) Frame();
    delete doomed;
    EXPECT_EQ(mng_->GetCount(), 1u);
    ASSERT_TRUE(RunUntilDone(after.get()));
    EXPECT_TRUE(Holds(after->GetPackage(), "second", kRawBlob));
    EXPECT_TRUE(mng_->IsIdle());
  }
}

TEST_F(LoadMng, ResetReleasesWhatTheOwnerDidNotTakeAndRestoresDefaults) {
  std::unique_ptr<CMLoadTaskImp> task(mng_->CreateTask("mapdata/c.lzs", nullptr));
  task->SetLoadTextures(0);
  task->SetResetVram(1);
  ASSERT_TRUE(RunUntilDone(task.get()));
  delete task->GetPackage();  // the owner took it out
  task->SetPackage(nullptr);
  task->Reset();
  EXPECT_EQ(task->GetData(), nullptr);
  EXPECT_FALSE(task->IsDone());
  EXPECT_EQ(task->GetLoadTextures(), 1);
  EXPECT_EQ(task->GetLoadToVram(), 1);
  EXPECT_EQ(task->GetResetVram(), 0);
  EXPECT_STREQ(task->GetName(), "");
}

}  // namespace
