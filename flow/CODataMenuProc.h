// The data menu: the small menu through which the player saves, loads or
// leaves. Kind 0 is the plain menu the field game process owns; kind 1 is
// process 6, which also loads the resident pack with the menu pictures and
// opens the menu at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flow/CMBattleMenuRes.h"
#include "flow/CMProc.h"

class CMDebugText;
class CMPackage;
class CMPictureList;
class CMWindow;
class CMWindowCommandMenu;
class CMWindowSaveConfirm;
class CTStatusView;
struct CMTexNameEntry;

class CODataMenuProc : public CMProc {
 public:
  static CODataMenuProc* Factory(int32_t kind);

  virtual void SetLeaving(uint8_t flag) = 0;
  virtual bool IsBackdropActive() = 0;
  virtual bool IsBackdropFull() = 0;
  virtual bool IsOpen() = 0;
  virtual int32_t HandleInput() = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Reset() = 0;
  virtual void StartLoad() = 0;
  virtual void StartSave() = 0;
  // 0 while running or without a save manager; 1 done, 2 failed, 3 stopped
  // by the system.
  virtual int32_t PollSaveOutcome() = 0;
  virtual void ReturnToMenu() = 0;
};

class CODataMenuProcImp : public CODataMenuProc {
 public:
  enum State : int32_t { kClosed, kMenu, kMenuAgain, kClosing, kLoad, kSave, kLeaveConfirm, kStates };

  CODataMenuProcImp();
  ~CODataMenuProcImp() override;
  // The data menu constructed last, or null.
  static CODataMenuProcImp* GetInstance();

  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}

  void SetLeaving(uint8_t flag) override { leaving_ = flag; }
  bool IsBackdropActive() override;
  bool IsBackdropFull() override;
  bool IsOpen() override { return state_ > kClosed; }
  int32_t HandleInput() override;
  void Open() override;
  void Close() override;
  void Reset() override { ChangeState(kClosed); }
  void StartLoad() override { ChangeState(kLoad); }
  void StartSave() override { ChangeState(kSave); }
  int32_t PollSaveOutcome() override;
  void ReturnToMenu() override { ChangeState(kMenuAgain); }

  int32_t GetState() const { return state_; }
  CMWindowCommandMenu* GetCommandMenu() const { return commandMenu_; }
  CMWindowSaveConfirm* GetDialog() const { return dialog_; }

 protected:
  // The command menu and the dialog deleted, their pointers cleared.
  void DeleteWindows();

 private:
  using Entry = int32_t (CODataMenuProcImp::*)();
  using DrawEntry = void (CODataMenuProcImp::*)(VtgContext*);
  struct Row {
    Entry enter, input, exec;
    DrawEntry draw;
    Entry leave;
  };
  static const Row kRows[kStates];
  int32_t Call(Entry Row::*which);

  void ChangeState(int32_t n);
  int32_t EnterMenu();
  int32_t EnterClosing();
  int32_t LeaveClosing();
  int32_t EnterLoad();
  int32_t EnterSave();
  int32_t StartOperation(int32_t op);
  int32_t EndOperation();
  int32_t EnterLeaveConfirm();
  int32_t WindowInput();
  int32_t Windows();
  int32_t Nothing() { return 0; }
  void MenuDraw(VtgContext* context);
  CMWindow* Front() const;

  int32_t state_ = kClosed;
  uint8_t leaving_ = 0;
  CMWindowCommandMenu* commandMenu_ = nullptr;
  CMWindowSaveConfirm* dialog_ = nullptr;
};

// Process 6: the data menu over the resident pack, its own window manager,
// sprite particles and save block.
class COResidentLoadProcImp final : public CODataMenuProcImp {
 public:
  static constexpr int32_t kMenuTextureCount = 117;
  // The names of the menu pictures, in the list's order.
  static const char* const kMenuTextureNames[kMenuTextureCount];

  COResidentLoadProcImp();
  ~COResidentLoadProcImp() override;
  // The debug overlay's heap line: "Heap Memory %d 0x%06X" of the heap's
  // used blocks and bytes.
  static void FormatHeapLine(char* out, size_t size, uint32_t blocks, uint32_t bytes);
  uint32_t Exec() override;
  // The menu, and the world map's layer (the field game process draws it
  // where there is a field).
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext* context) override;

 private:
  CMBattleMenuRes battleRes_;
  CMDebugText* printer_ = nullptr;
  CTStatusView* status_ = nullptr;
  CMPictureList* pictures_ = nullptr;
  CMPackage* package_ = nullptr;
  // The names in guest memory, where the list's name words point.
  char* nameText_ = nullptr;
  CMTexNameEntry* nameTable_ = nullptr;
};
