// The field game process: waits for the map data, builds the field, and
// alternates free play, events and the data menu; drives the field music.
#pragma once

#include <cstdint>

#include "flow/CODataMenuProc.h"
#include "flow/COFieldGameProc.h"
#include "flow/COFieldPlay.h"
#include "ui/CMFader.h"

// Runs field play as a state machine: state_ starts at kWaitMap, and each state has a Row of
// member pointers for entering, running, drawing, ending a frame and leaving. Other code talks to
// it through requests, several of which only store a flag or number here. Map data is reached
// through holder_ and the built field through field_, and both start out null. The music
// controller keeps its own step, frame count and mode beside state_, so music can move on while
// the state stays the same. A host calls Exec and acts on the code it returns.
class COFieldGameProcImp final : public COFieldGameProc {
 public:
  enum State : int32_t { kWaitMap, kMakeField, kFreePlay, kDataMenu, kEvent, kStates };
  // The same number that the default currentMusic link returns for no music; mapMusic_ and
  // secondMusic_ both start at it.
  static constexpr int32_t kNoMusic = 45;
  // Size of entries_, so entryCount_ must never go above 8.
  static constexpr int32_t kMaxEntries = 8;
  struct MapExit {
    int32_t label;
    int32_t entry;
  };

  COFieldGameProcImp();
  ~COFieldGameProcImp() override;
  static COFieldGameProcImp* GetInstance();

  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext* context) override;
  void EndFrame() override {}
  void LoadState(uint32_t version, CMBitReader* a, CMBitReader* b) override;
  void SaveState(CMBitWriter* a, CMBitWriter* b) override;

  COFieldProc* GetField() override { return field_; }
  CMFader* GetFader() override { return &fader_; }
  void SetPlayerControl(uint8_t flag) override;
  CTObj* CreateNpc(int32_t kind, const VtgVector* position, float yaw) override;
  CTObj* CreateStageModel(int32_t kind, const VtgVector* position) override;
  CTObj* CreateNpc2(int32_t kind, const VtgVector* position, float yaw) override {
    return CreateNpc(kind, position, yaw);
  }
  CTObj* CreatePartyMember(int32_t kind, const VtgVector* position, float yaw) override;
  // Only records the request. With n = 3, movieNumber_ becomes 3; when Exec later returns 24, the
  // game host reads the 3 back through GetMovieNumber before it deletes this process.
  void RequestMovie(int32_t n) override {
    movieRequested_ = 1;
    movieNumber_ = n;
  }
  void RequestMap(int32_t n) override;
  void SetMapEntry(int32_t entry) override { mapEntry_ = entry; }
  void SetFieldEventEntry(int32_t i, int32_t label, int32_t entry) override;
  // Goes straight through holder_ without a null test, as ClearReservations does, so the holder
  // must exist before either is called.
  void LoadEventPack(const char* name) override { holder_->LoadEventPack(name); }
  CTObj* CreateGimmick(int32_t kind, const VtgVector* position, float yaw) override;
  CMMapData* GetMapData() override { return holder_; }
  void ClearReservations() override { holder_->ClearReserved(); }
  void ResetReservations() override;
  void SetMusic(int32_t kind, int32_t n) override;
  void ReserveSe(int32_t n) override;
  void RequestPlayerElementSe() override;
  void ResetMusicMode(uint8_t force) override;
  int32_t GetMovieNumber() override { return movieNumber_; }
  int32_t LookupPair(int32_t a, int32_t b) override;
  void RequestExit() override;

  int32_t GetState() const { return state_; }
  CMMapDataHolder* GetHolder() { return holder_; }
  int32_t GetMapEntry() const { return mapEntry_; }
  int32_t GetEntryCount() const { return entryCount_; }
  // The index is not checked: i must be from 0 to GetEntryCount() - 1, which is 7 at most.
  const MapExit& GetEntry(int32_t i) const { return entries_[i]; }
  int32_t GetMusicStep() const { return musicStep_; }
  int32_t GetMusicMode() const { return musicMode_; }
  int32_t GetChosenMusic() const { return chosenMusic_; }
  int32_t GetMapMusic() const { return mapMusic_; }
  CODataMenuProc* GetDataMenu() { return dataMenu_; }
  uint8_t IsLeaving() const { return leaving_; }
  // One step of the field music controller (free play runs it).
  void StepMusic();

 private:
  using Entry = int32_t (COFieldGameProcImp::*)();
  using DrawEntry = void (COFieldGameProcImp::*)(VtgContext*);
  using VoidEntry = void (COFieldGameProcImp::*)();
  // The handlers of one state. The pointers have three different signatures, so a handler must
  // match the type of its slot.
  struct Row {
    VoidEntry enter;
    Entry exec;
    DrawEntry draw;
    DrawEntry drawDebug;
    VoidEntry endFrame;
    VoidEntry leave;
  };
  static const Row kRows[kStates];

  void ChangeState(int32_t n);
  uint32_t ActOn(int32_t r);
  // Has the VoidEntry signature, as NothingDraw has the DrawEntry one, so a Row can name them
  // where a state has no work to do.
  void Nothing() {}
  void NothingDraw(VtgContext*) {}
  int32_t ExecWaitMap();
  // Clears the map request on entry, so a request that has been taken up is not seen a second
  // time.
  void EnterMakeField() { mapRequested_ = 0; }
  int32_t ExecMakeField();
  void EnterFreePlay();
  int32_t ExecFreePlay();
  void DrawPlay(VtgContext* context);
  void DrawFieldDebug(VtgContext* context);
  void FieldEndFrame();
  void EnterDataMenu();
  int32_t ExecDataMenu();
  void DrawDataMenu(VtgContext* context);
  void LeaveDataMenu();
  int32_t ExecEvent();
  bool PlayerCanStartEvents();

  bool MusicWaitPlayer();
  bool MusicChoose();
  bool MusicFadeOut();
  bool MusicPause();
  bool MusicPlay();

  uint8_t mapRequested_ = 0;
  uint8_t movieRequested_ = 0;
  uint8_t leaveRequested_ = 0;
  uint8_t leaving_ = 0;
  int32_t state_ = kWaitMap;
  int32_t mapEntry_ = 0;
  int32_t steps_ = 0;
  CODataMenuProc* dataMenu_ = nullptr;
  COFieldPlay* field_ = nullptr;
  VtgContext* context_ = nullptr;
  int32_t entryCount_ = 0;
  MapExit entries_[kMaxEntries] = {};
  CMMapDataHolder* holder_ = nullptr;
  CMFaderImp fader_;
  int32_t musicStep_ = 0;
  int32_t musicFrames_ = 0;
  int32_t musicMode_ = 1;
  int32_t chosenMusic_ = 0;
  int32_t mapMusic_ = kNoMusic;
  int32_t secondMusic_ = kNoMusic;
  int32_t movieNumber_ = 0;
};

COFieldGameProc* MakeFieldGameProc();
