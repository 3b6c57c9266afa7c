#include "flow/COSaveProc.h"

#include <cstdio>

#include "core/CMPadMng.h"
#include "core/Random.h"
#include "flow/CMMenuLinks.h"
#include "graphics/CMDebugText.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "iface/CMMsgDialogMng.h"
#include "iface/CMSaveMng.h"
#include "iface/CMSoundMng.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// The two slot-folder probes of the test keys, made on the first Exec and
// kept for the program's life.
CMSaveSlotInfo* g_slotA = nullptr;
CMSaveSlotInfo* g_slotB = nullptr;
bool g_slotsMade = false;

const VtgDirLight kSunLight = {{-1.0f, -0.8f, -0.7f, 0.0f}, {0.8f, 0.8f, 0.8f, 0.0f}};
const VtgFogDesc kFog = {{0.733f, 0.835f, 1.0f, 0.0f}, 1200.0f, 0.0f, 40000.0f, 1.0f};

}  // namespace

CMProc* COSaveProc::Factory() { return new COSaveProcImp; }

COSaveProcImp::COSaveProcImp() : lights_(&kSunLight, 1) {
  texNames_[0].name = Ptr32<const char>(kTexNameEnd);
  texNames_[0].word = 0;
  CMWindowMng::Create(CMWindowMng::kMenu);
  SeedRandom();
  camera_.Compute();
  char path[64];
  std::snprintf(path, sizeof path, "%sjoutyu01_tex.lzs", "mapdata/");
  package_ = new CMPackage(path, nullptr);
  pictures_ = new CMPictureList;
  // Without the file (already named by the file manager) the bench runs
  // with no pictures.
  if (pictures_ && package_ && package_->GetRoot()) pictures_->LoadPackage(package_);
  printer_ = CMDebugText::Create();
  CMPictureList::PublishTextures();
  SetTexNameList(texNames_);
}

COSaveProcImp::~COSaveProcImp() {
  DestroyMsgDialogMng();
  DestroySaveMng();
  GetMenuLinks().destroyMStickWatch();
  delete printer_;
  delete pictures_;
  delete package_;
  // The list is ours: nobody may write into it once we are gone.
  if (GetTexNameList() == texNames_) SetTexNameList(nullptr);
  CMWindowMng::Destroy();
}

void COSaveProcImp::TestKeys(uint16_t pressed) {
  if (!g_slotsMade) {
    g_slotsMade = true;
    g_slotA = NewSaveSlotInfo();
    g_slotB = NewSaveSlotInfo();
  }
  // The results are not used: the calls only exercise the folder query.
  if ((pressed & kPadSquare) && g_slotA) (void)g_slotA->Exists();
  if ((pressed & kPadTriangle) && g_slotB) (void)g_slotB->Exists();
  if ((pressed & kPadSelect) && g_slotB) (void)g_slotB->IsUnchanged();
}

uint32_t COSaveProcImp::Exec() {
  const CMPadState* pad = GetPadState(0);
  TestKeys(pad ? pad->buttons.pressed : 0);
  if (CMSaveMng* save = GetSaveMng()) save->Update();
  return 0;
}

void COSaveProcImp::Draw(VtgContext* context) {
  if (!context) return;
  if (VtgPacket* p0 = VtgPacket__Create(context, 0.0f)) {
    CMWindowMng* wm = GetWindowMng();
    if (wm) wm->BeginDraw(p0);
    if (CMSaveMng* save = GetSaveMng()) save->Draw(p0);
    if (wm) wm->EndDraw(p0);
  }
  VtgCamera* camera = VtgCamera__Create(context, GetViewerCameraDesc(), &camera_.view);
  for (int i = 0; i < 4; ++i) ambient_[i] += 0.1f * (targetAmbient_[i] - ambient_[i]);
  VtgLightSet* set = lights_.Build(context, ambient_);
  if (VtgPacket* p1 = VtgPacket__Create(context, -1.5f)) {
    VtgPacket__SetCamera(p1, camera);
    VtgPacket__SetLights(p1, set);
    VtgPacket__SetFog(p1, VtgFog__Create(context, &kFog));
  }
  // The particle passes, empty until the particle system draws.
  for (float key : {-1.0f, -0.5f})
    if (VtgPacket* p = VtgPacket__Create(context, key)) {
      VtgPacket__SetCamera(p, camera);
      VtgPacket__SetLights(p, set);
    }
}

void COSaveProcImp::EndFrame() {
  if (IsSoundMngCreated())
    if (CMSoundMng* sound = GetSoundMng()) sound->UpdateMusicFade();
}
