/*
 * Drives a character viewer from the pad as a three-stage state machine. Step lets the first call
 * pass, builds the starting character on the second and hands the pad words to Menu from the third
 * on. Menu edits plain member values for the selected row and pushes eye, face and mouth frames to
 * the character at once, while Draw only reads those values and prints them. A row number
 * therefore has to mean the same thing in kLabels, Menu and Draw. Packs and characters come
 * through the two pointers of g_links, which are read at each load, so they have to be set before
 * the second Step for the first character to appear.
 */
#include "flow/CKFaceViewerProc.h"

#include <cmath>
#include <cstdio>

#include "core/CMPadMng.h"
#include "core/Random.h"
#include "graphics/CMDebugText.h"
#include "iface/CMSoundMng.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"

namespace {

constexpr float kDegree = 0.0174533f;
constexpr uint32_t kFirstKind = 135;  // "sei"

CKFaceViewerLinks g_links;

const char* const kLabels[CKFaceViewerProcImp::kRows] = {
    "FILE", "Eye", "Face", "Talk", "Gakaku", "Target_Z", "Camera", "Dir_Light", "Dir_Power", "Amb_Light", "BG_Color"};

// Rows 0 to 3 stand at 20, 40, 60 and 80; row 4 jumps to 120, which leaves one blank line between
// the character's rows and the rest.
int32_t RowY(int32_t row) { return row <= 3 ? 20 + 20 * row : 40 + 20 * row; }

int32_t Wrap(int32_t v, int32_t lo, int32_t hi) {
  // Any overshoot lands exactly on the opposite end and the excess is dropped, which suits the
  // steps of one used here.
  if (v < lo) return hi;
  if (v > hi) return lo;
  return v;
}

// One down for less, one up for more, wrapping within [lo, hi].
void StepWrapped(int32_t& v, bool less, bool more, int32_t lo, int32_t hi) {
  if (less) v = Wrap(v - 1, lo, hi);
  if (more) v = Wrap(v + 1, lo, hi);
}

// A step of step down for less, up for more; past lo it comes round to hi,
// at hi or past it back to lo.
template <class T>
void StepRound(T& v, bool less, bool more, T step, T lo, T hi) {
  // The two directions treat hi differently. With 100, 200 and a step of 10, down from 100 gives
  // 200, but up from 190 reaches 200 and comes round to 100, so hi is seen only on the way down.
  if (less) {
    v -= step;
    if (v < lo) v = hi;
  }
  if (more) {
    v += step;
    if (v >= hi) v = lo;
  }
}

}  // namespace

CKFaceViewerLinks& GetFaceViewerLinks() { return g_links; }

// index_ selects by position here and Build names entry 11 directly, so inserting or reordering
// entries changes which packs go with the first character. A null normal name makes LoadPacks load
// the high pack alone.
const CKFaceRecord CKFaceViewerProcImp::kRecordTable[kRecords] = {
    {124, "sin.lzs", "sin_high.lzs", 15.5f},      {125, "sui.lzs", "sui_high.lzs", 14.5f},
    {126, "yui.lzs", "yui_high.lzs", 13.5f},      {127, "sou.lzs", "sou_high.lzs", 16.5f},
    {128, "gnm.lzs", "gnm_high.lzs", 14.5f},      {129, "eig.lzs", "eig_high.lzs", 14.5f},
    {130, "enr.lzs", "enr_high.lzs", 14.5f},      {131, "gnr.lzs", "gnr_high.lzs", 17.5f},
    {132, "den.lzs", "den_high.lzs", 16.0f},      {133, "rii.lzs", "rii_high.lzs", 14.5f},
    {134, "hou.lzs", "hou_high.lzs", 15.5f},      {135, "sei.lzs", "sei_high.lzs", 15.5f},
    {136, "rei.lzs", "rei_high.lzs", 15.5f},      {137, "uzo.lzs", "uzo_high.lzs", 12.5f},
    {138, "muz.lzs", "muz_high.lzs", 17.5f},      {139, "syu.lzs", "syu_high.lzs", 15.5f},
    {140, "kai.lzs", "kai_high.lzs", 15.5f},      {141, "jok.lzs", "jok_high.lzs", 14.5f},
    {142, "gin.lzs", "gin_high.lzs", 15.0f},      {143, nullptr, "gik_high.lzs", 11.5f},
    {144, "ruy.lzs", "ruy_high.lzs", 14.5f},      {0x40000084, "dde.lzs", "dde_high.lzs", 16.0f},
    {0x40000082, nullptr, "end_high.lzs", 14.5f},
};

