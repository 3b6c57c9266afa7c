/*
 * Shows one named test effect at a time among axis lines, under a camera that orbits a movable
 * centre. Exec feeds pad 0 to Step, which moves the camera and then advances the effects, the test
 * object and the particles unless paused or slowed. Draw renders the result, while DrawDebug
 * prints the panel and also handles its keys, so a new effect is started from there. The
 * constructor makes the texture names, particle manager and effect manager only where none exist,
 * and flags tell the destructor which of them to take down.
 */
#include "flow/CKEffectViewerProc.h"

#include <cstdio>
#include <cstring>

#include "core/CMPadMng.h"
#include "core/Random.h"
#include "flow/COFieldPlay.h"
#include "graphics/CMDebugText.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexNameList.h"
#include "graphics/FieldTexNames.h"
#include "iface/CMEffectMng.h"
#include "iface/CMParticleMng.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"

namespace {

constexpr float kPi = 3.14159265f;
// About 0.01 below a quarter turn. Staying short of it keeps the look direction from lining up
// with the camera's fixed up vector, where no sideways axis could be derived.
constexpr float kPitchLimit = 1.5608f;

constexpr VtgCameraDesc kStandardCamera = {5.0f, 65536.0f, -2.256f, 2.256f, -1.36f, 1.36f,   65535.0f,
                                           1.0f, 0.0f,     479.0f,  0.0f,   271.0f, 1808.0f, 1912.0f};

// 0 while slow motion is off, otherwise running from 1 to 11. It is shared by the whole file, so
// the constructor resets it.
int32_t g_slowCounter = 0;

const VtgDirLight kViewerLights[3] = {{{0.0f, 0.0f, 1.0f, 0.0f}, {0.8f, 0.8f, 0.8f, 0.0f}},
                                      {{-1.0f, -0.8f, -0.7f, 0.0f}, {0.8f, 0.8f, 0.8f, 0.0f}},
                                      {{1.0f, 0.0f, 0.0f, 0.0f}, {0.8f, 0.8f, 0.8f, 0.0f}}};

}  // namespace

// Only gives the matrices a defined start; the eye, look direction and view mean nothing until
// Compute has run.
CMOrbitCamera::CMOrbitCamera() {
  VtgMath__MtxIdentity(&base);
  VtgMath__MtxIdentity(&view);
}

// Starts from a point at the given distance on the z axis, tilts it by the pitch, turns it by the
// yaw and moves it to the centre. With both angles 0, distance 100 and centre and target at the
// origin, the eye is (0, 0, 100) and the look direction (0, 0, -1).
void CMOrbitCamera::Compute() {
  VtgVector v = {0.0f, 0.0f, distance, 1.0f};
  VtgMatrix m;
  VtgMath__MtxRotateX(&m, &base, pitch);
  VtgVector r;
  VtgMath__MtxApplyVec4(&r, &m, &v);
  VtgMath__MtxRotateY(&m, &base, yaw);
  VtgMath__MtxApplyVec4(&v, &m, &r);
  // The rotated point has w 1 and the centre w 0, so the eye keeps w 1 as a point.
  eye = {v.x + centre.x, v.y + centre.y, v.z + centre.z, v.w + centre.w};
  const VtgVector d = {target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f};
  VtgMath__Vec3Normalize(&lookDir, &d);
  VtgMath__MtxLookDir(&view, &eye, &lookDir, &up);
}

CMViewerLights::CMViewerLights(const VtgDirLight* lights, uint32_t count) {
  VtgLight__InitDesc(&desc_);
  dirs_ = new VtgDirLight[count];
  if (!dirs_) return;
  // The lights are copied into an array this object owns, so the caller's array need not outlive
  // the call. The destructor frees it, which is why the class cannot be copied.
  for (uint32_t i = 0; i < count; ++i) dirs_[i] = lights[i];
  desc_.dirCount = count;
  desc_.dirs = Ptr32<const VtgDirLight>(dirs_);
}

CMViewerLights::~CMViewerLights() { delete[] dirs_; }

