// The versus and exchange menu (process 24): the wireless mode's two entries,
// a versus match or an item exchange, over a field of map 71. The dialogue
// itself is the menu manager's page groups 9, 10 and 13.
#pragma once

#include <cstdint>

#include "flow/CMBattleMenuRes.h"
#include "flow/CMProc.h"
#include "flow/CMWindowList.h"

class CMWindow;
class CMWindowButtonGuide;
class CTStatusView;

class COVersusMenuProc : public CMProc {
 public:
  static CMProc* Factory();
};

class COVersusMenuProcImp final : public COVersusMenuProc {
 public:
  static constexpr int32_t kNoticeSteps = 90;
  static constexpr int32_t kMap = 71;

  COVersusMenuProcImp();
  ~COVersusMenuProcImp() override;
  // 1 cancelled (or no memory stick once the notice has run), 2 a match was
  // agreed, else 0.
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}

  enum StateId { kWaitMap, kBuildScreen, kInput, kInMenu, kDone };
  StateId GetStateId() const;
  // The live versus menu, null while none runs.
  static COVersusMenuProcImp* GetInstance();
  int32_t GetCursor() const { return cursor_; }
  int32_t GetCountdown() const { return countdown_; }
  CMWindow* GetEntry(int k) const { return entries_[k]; }
  CMWindow* GetLabel(int k) const { return labels_[k]; }
  CMWindow* GetQuad(int k) const { return quads_[k]; }
  CMWindow* GetFooterCaption() const { return footerCaption_; }
  CMWindowButtonGuide* GetButtonGuide() const { return guide_; }
  CTStatusView* GetStatus() const { return status_; }
  CMWindowList& GetWindowList() { return list_; }
  // The area id of a versus profile's stage index; -1 outside the table.
  static int32_t AreaOfStage(int32_t stage);

 private:
  using State = uint32_t (COVersusMenuProcImp::*)();
  uint32_t WaitMap();
  uint32_t BuildScreen();
  uint32_t Input();
  uint32_t InMenu();
  uint32_t Done() { return 0; }
  void PlayEnterAnimation();
  void SendOtherEntryAway();
  void BringEntriesBack();
  void Recolour();

  CMBattleMenuRes battleRes_;
  int32_t countdown_ = kNoticeSteps;
  int32_t cursor_ = 0;
  int32_t lastCursor_ = -1;
  CMWindow* headerBar_ = nullptr;
  CMWindow* leftCap_ = nullptr;
  CMWindow* rightCap_ = nullptr;
  CMWindow* footerBar_ = nullptr;
  CMWindow* footerCaption_ = nullptr;
  CMWindow* quads_[3] = {};
  CMWindow* entries_[2] = {};
  CMWindow* labels_[2] = {};
  CMWindowButtonGuide* guide_ = nullptr;
  CMWindowList list_;
  State state_ = &COVersusMenuProcImp::WaitMap;
  CTStatusView* status_ = nullptr;
  void* holder_ = nullptr;  // the map data holder of map 71
  void* field_ = nullptr;
};
