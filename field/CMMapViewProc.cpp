#include "field/CMMapViewProc.h"

#include <cstdio>
#include <new>

#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "flow/CMProcMngImp.h"
#include "flow/CMSequenceImp.h"
#include "flow/COFieldPlay.h"
#include "iface/CMCameraMng.h"
#include "iface/CMFacilityScreen.h"
#include "iface/CMSoundMng.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMSavedGame.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgContext.h"

namespace {

int32_t g_entry = 0;
// The facility asked for; -1 once it has been opened.
int32_t g_facilityType = -1;
int32_t g_facilityTown = 0;

// Owns the holder: the field reads it every step, so it goes after the field.
// Saves as the game host would at this map, so a save made while looking at
// a map loads as a game there.
class CMMapViewProc final : public CMProc {
 public:
  CMMapViewProc(int32_t mapNo, int32_t entryNo) {
    // A new game's block, unless a game already holds one.
    ownsBlock_ = GetSaveBlock() == nullptr;
    if (ownsBlock_) CreateSaveBlock();
    // As the game host's: the map's sounds play (the enemies' banks among them).
    ownsSound_ = GetSoundMng() == nullptr;
    if (ownsSound_) CreateSoundMng();
    holder_.LoadMapPack(mapNo, entryNo);
  }
  ~CMMapViewProc() override {
    delete facility_;
    delete field_;
    field_ = nullptr;
    if (ownsSound_) DestroySoundMng();
    if (ownsBlock_) FreeSaveBlock();
  }
  void SaveState(CMBitWriter* a, CMBitWriter* b) override { SaveGameHostState(a, b); }
  uint32_t Exec() override {
    if (!field_ && !FetchPackages()) return 0;
    if (facility_ || g_facilityType >= 0) {
      // The field goes on underneath, but nothing it asks for is served.
      field_->Exec();
      StepFacility();
      return 0;
    }
    const uint32_t code = field_ ? field_->Exec() : 0;
    // As the map loading process does once the field stands: show the HUD.
    if (!hudAsked_ && field_) {
      hudAsked_ = true;
      FieldPlay().setHudMode(1);
    }
    // Viewed on its own (--map), no game flow waits for the field's end:
    // leaving the map starts the flow from its top, the notices, and the
    // code goes to that fresh script. A talk, the menu or an event asked
    // for has no one here to serve it, and the view goes on.
    if (Leaves(code) && !flowStarted_) {
      auto* sequence = dynamic_cast<CMSequenceImp*>(GetSequence());
      if (sequence && !sequence->GetScript()) sequence->Start(0);
      flowStarted_ = true;
    }
    return code;
  }
  void Draw(VtgContext* context) override {
    if (field_) field_->Draw(context);
    if (!facility_ || !context) return;
    if (VtgPacket* packet = VtgPacket__Create(context, 0.5f)) {
      CMWindowMng* windows = GetWindowMng();
      if (windows) windows->BeginDraw(packet);
      facility_->Draw(packet);
      if (windows) windows->EndDraw(packet);
    }
  }
  void DrawDebug(VtgContext* context) override {
    if (field_) field_->DrawDebug(context);
  }
  void EndFrame() override {}
  COFieldProcImp* GetField() { return field_; }
  // The codes by which the field leaves: a map exit, and the two leavings.
  static bool Leaves(uint32_t code) { return code == 1 || code == 17 || code == 25; }

 private:
  void StepFacility() {
    if (!facility_) {
      // As the field game process does, for the storehouse counter.
      FieldPlay().createStorehouse();
      // The destination service offers every town but its own, as the
      // event command's widest set does; the record outlives the screen.
      options_.Clear();
      for (int32_t town = 0; town < 6; ++town) options_.SetSwitch(town, 1);
      options_.SetSwitch(g_facilityTown, 0);
      facility_ = NewFacilityScreen(g_facilityType, g_facilityTown, g_facilityType == 5 ? &options_ : nullptr);
      g_facilityType = -1;
      if (!facility_) return;
      facility_->Open();
    }
    if (facility_->Update() != 2) return;
    delete facility_;
    facility_ = nullptr;
    std::fprintf(stderr, "vosk: --facility: the facility closed\n");
  }

  // Waits for the resident and map packs, then builds the field once.
  bool FetchPackages() {
    if (!holder_.GetResidentTask()->IsDone() || !holder_.GetMapTask()->IsDone()) return false;
    field_ = field::CreateField(1, &holder_);
    if (CMCameraMng* cameras = CMCameraMng::Get())
      cameras->AddKeyPoint(0, 0, 0, {-100.0f, -105.0f, -250.0f, 1.0f}, {100.0f, -108.0f, -200.0f, 1.0f});
    return true;
  }

  CMMapDataImp holder_;
  COFieldProcImp* field_ = nullptr;
  CMFacilityScreen* facility_ = nullptr;
  CMShop3Options options_;
  bool ownsBlock_ = false;
  bool ownsSound_ = false;
  bool flowStarted_ = false;
  bool hudAsked_ = false;
};

}  // namespace

CMProc* MakeMapViewProc(CMProcMngImp& mng) { return new CMMapViewProc(mng.GetMapNo(), g_entry); }

void SetMapViewEntry(int32_t entry) { g_entry = entry; }

void SetMapViewFacility(int32_t type, int32_t town) {
  g_facilityType = type;
  g_facilityTown = town;
}