// Only the ambient colour changes from frame to frame; the directional lights stay as the
// constructor set them. A null context gives a null set.
VtgLightSet* CMViewerLights::Build(VtgContext* context, const float ambient[4]) {
  desc_.ambient = {ambient[0], ambient[1], ambient[2], ambient[3]};
  return context ? VtgLight__CreateSet(context, &desc_) : nullptr;
}

const VtgCameraDesc* GetViewerCameraDesc() { return &kStandardCamera; }

// The x and z lines run in the positive direction, but the y line runs to -50. Red, green and blue
// stand for x, y and z.
void DrawViewerAxisLines(VtgPacket* packet) {
  if (!packet) return;
  VtgPacket__SetState(packet, VtgPacket__GetDefaultState(packet));
  static const VtgVector kOrigin = {0.0f, 0.0f, 0.0f, 1.0f};
  static const VtgVector kEnds[3] = {{50.0f, 0.0f, 0.0f, 1.0f}, {0.0f, -50.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 50.0f, 1.0f}};
  static const VtgColor kColours[3] = {{2.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 2.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 2.0f, 1.0f}};
  for (int i = 0; i < 3; ++i) VtgDebug__DrawLine3D(packet, &kOrigin, &kEnds[i], &kColours[i]);
}

// The order is the panel's order, indexed by selected_. The names are literals, so running_ can
// keep a plain pointer to one.
const char* const CKEffectViewerProcImp::kTestNames[kTests] = {"EffectScript",  "BanSquare",
                                                               "MeshTest",      "Fire",
                                                               "MagicWaterL1",  "MagicWaterL2",
                                                               "MagicWaterL3",  "MagicEarthL1",
                                                               "MagicEarthL2",  "MagicEarthL3",
                                                               "MagicGoldL1",   "MagicGoldL2",
                                                               "MagicGoldL3",   "MagicTreeL1",
                                                               "MagicTreeL2",   "MagicTreeL3",
                                                               "MagicFireL1",   "MagicFireL2",
                                                               "MagicFireL3",   "Beach",
                                                               "FlameBubble",   "Water",
                                                               "Toshintetu",    "FlameSpring",
                                                               "Twister",       "WaterFallEastVillage",
                                                               "Sea",           "Cloth",
                                                               "NoroiEx",       "Beam",
                                                               "Tume",          "ShockWave",
                                                               "ZBoost",        "Landing",
                                                               "GeroBomb",      "FlyBall",
                                                               "InazumaBall",   "MultiLocus",
                                                               "WaterBomb",     "ThunderBurst",
                                                               "StrikeGround",  "StraightBeam",
                                                               "KyojinBeamRay", "BeamDest",
                                                               "FootHover",     "GenbuKage",
                                                               "Moon2d",        "Raiun",
                                                               "Hakke",         "HakkeMini",
                                                               "Kekkai",        "EnergyWall",
                                                               "TestMavi"};

CMProc* CKEffectViewerProc::Factory() { return new CKEffectViewerProcImp; }

int32_t CKEffectViewerProcImp::GetSlowCounter() { return g_slowCounter; }

