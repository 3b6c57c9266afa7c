// The hosts field play runs under: the game host (ids 11, 12, 13 and 30) and
// the menu host of the versus mode (id 29); and the map load process (id 17).
#pragma once

#include <cstdint>

#include "flow/COFieldPlay.h"
#include "flow/COGameHostProc.h"
#include "flow/COHostProcBase.h"

// Declares three processes that own a child or field and advance it one step per call. The two
// hosts share the step and child handling of COHostProcBase, while the map loader counts through
// numbered steps by itself. The game host also passes saved state on to its child and the event
// manager, which the menu host does not override.
class COGameHostProcImp final : public COHostProcBase<COGameHostProcImp, COGameHostProc> {
 public:
  // Chooses how StartField begins play and what value_ is used for. A host made with another kind
  // switches to kRestore before its first movie.
  enum Kind : int32_t { kScenario = 0, kAreaEntry = 1, kSubEntry = 2, kRestore = 3 };
  // Means that no movie is pending; movieNumber_ starts at 16 and returns to it when a movie ends.
  static constexpr int32_t kNoMovie = 16;

  COGameHostProcImp(int32_t kind, int32_t value);
  ~COGameHostProcImp() override;
  static COGameHostProcImp* GetInstance();

  void LoadState(uint32_t version, CMBitReader* a, CMBitReader* b) override;
  void SaveState(CMBitWriter* a, CMBitWriter* b) override;
  void SetMovie(int32_t n) override;
  bool HasNoMovie() override { return movieNumber_ == kNoMovie; }

  int32_t GetKind() const { return kind_; }
  int32_t GetMovieNumber() const { return movieNumber_; }

 private:
  uint32_t StartField();
  uint32_t FieldRunning();
  uint32_t PrepareMovie();
  uint32_t StartMovie();
  uint32_t MovieRunning();
  uint32_t Restart();

  int32_t kind_;
  int32_t movieNumber_ = kNoMovie;
  int32_t value_;
  bool soundMng_ = false;
};

class COMenuHostProcImp final : public COHostProcBase<COMenuHostProcImp, CMProc> {
 public:
  // Compared with frames_ in both waits, before the field and before the menu.
  static constexpr uint32_t kWaitFrames = 70;

  COMenuHostProcImp();
  ~COMenuHostProcImp() override;

  bool ChildIsField() const { return childIsField_; }

 private:
  // The scene set goes before a field child: it points into the field.
  void DeleteChild();
  uint32_t StartMenu();
  uint32_t MenuRunning();
  uint32_t WaitBeforeField();
  uint32_t StartField();
  uint32_t FieldRunning();
  uint32_t WaitBeforeMenu();

  // Slot returned by loadMusic, kept so the same music can be unloaded; -1 while none is held.
  int32_t musicSlot_ = -1;
  // Tells DeleteChild whether the scene set has to go before the child.
  bool childIsField_ = false;
};

class COMapLoadProcImp final : public CMProc {
 public:
  explicit COMapLoadProcImp(int32_t map);
  ~COMapLoadProcImp() override;

  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext* context) override;
  void EndFrame() override;

  uint8_t GetStep() const { return step_; }
  COFieldPlay* GetField() const { return field_; }
  CMMapDataHolder* GetHolder() const { return holder_; }

 private:
  int32_t Step0();
  int32_t Step1();
  int32_t Step2();
  int32_t Step3() { return 0; }

  // Index into the table of four steps in Exec, so it must stay from 0 to 3.
  uint8_t step_ = 0;
  int32_t frames_ = 0;
  COFieldPlay* field_ = nullptr;
  CMMapDataHolder* holder_ = nullptr;
};

CMProc* MakeGameHostProc(int32_t kind, int32_t value);
CMProc* MakeMenuHostProc();
CMProc* MakeMapLoadProc(int32_t map);
