// A test double for the save code: the status links' double, the save links
// with a storehouse, event manager answers, caption and choice page that
// record what they were asked, the save manager's stand-in, and a fresh block
// and image for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StatusLinksDouble.h"
#include "core/PowerState.h"
#include "iface/CMMapDataSave.h"
#include "iface/CMSaveMng.h"
#include "core/CMBitStream.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMSaveImageImp.h"
#include "rules/CMSaveLinks.h"
#include "rules/CMStatusUpdate.h"
#include "rules/CMVersusRecords.h"
#include "tests/rules/SaveMngDouble.h"

struct SaveWorld {
  std::vector<std::string> calls;  // "telop 36 30", "choice hide", ...
  std::vector<int32_t> answers;    // choice page answers in order, then 0
  bool choicePage = false;
  int32_t clock = 0;
  int32_t storeLevel = 0, storeMoney = 0;
  std::vector<std::pair<int32_t, int32_t>> stored;  // the storehouse's {item, count}
  bool playerObject = false;
  uint32_t playerWord = 0x80000;
  int32_t busy = 0;
};

// The map data holder's saved fields, read and written as the holder does.
class MapDataHolderDouble final : public CMMapDataSave {
 public:
  static constexpr uint32_t kFlagLoaded = 1u << 6;  // the saved-position flag
  void LoadState(uint32_t version, CMBitReader* reader) override {
    ReadMapDataFields(version, reader, &fields);
    flags |= kFlagLoaded;
  }
  void SaveState(CMBitWriter* writer) override { WriteMapDataFields(writer, fields); }
  CMMapDataSaveFields fields;
  uint32_t flags = 1u << 7;  // as constructed
};

inline MapDataHolderDouble* HolderDouble() {
  static MapDataHolderDouble holder;
  return &holder;
}

inline SaveWorld& Saves() {
  static SaveWorld w;
  return w;
}

class SaveTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    Saves() = SaveWorld{};
    ResetSaveBlockState();
    ResetSaveStandIn();
    ClearSaveBlockClampLog();
    DestroySaveMng();
    g_powerState.Reset();
    std::memset(KeptEventVariables(), 0, kSavedEventBytes);
    *HolderDouble() = MapDataHolderDouble{};
    BindMapDataSave(HolderDouble());
    BindSaveMng(MakeSaveMngStandIn);
    BindSaveSlotInfo(MakeSaveSlotInfoStandIn);
    CMSaveLinks l;
    l.showTelop = [](int32_t kind, int32_t frames) {
      Saves().calls.push_back("telop " + std::to_string(kind) + " " + std::to_string(frames));
    };
    l.choicePageExists = [] { return Saves().choicePage; };
    l.choicePageUpdate = [] {
      SaveWorld& w = Saves();
      w.calls.push_back("choice update");
      if (w.answers.empty()) return int32_t{0};
      const int32_t a = w.answers.front();
      w.answers.erase(w.answers.begin());
      return a;
    };
    l.choicePageHide = [] { Saves().calls.push_back("choice hide"); };
    l.menuSetFlags = [](uint32_t bits) { Saves().calls.push_back("menu flags " + std::to_string(bits)); };
    l.setFighterHitFlags = [](uint32_t bits) { Saves().calls.push_back("hit flags " + std::to_string(bits)); };
    l.matchClock = [] { return Saves().clock; };
    l.storehouseLevel = [] { return Saves().storeLevel; };
    l.storehouseMoney = [] { return Saves().storeMoney; };
    l.storehouseCount = [](int32_t i) {
      return i < static_cast<int32_t>(Saves().stored.size()) ? Saves().stored[i].second : 0;
    };
    l.storehouseClear = [] {
      Saves().stored.clear();
      Saves().storeLevel = 0;
      Saves().storeMoney = 0;
    };
    l.storehouseUpgrade = [] { ++Saves().storeLevel; };
    l.storehouseSetMoney = [](int32_t m) { Saves().storeMoney = m; };
    l.storehouseAdd = [](int32_t item, int32_t count) { Saves().stored.emplace_back(item, count); };
    l.playerObjectExists = [] { return Saves().playerObject; };
    l.playerStatusWord = [] { return Saves().playerWord; };
    l.eventIsBusy = [] { return Saves().busy; };
    BindSaveLinks(l);
    image_ = new CMSaveImageImp;
    SetActiveSaveImage(image_);
    SetGameMode(0);
    SetRetryCounter(0);
    SetModeFrameCounter(0);
    SetMatchEndMark(0);
  }
  void TearDown() override {
    SetActiveSaveImage(nullptr);
    delete image_;
    DestroySaveMng();
    FreeVersusProfile();
    FreeTradeOffers();
    BindSaveLinks(CMSaveLinks{});
    ResetSaveBlockState();
    g_powerState.Reset();
    StatusTest::TearDown();
  }
  // Storehouse entries as the double's status links see them.
  void Store(std::vector<std::pair<int32_t, int32_t>> items) {
    Saves().stored = items;
    World().storehouse.clear();
    for (auto& [item, count] : items) World().storehouse.push_back(item);
  }

  CMSaveImageImp* image_ = nullptr;
};