CKEffectViewerProcImp::CKEffectViewerProcImp() : lights_(kViewerLights, 3) {
  SeedRandom();
  // Gives the camera a valid eye and look direction before their addresses go to the particle
  // manager below.
  camera_.Compute();
  pictures_ = new CMPictureList;
  package_ = new CMPackage("mapdata/effect.bin", nullptr);
  // A missing file has been named by the file manager: the viewer goes on
  // with what it has.
  if (pictures_ && package_ && package_->GetRoot()) pictures_->LoadPackage(package_);
  // This package is needed only while its pictures load and is freed at once; package_ stays,
  // because the effect manager is built over it.
  if (CMPackage* textures = new CMPackage("mapdata/effect_tex.bin", nullptr)) {
    if (pictures_ && textures->GetRoot()) pictures_->LoadPackageVramReset(textures);
    delete textures;
  } else {
    std::printf("メモリー確保失敗\n");
  }
  printer_ = CMDebugText::Create();
  CMPictureList::PublishTextures();
  g_slowCounter = 0;
  // The particles find their pictures by name: the particle table, then the
  // effect table, so effect texture set i is name 89 + i.
  static const CMTexNameEntry* const kTables[2] = {GuestTexNames(kFieldParticleTexNames, 89),
                                                   GuestTexNames(kFieldEffectTexNames, 263)};
  if (!GetTexNameList()) {
    // Room for both tables and one entry more, 353 in all.
    CreateTexNameList(89 + 263 + 1);
    ownsNames_ = true;
  }
  // A list that already existed is emptied too, so the particle names start at index 0 whoever
  // made it.
  ClearTexNameList();
  for (const CMTexNameEntry* t : kTables)
    if (t) AppendTexNames(t);
  if (!CMParticleMng::Get()) {
    // The two addresses point into camera_. A manager made here is destroyed in the destructor's
    // body, while that member still exists.
    ownsParticles_ = CMParticleMng::Create(GetTexNameList(), GetTexNameCount(), pictures_, &camera_.lookDir,
                                           &camera_.eye, 256) != nullptr;
    if (ownsParticles_) CMParticleMng::Get()->SetViewerMode();
  }
  // The effects as the field has them: the manager over the viewer's
  // package and the effect script database.
  if (!CMEffectMng::Get()) ownsEffects_ = CMEffectMng::Create(package_, pictures_) != nullptr;
  if (FieldPlay().createEffectScript) FieldPlay().createEffectScript();
}

// Users go before what they use: the test object before the effect manager, the particle manager
// before the names and pictures it was given, and the package last. Managers that existed before
// the viewer are left standing.
CKEffectViewerProcImp::~CKEffectViewerProcImp() {
  delete test_;
  test_ = nullptr;
  if (ownsEffects_) {
    if (CMEffectMng* effects = CMEffectMng::Get()) effects->ClearAll();
    CMEffectMng::Destroy();
  }
  if (FieldPlay().destroyEffectScript) FieldPlay().destroyEffectScript();
  if (ownsParticles_) CMParticleMng::Destroy();
  if (ownsNames_) DestroyTexNameList();
  delete printer_;
  delete pictures_;
  delete package_;
}

