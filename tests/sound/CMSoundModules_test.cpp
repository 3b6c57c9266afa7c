// The sound module loader: the mount comes first, then the three modules in
// their order, each load retried until it works; nothing unloads them.
#include "sound/CMSoundModules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CMFileMng.h"
#include "platform/Module.h"
#include "platform/Time.h"

namespace {

// Records the mount and the paths asked for, with the module calls made
// before each.
class FakeFiles final : public CMFileMng {
 public:
  std::vector<std::string> log;
  uint32_t Mount() override {
    log.push_back("mount after " + std::to_string(modules::CallCount(modules::Op::kLoad)) + " loads");
    return 1;
  }
  char* MakeFullPath(const char* name) override {
    log.push_back(std::string(name) + " after " + std::to_string(modules::CallCount(modules::Op::kLoad)) + " loads, " +
                  std::to_string(modules::CallCount(modules::Op::kStart)) + " starts");
    path_ = "disc0:/" + std::string(name);
    return path_.data();
  }
  bool IsHost() override { return false; }
  void SetBasePath(const char*) override {}
  char* MakePath(const char* name) override { return MakeFullPath(name); }
  CMFileHandle* Open(const char*) override { return nullptr; }
  void ForgetHandle(CMFileHandle*) override {}
  void Service() override {}
  char* GetArchivePath() override { return nullptr; }
  CMArchiveTocPsp* GetArchiveToc() override { return nullptr; }

 private:
  std::string path_;
};

TEST(CMSoundModules, MountsThenLoadsTheThreeModulesInOrderAndNeverUnloadsThem) {
  hosttime::SetClockMode(hosttime::ClockMode::kManual);  // the retries' delays pass at once
  modules::Reset();
  modules::FailNext(modules::Op::kLoad, 2);  // the disc is not ready yet
  FakeFiles files;
  const uint64_t before = hosttime::GetSystemTimeWide();
  CMModuleHolder* holder = new CMSoundModules(&files);
  const std::vector<std::string> want = {
      "mount after 0 loads",
      "kmodule/sc_sascore.prx after 0 loads, 0 starts",
      "kmodule/audiocodec.prx after 3 loads, 1 starts",
      "module/libatrac3plus.prx after 4 loads, 2 starts",
  };
  EXPECT_EQ(files.log, want);
  EXPECT_EQ(modules::CallCount(modules::Op::kLoad), 5u);
  EXPECT_EQ(modules::CallCount(modules::Op::kStart), 3u);
  EXPECT_EQ(hosttime::GetSystemTimeWide() - before, 2000000u) << "a second between tries";
  delete holder;  // through the base: the modules stay
  EXPECT_EQ(modules::CallCount(modules::Op::kStop), 0u);
  EXPECT_EQ(modules::CallCount(modules::Op::kUnload), 0u);
  EXPECT_EQ(modules::LoadedCount(), 3);
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
}

TEST(CMSoundModules, AFailedStartIsNotLookedAt) {
  modules::Reset();
  modules::FailNext(modules::Op::kStart, 1);
  CMModuleOptions options;
  options.textPartition = options.dataPartition = 2;
  const int id = LoadStartModuleRetry("disc0:/module/libatrac3plus.prx", options);
  EXPECT_GT(id, 0);
  EXPECT_EQ(modules::CallCount(modules::Op::kStart), 1u);
  DestroySoundModules();  // none made: nothing happens
  EXPECT_EQ(GetSoundModules(), nullptr);
}

}  // namespace
