// The command menu: the top of the in-game menu screen. Sixteen command plates
// on a wheel at the left, three turning circles behind them, a header bar with
// the button guide, a footer bar and a fader that darkens the field behind.
// Up and down turn the wheel, confirm opens the page group of the plate in
// front, cancel or START closes the menu. The data menu drives it.
#pragma once

#include <cstdint>

#include "ui/CMFader.h"
#include "ui/CMWindow.h"

class CMWindowButtonGuide;
class CMWindowPart;
class CMWindowPromptPair;
class CMWindowSpinPart;

class CMWindowCommandMenuRep : public CMWindowRep {
 public:
  enum State : int32_t { kIdle = 0, kWheel = 1, kGroup = 2 };
  static constexpr int32_t kPlates = 16;
  static constexpr int32_t kCircles = 3;
  // Update's decisions.
  static constexpr int32_t kCancelled = 1, kLeaveToTitle = 17, kPage18 = 25;

  CMWindowCommandMenuRep();
  ~CMWindowCommandMenuRep() override;

  // Fader, state, guide, prompt, windows and plates; the decision is kept
  // for GetDecision.
  void Update() override;
  void Draw(VtgPacket* packet) override;

  int32_t Input();
  void Open();
  void Close();
  void ShowHeader();
  void HideHeader();
  void SetGuideEntries(const int32_t* ids, int32_t count);

  int32_t GetState() const { return state_; }
  int32_t GetDecision() const { return decision_; }
  int32_t GetCursor() const { return cursor_; }
  float GetWheelAngle() const { return angle_; }
  CMFaderImp& GetFader() { return fader_; }
  CMWindowPart* GetPlate(int32_t i) const { return i >= 0 && i < kPlates ? plates_[i] : nullptr; }
  CMWindowPart* GetLabel(int32_t i) const { return i >= 0 && i < kPlates ? labels_[i] : nullptr; }
  CMWindowPart* GetSelected() const { return selected_; }
  CMWindowPart* GetHeader() const { return header_; }
  CMWindowPart* GetFooterLeft() const { return footerLeft_; }
  CMWindowPart* GetFooterRight() const { return footerRight_; }
  CMWindowPart* GetPrompt() const { return prompt_; }
  CMWindowSpinPart* GetCircle(int32_t j) const { return j >= 0 && j < kCircles ? circles_[j] : nullptr; }
  CMWindowButtonGuide* GetGuide() const { return guide_; }
  // The plate index of wheel record k, nearest the front last.
  int32_t GetRecordPlate(int32_t k) const { return k >= 0 && k < kPlates ? records_[k].index : -1; }

  // Label part and page group of plate index i.
  static int32_t LabelPart(int32_t i);
  static int32_t PageGroup(int32_t i);

 private:
  struct Record {
    int32_t index;
    CMWindowPart* plate;
  };

  void ChangeState(int32_t n);
  void Enter(int32_t state);
  void Exit(int32_t state);
  int32_t InputWheel();
  int32_t InputGroup();
  void LayoutWheel();
  void BringFrontPlateOut();
  void PutPlateBack();

  int32_t state_ = kIdle;
  int32_t decision_ = 0;
  int32_t cursor_ = 0;
  CMWindowPart* selected_ = nullptr;
  float angle_ = 0.0f;
  CMWindowSpinPart* circles_[kCircles] = {};
  CMWindowPart* header_ = nullptr;
  CMWindowPart* headerParts_[2] = {};
  CMWindowPart* footerLeft_ = nullptr;
  CMWindowPart* footerRight_ = nullptr;
  CMWindowPart* plates_[kPlates] = {};
  CMWindowPart* labels_[kPlates] = {};
  CMWindowButtonGuide* guide_ = nullptr;  // a child of the header
  CMWindowPart* prompt_ = nullptr;        // a child of the right footer
  CMWindowPromptPair* promptPair_ = nullptr;
  CMFaderImp fader_;
  // The windows drawn and updated by the menu itself, in drawing order: the
  // circles, the header and the footers. The menu owns them and the plates.
  static constexpr int32_t kListed = kCircles + 3;
  CMWindow* list_[kListed] = {};
  Record records_[kPlates] = {};
};

class CMWindowCommandMenu : public CMWindow {
 public:
  CMWindowCommandMenu();

  void Open();   // the opening animations and sound 374
  void Close();  // the closing animations
  void ShowHeader();
  void HideHeader();
  // 2 in the wheel, 25 while a page group is open, 0 in a step that changed
  // the state or without a representation.
  int32_t Input();
  void SetGuideEntries(const int32_t* ids, int32_t count);
  bool IsFaderActive() const;
  bool IsFaderCovered() const;
  // CMWindow::Update, then its decision: 1 cancelled, 17 or 25 a page group
  // ended with menu flag 1 or 2, otherwise 0.
  int32_t Update();

  CMWindowCommandMenuRep* Rep() const { return static_cast<CMWindowCommandMenuRep*>(rep_); }
};