// The camera part runs on each call, even while paused, so a frozen effect can be looked at from
// all sides. Only the simulation at the end is held back.
void CKEffectViewerProcImp::Step(uint16_t pressed, uint16_t held, int8_t stickX, int8_t stickY) {
  if (pressed & kPadStart) pause_ = 1 - pause_;
  if (held & kPadSelect) {
    // The first held frame gives 1; after 11 the count returns to 1, not 0, because 0 means slow
    // motion is off.
    g_slowCounter = g_slowCounter >= 11 ? 1 : g_slowCounter + 1;
  } else {
    g_slowCounter = 0;
  }
  // Holding cancel makes turning, panning and zooming six times faster. At normal speed a full
  // turn takes 100 frames.
  const float k = (held & kPadCancel) ? 6.0f : 1.0f;
  const float angle = 0.0628319f * k;
  const float step = 0.5f * k;
  // Stick values from -64 to 64 are a dead zone.
  if (stickX < -64) {
    camera_.yaw += angle;
    // Keeps the yaw within half a turn either way: 3.12 plus 0.063 becomes about -3.10. One
    // correction is enough, as the largest step is about 0.38.
    if (camera_.yaw >= kPi) camera_.yaw -= 2.0f * kPi;
  } else if (stickX > 64) {
    camera_.yaw -= angle;
    if (camera_.yaw <= -kPi) camera_.yaw += 2.0f * kPi;
  }
  if (stickY < -64) {
    camera_.pitch += angle;
    // The pitch stops at the limit where the yaw wraps.
    if (camera_.pitch > kPitchLimit) camera_.pitch = kPitchLimit;
  } else if (stickY > 64) {
    camera_.pitch -= angle;
    if (camera_.pitch < -kPitchLimit) camera_.pitch = -kPitchLimit;
  }
  // Vertical pan along (0, 1, 0).
  if (held & kPadUp) {
    // Target and centre move by the same amount, so the pan shifts the view without turning it.
    camera_.target.y -= step;
    camera_.centre.y -= step;
  } else if (held & kPadDown) {
    camera_.target.y += step;
    camera_.centre.y += step;
  }
  // Left and right pan only while the panel is closed; when it is open, PanelKeys uses them to
  // choose an effect.
  if (panel_ == 0) {
    // c = (0, -1, 0) x look direction
    const VtgVector& d = camera_.lookDir;
    // The look direction is still the one from the last Compute, before this step's turn. The
    // vector is not normalized, so the pan shrinks with the cosine of the pitch: at 45 degrees a
    // step of 0.5 moves about 0.35.
    const float cx = -d.z, cz = d.x;
    float sign = 0.0f;
    if (held & kPadRight) {
      sign = -1.0f;
    } else if (held & kPadLeft) {
      sign = 1.0f;
    }
    camera_.target.x += sign * cx * step;
    camera_.target.z += sign * cz * step;
    camera_.centre.x += sign * cx * step;
    camera_.centre.z += sign * cz * step;
  }
  if (held & kPadL) camera_.distance -= step;
  if (held & kPadR) camera_.distance += step;
  if (pressed & kPadTriangle) panel_ = 1 - panel_;
  if (pressed & kPadSquare) modelFlag_ = !modelFlag_;
  // Has to follow all the camera changes, so that the particle update and Draw see this step's eye
  // and view.
  camera_.Compute();
  // In slow motion the counts 1 to 9 are skipped and 10 and 11 advance, so two frames in eleven
  // run.
  if (!(g_slowCounter >= 1 && g_slowCounter <= 9) && pause_ != 1) {
    ++advances_;
    if (CMEffectMng* effects = CMEffectMng::Get()) effects->Update();
    // A result of 1 means the test effect has ended. The object goes, but running_ stays, so the
    // panel goes on naming it.
    if (test_ && test_->Update() == 1) {
      delete test_;
      test_ = nullptr;
    }
    if (CMParticleMng* particles = CMParticleMng::Get()) particles->Update();
  }
}

uint32_t CKEffectViewerProcImp::Exec() {
  const CMPadState* pad = GetPadState(0);
  if (pad) {
    Step(pad->buttons.pressed, pad->buttons.current, pad->stickX, pad->stickY);
  } else {
    // Without a pad the simulation still advances, with no keys and a centred stick.
    Step(0, 0, 0, 0);
  }
  return 0;
}

void CKEffectViewerProcImp::Draw(VtgContext* context) {
  VtgPacket* packet = context ? VtgPacket__Create(context, -1.5f) : nullptr;
  if (!packet) return;
  VtgCamera* camera = VtgCamera__Create(context, &kStandardCamera, &camera_.view);
  VtgPacket__SetCamera(packet, camera);
  // Closes a tenth of the gap to the target at each draw, paused or not: a gap of 0.5 becomes
  // 0.45.
  for (int i = 0; i < 4; ++i) ambient_[i] += 0.1f * (targetAmbient_[i] - ambient_[i]);
  // One light set serves all the packets made in this function.
  VtgLightSet* set = lights_.Build(context, ambient_);
  VtgPacket__SetLights(packet, set);
  DrawViewerAxisLines(packet);
  // The model and particle passes.
  CMParticleMng* particles = CMParticleMng::Get();
  if (particles) particles->SetDrawMode(camera);
  for (float key : {-1.32f, -0.5f})
    if (VtgPacket* p = VtgPacket__Create(context, key)) {
      VtgPacket__SetCamera(p, camera);
      VtgPacket__SetLights(p, set);
      // Of the two packets only the one with key -0.5 passes this test and receives particles and
      // effect models; the other gets just the camera and lights.
      if (particles && key > -1.0f) particles->Draw3D(p, 0);
      // Without a field the effects' field-list models (seals, domes) sit
      // in the manager's second list.
      if (CMEffectMng* effects = CMEffectMng::Get(); effects && key > -1.0f) {
        effects->DrawModelEffects1(p);
        effects->DrawModelEffects2(p);
      }
    }
  if (CMEffectMng* effects = CMEffectMng::Get()) effects->Draw(context);

}

