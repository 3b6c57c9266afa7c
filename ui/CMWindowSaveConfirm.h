// The save confirmation dialog through which the data menu writes the save of
// a cleared game: a black screen with the question and two choices; the first
// choice waits for confirm, writes the cleared-game save and waits for the
// save-data utility, the second (or cancel) ends without saving. A resume from
// sleep while it is open saves again or ends, by the save-data status.
#pragma once

#include <cstdint>

#include "ui/CMFader.h"
#include "ui/CMWindow.h"

class CMWindowText;

class CMWindowSaveConfirmRep : public CMWindowRep {
 public:
  enum State : int32_t { kAsk, kChoose, kConfirm, kWait, kEnd, kStates };
  static constexpr int32_t kDone = 17;  // the result that ends the dialog

  CMWindowSaveConfirmRep();
  ~CMWindowSaveConfirmRep() override;

  // The resume check, the fader and the texts.
  void Update() override;
  void Draw(VtgPacket* packet) override;
  // Runs the state, counts the state's frames, returns the result.
  int32_t Step();

  int32_t GetResult() const { return result_; }
  int32_t GetState() const { return state_; }
  int32_t GetCursor() const { return cursor_; }
  int32_t GetStateFrames() const { return stateFrames_; }
  CMFaderImp& GetFader() { return fader_; }
  CMWindowText* GetQuestion() const { return question_; }
  CMWindowText* GetLine() const { return line_; }
  CMWindowText* GetChoice(int32_t i) const { return i == 0 ? first_ : i == 1 ? second_ : nullptr; }

 private:
  using StateStep = int32_t (CMWindowSaveConfirmRep::*)();
  static const StateStep kSteps[kStates];

  void Go(int32_t state);
  int32_t Ask();
  int32_t Choose();
  int32_t Confirm();
  int32_t Wait();
  int32_t End() { return kDone; }
  // The cleared-game save; a later one first puts back the clear count of
  // the first, so one clear counts once however often it is written.
  void SaveClearedGame();
  void StartSaving();
  void SetQuestion(uint32_t index);

  int32_t result_ = 0;
  int32_t cursor_ = -1;
  int32_t stateFrames_ = 0;
  CMWindowText* question_ = nullptr;
  CMWindowText* line_ = nullptr;
  CMWindowText* first_ = nullptr;
  CMWindowText* second_ = nullptr;
  int32_t state_ = kAsk;
  CMFaderImp fader_;
  bool countKept_ = false;
  uint8_t clearCount_ = 0;
};

class CMWindowSaveConfirm : public CMWindow {
 public:
  CMWindowSaveConfirm();
  // Once per logic step until it returns 17.
  int32_t Step();
  // CMWindow::Update, then the last result.
  int32_t Update();

  CMWindowSaveConfirmRep* Rep() const { return static_cast<CMWindowSaveConfirmRep*>(rep_); }
};