VtgVector FaceViewerLightDirection(int32_t tilt, int32_t turn) {
  // The zero w marks a direction, not a point. At tilt 0 and turn 0 the result is this vector
  // itself.
  const VtgVector v = {0.0f, 0.0f, -1.0f, 0.0f};
  VtgMatrix identity, m;
  VtgMath__MtxIdentity(&identity);
  VtgMath__MtxRotateX(&m, &identity, static_cast<float>(tilt) * kDegree);
  VtgVector r, out;
  VtgMath__MtxApplyVec4(&r, &m, &v);
  // The turn has to come after the tilt: the tilted vector is then swung round the Y axis and
  // keeps its height. At a tilt of 90 or -90 it lies along that axis and the turn no longer
  // changes it.
  VtgMath__MtxRotateY(&m, &identity, static_cast<float>(turn) * kDegree);
  VtgMath__MtxApplyVec4(&out, &m, &r);
  return out;
}

CMProc* CKFaceViewerProc::Factory() { return new CKFaceViewerProcImp; }

CKFaceViewerProcImp::CKFaceViewerProcImp() {
  printer_ = CMDebugText::Create();
  if (printer_) printer_->SetOrigin(0, 0);
  CreateSoundMng();
  camera_.distance = 160.0f;
  camera_.Compute();
}

CKFaceViewerProcImp::~CKFaceViewerProcImp() {
  DestroySoundMng();
  // The field's object list owns the character.
  delete character_;
  character_ = nullptr;
  delete printer_;
}

// Loads the normal pack, when there is one, and then the high one. With no loader bound this does
// nothing, and the callers still go on to ask for the character.
void CKFaceViewerProcImp::LoadPacks(const CKFaceRecord& r) {
  char path[64];
  if (r.normal) {
    std::snprintf(path, sizeof path, "mapdata/char/%s", r.normal);
    if (g_links.loadPack) g_links.loadPack(path);
  }
  std::snprintf(path, sizeof path, "mapdata/char/%s", r.high);
  if (g_links.loadPack) g_links.loadPack(path);
}

void CKFaceViewerProcImp::BuildLights() { lightDir_ = FaceViewerLightDirection(tilt_, turn_); }

void CKFaceViewerProcImp::Build() {
  BuildLights();
  // Entry 11 is the one whose kind equals kFirstKind, so the packs and the character belong
  // together; height_ already starts at that entry's 15.5.
  LoadPacks(kRecordTable[11]);
  character_ = g_links.loadNpc ? g_links.loadNpc(kFirstKind) : nullptr;
}

void CKFaceViewerProcImp::Reload() {
  // The old character goes before the new packs are loaded, so two never exist at once. eye_ and
  // face_ keep their values but reach the new character only while their menu rows are selected.
  delete character_;
  character_ = nullptr;
  const CKFaceRecord& r = kRecordTable[index_];
  LoadPacks(r);
  character_ = g_links.loadNpc ? g_links.loadNpc(r.kind) : nullptr;
  height_ = r.height;
}

void CKFaceViewerProcImp::NextMouthFrame() {
  talkCounter_ = 0;
  // Each mouth frame is held for two or three steps, and the frame is one of four starting at
  // talkBase_. Both random numbers are drawn even without a character, so the shared sequence
  // advances the same way in either case.
  talkHold_ = 2 + LibRandom() % 2;
  const int32_t r = LibRandom();
  if (character_) character_->SetMouthFrame(talkBase_ + r % 4);
}