void CKEffectViewerProcImp::Rebuild() {
  // The particles, the effects and the test model are thrown away and made
  // again; the selection survives.
  ++rebuilds_;
  // Set before the effect is made, so without an effect manager the panel shows the name although
  // test_ stays null.
  running_ = kTestNames[selected_];
  delete test_;
  test_ = nullptr;
  if (CMEffectMng* effects = CMEffectMng::Get()) {
    effects->ClearAll();
    // The test object makes what the name stands for; "EffectScript", in
    // no table, shows the database's last kind as a raw emitter.
    test_ = effects->CreateTestEffect(running_);
  }
}

// Must be called once per frame, since repeat_ measures how long left or right is held.
void CKEffectViewerProcImp::PanelKeys(uint16_t pressed, uint16_t held) {
  if (panel_ == 1) {
    // A press moves at once. Holding adds 2 per frame, so right moves again on the 11th frame,
    // when the count has reached 20; taking off 10 then gives a further move every 5 frames. Left
    // needs 21 and so starts repeating one frame later.
    if ((pressed & kPadRight) || ((held & kPadRight) && repeat_ >= 20)) {
      if (repeat_ >= 20) repeat_ -= 10;
      // Wraps from the last name, 52, to 0; left wraps the other way.
      selected_ = selected_ + 1 > kTests - 1 ? 0 : selected_ + 1;
    } else if ((pressed & kPadLeft) || ((held & kPadLeft) && repeat_ >= 21)) {
      if (repeat_ >= 20) repeat_ -= 10;
      selected_ = selected_ - 1 < 0 ? kTests - 1 : selected_ - 1;
    }
  }
  // Confirm works with the panel closed too and restarts the selected effect.
  if (pressed & kPadConfirm) Rebuild();
  repeat_ = (held & (kPadLeft | kPadRight)) ? repeat_ + 2 : 0;
}

void CKEffectViewerProcImp::DrawDebug(VtgContext* context) {
  VtgPacket* packet = context ? VtgPacket__Create(context, 0.0f) : nullptr;
  // With no context the printer gets a null packet, and the keys below are still handled.
  if (printer_) printer_->Begin(packet);
  if (printer_) {
    CMParticleMng* particles = CMParticleMng::Get();
    printer_->Printf("3DParticle: %d\n", particles ? int(particles->Count3D()) : 0);
    printer_->Printf("2DParticle: %d\n", particles ? int(particles->Count2D()) : 0);
    printer_->Printf("Camera:X=%4.1f,Y=%4.1f,Z=%4.1f\n", static_cast<double>(camera_.eye.x),
                     static_cast<double>(camera_.eye.y), static_cast<double>(camera_.eye.z));
    if (panel_ == 1) {
      printer_->SetOrigin(80, 74);
      printer_->SetCursor(80, 74);
      printer_->Printf("* File Select *\n");
      printer_->Printf(" Now Effect:\n");
      // Null until the first Rebuild.
      if (running_) {
        printer_->Printf("         %s\n", running_);
      } else {
        printer_->Printf("         None\n");
      }
      printer_->Printf(" Select Effect:\n");
      printer_->Printf("< %s >\n", kTestNames[selected_]);
    }
  }
  const CMPadState* pad = GetPadState(0);
  // The keys come after the printing, so a changed selection shows on the next frame.
  PanelKeys(pad ? pad->buttons.pressed : 0, pad ? pad->buttons.current : 0);
  if (printer_) {
    // Undoes the panel's origin; otherwise the next frame's counters would start at the panel's
    // place.
    printer_->SetOrigin(16, 16);
    printer_->SetCursor(16, 16);
  }
}
