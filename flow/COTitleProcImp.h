// The title process's pages, seen by flow/ and its tests.
#pragma once

#include <cstdint>

#include "flow/COTitleProc.h"
#include "flow/CMTitleBonus.h"
#include "flow/CMWindowList.h"

class CMFader;
class CMWindowPart;
class CMWindowText;

class COTitleProcImp final : public COTitleProc {
 public:
  COTitleProcImp();
  ~COTitleProcImp() override;
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext* context) override;
  void EndFrame() override;
  void SetParam(uint32_t value) override;
  CMProc* GetPage() const { return page_; }

 private:
  CMProc* page_ = nullptr;
};

// A frame wait: ready on the count-th IsDone and on every one after.
class CMTitleWait {
 public:
  virtual ~CMTitleWait() = default;
  virtual bool IsDone() = 0;
};
class CMTitleFrameWait final : public CMTitleWait {
 public:
  explicit CMTitleFrameWait(int32_t count) : count_(count) {}
  bool IsDone() override {
    if (count_ > 0) --count_;
    return count_ < 1;
  }

 private:
  int32_t count_;
};

// Pages 0 and 1: one picture part of table 0, centred.
class COTitlePicturePage final : public CMProc {
 public:
  explicit COTitlePicturePage(int32_t part);
  ~COTitlePicturePage() override;
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext* context) override;
  void EndFrame() override {}
  CMWindowPart* GetPicture() const { return picture_; }

 private:
  CMWindowPart* picture_ = nullptr;
  CMWindowList list_;
};

// Page 2, the title screen: the START prompt, the menu, the memory-stick test
// with the bonus dialog and the save-data load.
class COTitleMenuPage final : public CMProc {
 public:
  using Step = uint32_t (COTitleMenuPage::*)(bool ready);
  static constexpr int32_t kEntries = 4;

  COTitleMenuPage();
  ~COTitleMenuPage() override;
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext* context) override;
  void EndFrame() override {}

  // For tests.
  int32_t GetCursor() const { return cursor_; }
  int32_t GetEntryCount() const { return entryCount_; }
  int32_t GetBonusCount() const { return bonusCount_; }
  const uint32_t* GetBonusList() const { return bonus_; }
  CMWindowPart* GetPrompt() const { return prompt_; }
  CMWindowPart* GetBackground() const { return background_; }
  CMWindowText* GetEntry(int32_t i) const { return i >= 0 && i < kEntries ? entries_[i] : nullptr; }
  CMWindowText* GetStatusText() const { return status_; }
  CMFader* GetFader() const { return fader_; }
  bool InState(Step step) const { return state_ == step; }

  uint32_t Intro(bool ready);
  uint32_t WaitStart(bool ready);
  uint32_t OpenMenu(bool ready);
  uint32_t Menu(bool ready);
  uint32_t Leave(bool ready);
  uint32_t CheckStick(bool ready);
  uint32_t ReadBonus(bool ready);
  uint32_t AfterBonus(bool ready);
  uint32_t ShowBonusList(bool ready);
  uint32_t WaitBonusList(bool ready);
  uint32_t AskContinue(bool ready);
  uint32_t WaitAskContinue(bool ready);
  uint32_t StartLoad(bool ready);
  uint32_t LoadDelay(bool ready);
  uint32_t WaitLoad(bool ready);

 private:
  void Go(Step next, int32_t waitKind);
  void SetWait(int32_t kind);
  void HideMenu();
  void ShowDialog(bool yesNo, const CMWString& text);
  // The finished dialog's button (Back without a dialog); false while it is open.
  bool DialogButton(int32_t* button);
  // The dialog goes, and the clock ShowDialog pushed with it.
  void CloseDialog();
  void SetEntryColor(int32_t i, bool selected);

  int32_t idle_ = 0;
  int32_t framesInState_ = 0;
  int32_t readyCount_ = 0;
  int32_t cursor_ = 0;
  int32_t entryCount_ = kEntries;
  int32_t menuTop_ = 180;
  int32_t waitKind_ = -1;
  CMTitleWait* wait_ = nullptr;
  Step state_ = &COTitleMenuPage::Intro;
  CMFader* fader_ = nullptr;
  CMWindowPart* background_ = nullptr;
  CMWindowPart* prompt_ = nullptr;
  CMWindowText* entries_[kEntries] = {};
  CMWindowText* status_ = nullptr;
  CMWindowList list_;
  uint32_t bonus_[kBonusMax] = {};
  int32_t bonusCount_ = 0;
};
