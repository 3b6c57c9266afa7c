// The small development processes: the viewer menu (process 22), the message
// test (process 1) and the "Simple Process" (process 7).
#pragma once

#include <cstdint>

#include "flow/CMNumberSelector.h"
#include "flow/CMProc.h"

class CMDebugText;
class CMFileReader;
class CMWindowMessage;
class CMWindowText;

class CKViewerMenuProc : public CMProc {
 public:
  static CMProc* Factory();
};

// Four entries that each start another process; the movie entry takes its
// number from the selector.
class CKViewerMenuProcImp final : public CKViewerMenuProc {
 public:
  static constexpr int32_t kEntries = 4;
  static const char* const kTexts[kEntries];
  static const int32_t kProcessIds[kEntries];

  CKViewerMenuProcImp();
  ~CKViewerMenuProcImp() override;
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext* context) override;
  void EndFrame() override {}

  int32_t GetCursor() const { return cursor_; }
  const CMNumberSelector& GetSelector() const { return selector_; }

 private:
  int32_t cursor_ = 0;
  CMDebugText* printer_ = nullptr;
  CMNumberSelector selector_;
};

class CKMessageTestProc : public CMProc {
 public:
  static CMProc* Factory();
};

// Shows message (group, line) of the message file in a message window.
class CKMessageTestProcImp final : public CKMessageTestProc {
 public:
  static constexpr int32_t kFirstGroup = 173;

  CKMessageTestProcImp();
  ~CKMessageTestProcImp() override;
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext* context) override;
  void EndFrame() override {}

  int32_t GetGroup() const { return group_; }
  int32_t GetLine() const { return line_; }
  CMWindowMessage* GetMessageWindow() const { return message_; }
  CMWindowText* GetStatusWindow() const { return status_; }
  CMWindowText* GetTitleWindow() const { return title_; }

 private:
  using StateFn = int32_t (CKMessageTestProcImp::*)();
  int32_t SelectTalk();
  void ShowTalk();

  int32_t state_ = 0;
  int32_t subState_ = 0;
  int32_t group_ = kFirstGroup;
  int32_t line_ = 0;
  CMDebugText* printer_ = nullptr;
  CMFileReader* reader_ = nullptr;  // never opened: the test reads no file of its own
  CMWindowText* help_ = nullptr;
  CMWindowText* title_ = nullptr;
  CMWindowText* status_ = nullptr;
  CMWindowMessage* message_ = nullptr;
};

class CKSimpleProc : public CMProc {
 public:
  static CMProc* Factory();
};

// Does nothing but name itself in its debug overlay.
class CKSimpleProcImp final : public CKSimpleProc {
 public:
  CKSimpleProcImp();
  ~CKSimpleProcImp() override;
  uint32_t Exec() override { return 0; }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext* context) override;
  void EndFrame() override {}

 private:
  CMDebugText* printer_ = nullptr;
};