void CKFaceViewerProcImp::Menu(uint16_t pressed, uint16_t repeat) {
  // While the lock is on, up and down no longer move the cursor, which frees them for the light's
  // tilt in row 7.
  if (!menuLock_) {
    StepWrapped(row_, repeat & kPadUp, repeat & kPadDown, 0, kRows - 1);
  }
  const bool left = (repeat & kPadLeft) != 0, right = (repeat & kPadRight) != 0;
  switch (row_) {
    case 0:
      StepWrapped(index_, left, right, 0, kRecords - 1);
      // Left and right only change the name on show; the packs are loaded when confirm or cancel
      // is pressed.
      if (pressed & (kPadConfirm | kPadCancel)) Reload();
      break;
    case 1:
      StepWrapped(eye_, left, right, 0, 15);
      // Sent on every step while the row is selected, not just on a change, so a freshly loaded
      // character picks up the value too.
      if (character_) character_->SetEyeFrame(eye_);
      break;
    case 2:
      StepWrapped(face_, left, right, 0, 199);
      if (character_) character_->SetFaceFrame(face_);
      break;
    case 3:
      StepRound(talkBase_, left, right, 10, 100, 200);
      // Changing the base starts the talking as well and shows a frame of the new group at once.
      // Cancel is looked at only when none of these is down, and it puts the mouth back to frame
      // 0.
      if (left || right || (repeat & kPadConfirm)) {
        talking_ = 1;
        NextMouthFrame();
      } else if (pressed & kPadCancel) {
        talking_ = 0;
        if (character_) character_->SetMouthFrame(0);
      }
      break;
    case 4:
      // The field of view stops at 0.2 and 1.0 instead of wrapping as the other rows do.
      if (left) fov_ = fov_ - 0.1f < 0.2f ? 0.2f : fov_ - 0.1f;
      if (right) fov_ = fov_ + 0.1f > 1.0f ? 1.0f : fov_ + 0.1f;
      break;
    case 5: {
      const float step = fast_ ? 0.4f : 0.1f;
      if (left) targetZ_ -= step;
      if (right) targetZ_ += step;
      break;
    }
    case 6:
      if (pressed & kPadConfirm) {
        // Both flags flip together, so the cursor stays on this row until the same confirm turns
        // the mode off again.
        freeCamera_ ^= 1;
        menuLock_ ^= 1;
      }
      break;
    case 7: {
      if (pressed & kPadConfirm) {
        lightEdit_ ^= 1;
        menuLock_ ^= 1;
      }
      if (!lightEdit_) break;
      const int32_t step = fast_ ? 4 : 1;
      // In sense 1 the same buttons move both angles the opposite way: with fast_ set, right adds
      // 4 to the turn in sense 0 and takes 4 away in sense 1.
      const int32_t sign = sense_ == 0 ? 1 : -1;
      if (right) turn_ += sign * step;
      if (left) turn_ -= sign * step;
      if (repeat & kPadUp) tilt_ += sign * step;
      if (repeat & kPadDown) tilt_ -= sign * step;
      // The tilt is held to straight up and straight down, while the turn may grow without limit
      // since it only feeds a rotation.
      if (tilt_ > 90) tilt_ = 90;
      if (tilt_ < -90) tilt_ = -90;
      if (pressed & kPadSquare) sense_ = 1 - sense_;
      break;
    }
    case 8:
      StepRound(power_, left, right, 0.1f, 0.0f, 1.0f);
      break;
    case 9:
      StepRound(ambientLevel_, left, right, 0.1f, 0.0f, 1.0f);
      break;
    default:
      // With just the values 0 and 1, either direction flips the colour.
      if (left) bg_ = static_cast<int16_t>(Wrap(bg_ - 1, 0, 1));
      if (right) bg_ = static_cast<int16_t>(Wrap(bg_ + 1, 0, 1));
      break;
  }
}

