// The save bench: the save manager it finds is ticked and drawn, the test
// keys run in order, and leaving tears the save services down and hands the
// texture-name list back.
#include "flow/COSaveProc.h"

#include <gtest/gtest.h>

#include <string>

#include "core/CMPadMng.h"
#include "iface/CMSaveMng.h"
#include "tests/flow/TitleFixture.h"

namespace titletest {
namespace {

std::string g_log;

// Writes one word for each call of interest, so a single string comparison checks both which calls
// came and in what order.
class SaveMngDouble final : public CMSaveMng {
 public:
  ~SaveMngDouble() override { g_log += "destroyed "; }
  bool Start(int32_t, int32_t, uint8_t*, uint32_t, const char*) override { return true; }
  void Update() override { g_log += "update "; }
  void Draw(VtgPacket*) override { g_log += "draw "; }
  void Service() override {}
  int32_t GetState() override { return kIdle; }
  int32_t GetResult() override { return 0; }
  int32_t GetSaveDataStatusWord() override { return 0; }
};

class SlotDouble final : public CMSaveSlotInfo {
 public:
  explicit SlotDouble(char name) : name_(name) {}
  // The comma runs the logging first and then returns false, so a slot reports itself as neither
  // existing nor unchanged.
  bool Exists() override { return g_log += std::string(1, name_) + ".Exists ", false; }
  bool IsUnchanged() override { return g_log += std::string(1, name_) + ".Same ", false; }

 private:
  char name_;
};

int g_slots = 0;

class SaveProc : public TitleWorld {
 protected:
  void SetUp() override {
    TitleWorld::SetUp();
    g_log.clear();
    BindSaveMng([]() -> CMSaveMng* { return new SaveMngDouble; });
    // The first slot made is A and later ones are B, which lets the log show which slot was asked.
    BindSaveSlotInfo([]() -> CMSaveSlotInfo* { return new SlotDouble(g_slots++ == 0 ? 'A' : 'B'); });
  }
  void TearDown() override {
    // The manager is destroyed while its factory is still bound, and also when a test has made
    // none.
    DestroySaveMng();
    BindSaveMng(nullptr);
    TitleWorld::TearDown();
  }
};

TEST_F(SaveProc, WithoutASaveManagerExecAndDrawSkipIt) {
  COSaveProcImp proc;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Step(&proc), 0u);
  EXPECT_EQ(g_log, "");
  EXPECT_FLOAT_EQ(proc.GetAmbient()[0], 0.5f);
}

TEST_F(SaveProc, TicksTheSaveManagerAndTearsItDownWithTheTexNameList) {
  {
    COSaveProcImp proc;
    EXPECT_EQ(GetTexNameList(), proc.GetTexNames());
    // Made after the process was built, so the process has to look for the manager on its steps
    // and not once at the start.
    CreateSaveMng();                                         // as another screen would
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Step(&proc), 0u);  // Exec, then Draw
    EXPECT_EQ(g_log, "update draw update draw update draw ");
    g_log.clear();
    // All three keys go in together, and the log shows the fixed order in which they are handled.
    COSaveProcImp::TestKeys(kPadSelect | kPadTriangle | kPadSquare);
    EXPECT_EQ(g_log, "A.Exists B.Exists B.Same ");
    g_log.clear();
  }
  // Leaving the block destroyed the process, and that took down a manager the process had not made
  // itself.
  EXPECT_EQ(g_log, "destroyed ");
  EXPECT_EQ(GetSaveMng(), nullptr);
  EXPECT_EQ(GetTexNameList(), nullptr);
  ClearTexNameList();  // no list: writes nowhere
}

}  // namespace
}  // namespace titletest
