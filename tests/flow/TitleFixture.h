// The title tests' world: a disc folder with a message file and fonts made by
// the writers, the file manager, a render context, the pad, the text
// resources, a process manager with the stand-ins bound, and a memory-stick
// folder per test. Steps run as the frame loop runs them: pad, Exec, Draw,
// then the dialog's service.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/CMCpuClockMng.h"
#include "core/CMPadMng.h"
#include "flow/CMProc.h"
#include "flow/CMProcMng.h"
#include "iface/CMMsgDialogMng.h"
#include "iface/CMSaveMng.h"
#include "iface/CMSoundMng.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "rules/CMSaveImageImp.h"
#include "sound/CMSoundStacks.h"
#include "tests/common/FreshMemoryStick.h"
#include "tests/common/SoundMngFake.h"
#include "tests/rules/SaveMngDouble.h"
#include "tests/ui/UiFixture.h"

namespace titletest {

using uitest::U;

// Host buttons for game bits (the US pad: cross confirms, circle cancels).
inline uint32_t HostButtons(uint16_t game) {
  struct Map {
    uint16_t game;
    uint32_t host;
  };
  static constexpr Map kMap[] = {{kPadUp, input::kButtonUp},         {kPadDown, input::kButtonDown},
                                 {kPadLeft, input::kButtonLeft},     {kPadRight, input::kButtonRight},
                                 {kPadConfirm, input::kButtonCross}, {kPadCancel, input::kButtonCircle},
                                 {kPadStart, input::kButtonStart},   {kPadSquare, input::kButtonSquare},
                                 {kPadTriangle, input::kButtonTriangle}, {kPadL, input::kButtonL},
                                 {kPadR, input::kButtonR}};
  uint32_t host = 0;
  for (const Map& m : kMap)
    if (game & m.game) host |= m.host;
  return host;
}

// 200 units for the item name that overflows its line.
inline std::u16string LongName() { return std::u16string(200, u'W'); }

inline writers::MessageGroups MakeMessages() {
  writers::MessageGroups g = uitest::MakeMessages();
  g.resize(175);
  g[3] = {U("SETTING"), U(">"), U("Everything"), U("On"), U("Off"), U("Done")};
  g[14] = {U("NEW"), U("LOAD"), U("CONTINUE"), U("EXTRAS")};
  g[15] = {U("ROM NEW"), U("ROM LOAD"), U("ROM CONTINUE")};
  g[17] = {U("crest0"), U("crest1"), U("crest2"), U("crest3"), U("crest4")};
  g[18] = {U("<\x02><\x02><\x02><\x02><\x02>"), U("*")};
  g[23][44] = LongName();  // reward 45
  g[172] = {U("s0"), U("s1"), U("s2"), U("Checking"), U("Go on without?")};
  // The message test's first group: a text of three pages (11 breaks a
  // page), then short ones.
  g[173] = {U("page one\vpage two\vpage three"), U("short"), U("last")};
  g[174] = {U("next group")};
  return g;
}

inline void MakeWorld() {
  static bool made = [] {
    uitest::World& w = uitest::TheWorld();
    w.Write("dvdtest/MessUsa.dat", writers::BuildMessageFile(MakeMessages()));
    CMTextResource::Create();
    GetCpuClockMng()->PushClock(222);  // the start-up's clock, below the title's
    BindSoundMng(MakeSoundMngFake);
    BindSoundStacks([]() -> CMBgmStack* { return new CMBgmStackImp; },
                    []() -> CMSeBankStack* { return new CMSeBankStackImp; });
    BindSaveImage([]() -> CMSaveImage* { return new CMSaveImageImp; });
    BindSaveMng(MakeSaveMngStandIn);
    BindSaveSlotInfo(MakeSaveSlotInfoStandIn);
    BindMsgDialogMng(MakeMsgDialogMngStandIn);
    return true;
  }();
  (void)made;
}

class TitleWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeWorld();
    input::ResetController();
    ResetSaveStandIn();
    ms_ = testutil::FreshMemoryStick("title-ms", false);
    hostfs::SetMemoryStick(hostfs::MemoryStick::kByFolder);
    hostfs::TakeDevctlCount();
    GetPadMng()->Update();
    CMProcMng::Create();
  }
  void TearDown() override {
    CMProcMng::Destroy();
    DestroySaveMng();
    while (GetMsgDialogMng() && !DestroyMsgDialogMng()) GetMsgDialogMng()->Service();
    hostfs::SetMemoryStick(hostfs::MemoryStick::kByFolder);
    std::filesystem::remove_all(ms_);
    input::ResetController();
  }

  // A ready stick; with words, a bonus file holding them.
  void InsertStick(const std::vector<uint32_t>& words = {}, bool withFile = false) {
    std::filesystem::create_directories(ms_ / "VOSK");
    if (!withFile && words.empty()) return;
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
    std::string err;
    ASSERT_TRUE(writers::WriteWholeFile((ms_ / "VOSK/BONUS.BIN").string(), bytes, &err)) << err;
  }

  // Pad input for the coming steps: game bits pressed on the given steps
  // (counted from 1), each for one step.
  void Script(const std::vector<std::pair<int, uint16_t>>& presses, int steps) {
    samples_.assign(static_cast<size_t>(steps) + 1, {});
    for (auto [step, bits] : presses)
      if (step >= 1 && step <= steps) samples_[static_cast<size_t>(step - 1)].buttons |= HostButtons(bits);
    input::SetScript(samples_.data(), samples_.size());
  }

  // One frame as the loop runs it; the exit code.
  static uint32_t Step(CMProc* proc) {
    GetPadMng()->Update();
    uint32_t code = proc->Exec();
    VtgContext* ctx = uitest::TheWorld().ctx;
    VtgContext__BeginFrame(ctx);
    proc->Draw(ctx);
    VtgContext__EndFrame(ctx);
    if (CMMsgDialogMng* dialog = GetMsgDialogMng()) dialog->Service();
    return code;
  }

  // Steps until the first non-zero code: {code, step}, or {0, 0} past limit.
  static std::pair<uint32_t, int> RunToExit(CMProc* proc, int limit) {
    for (int step = 1; step <= limit; ++step)
      if (uint32_t code = Step(proc)) return {code, step};
    return {0, 0};
  }

  static int CountLog(const std::string& prefix) {
    int n = 0;
    for (const std::string& line : GetSaveStandInLog())
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }

  std::filesystem::path ms_;
  std::vector<input::ControllerSample> samples_;
};

}  // namespace titletest