void CKFaceViewerProcImp::Step(uint16_t pressed, uint16_t repeat) {
  switch (step_) {
    case 0:
      step_ = 1;  // no queued loads while the map data holder is not built
      break;
    case 1:
      Build();
      step_ = 2;
      break;
    default:
      Menu(pressed, repeat);
      break;
  }
  // Tested after the switch, so the step that builds the character also updates it. The light is
  // recomputed after Menu and follows an edit in the same step.
  if (step_ == 2) {
    if (character_) character_->Update();
    if (character_) cameraPos_ = character_->GetPosition();
    BuildLights();
  }
  // Select wins when both are pressed in one step, and L wins over R below. These buttons work in
  // each stage, even before the character exists.
  if (pressed & kPadSelect) {
    menuShown_ ^= 1;
  } else if (pressed & kPadTriangle) {
    fast_ ^= 1;
  }
  const float zoom = fast_ ? 8.0f : 4.0f;
  if (repeat & kPadL) {
    distance_ -= zoom;
    // Only the near side is limited: from 15 a press of L gives 11 and is put back to 15.
    if (distance_ < 15.0f) distance_ = 15.0f;
  } else if (repeat & kPadR) {
    distance_ += zoom;
  }
  // The counter is raised after the check, so a hold of 2 shows a frame for exactly two steps.
  if (talking_ && talkCounter_ >= talkHold_) NextMouthFrame();
  if (talking_) ++talkCounter_;
}

uint32_t CKFaceViewerProcImp::Exec() {
  const CMPadState* pad = GetPadState(0);
  // Without a pad both words are zero, and the character and its talking still advance.
  Step(pad ? pad->buttons.pressed : 0, pad ? pad->buttons.repeat : 0);
  return 0;
}

void CKFaceViewerProcImp::Draw(VtgContext* context) {
  VtgPacket* packet = context ? VtgPacket__Create(context, 0.0f) : nullptr;
  if (!packet) return;
  VtgPacket__SetCamera(packet, VtgCamera__Create(context, GetViewerCameraDesc(), &camera_.view));
  if (character_) {
    VtgPacket__SetState(packet, VtgPacket__GetDefaultState(packet));
    const VtgVector p = character_->GetPosition();
    VtgVector end = {p.x + 30.0f * lightDir_.x, p.y + 30.0f * lightDir_.y, p.z + 30.0f * lightDir_.z, 1.0f};
    if (sense_ == 0) end = {-end.x, -end.y, -end.z, 1.0f};
    static const VtgColor kArrow = {2.0f, 2.0f, 2.0f, 1.0f};
    VtgDebug__DrawLine3D(packet, &p, &end, &kArrow);
  }
  // Hiding the menu also hides the axis lines; the light's line above stays as long as there is a
  // character.
  if (!menuShown_) return;
  DrawViewerAxisLines(packet);
  if (!printer_) return;
  printer_->Begin(packet);
  printer_->PrintAt(14, RowY(row_), ">");
  char text[64];
  for (int32_t row = 0; row < kRows; ++row) {
    const int32_t y = RowY(row);
    printer_->PrintAt(30, y, kLabels[row]);
    switch (row) {
      case 0:
        std::snprintf(text, sizeof text, "%s", kRecordTable[index_].high);
        break;
      case 1:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(eye_));
        break;
      case 2:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(face_));
        break;
      case 3:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(talkBase_));
        break;
      case 4:
        std::snprintf(text, sizeof text, "%1.1f", static_cast<double>(fov_));
        break;
      case 5:
        std::snprintf(text, sizeof text, "%3.2f", static_cast<double>(targetZ_));
        break;
      case 6:
        std::snprintf(text, sizeof text, "%s", freeCamera_ ? "on" : "off");
        break;
      case 7:
        std::snprintf(text, sizeof text, "%s", lightEdit_ ? "on" : "off");
        break;
      case 8:
        std::snprintf(text, sizeof text, "%1.1f", static_cast<double>(power_));
        break;
      case 9:
        std::snprintf(text, sizeof text, "%1.1f", static_cast<double>(ambientLevel_));
        break;
      default:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(bg_));
        break;
    }
    printer_->PrintAt(110, y, text);
  }
  printer_->PrintAt(140, RowY(7), sense_ == 0 ? "Plan" : "Design");
  printer_->PrintAt(350, 200, fast_ ? "Turbo ON" : "Turbo OFF");
}

void CKFaceViewerProcImp::DrawDebug(VtgContext* context) {
  VtgPacket* packet = context ? VtgPacket__Create(context, 0.0f) : nullptr;
  if (packet && printer_) printer_->Begin(packet);
}
