/*
 * Runs a test screen where eight points bounce around a movable cursor and a list of sprites is
 * edited from the pad. Exec turns the pad into button words and a move vector for Step, which
 * moves the points first and then either the cursor or the selected sprite. Selection 0 means the
 * cursor, and selection k means sprites_[k - 1]. Draw shows the points and the cursor as Step left
 * them. The constructor also builds a table of icon names that Init appends to the texture name
 * list, so the table must outlive that list.
 */
#include "flow/COMainProc.h"

#include <cmath>
#include <cstdio>

#include "core/CMPadMng.h"
#include "core/Random.h"
#include "flow/CKEffectViewerProc.h"
#include "iface/CMHud.h"
#include "ui/CMWindowMng.h"
#include "ui/UiPrim.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace {

// Points are drawn as 4-pixel squares from their top left corner, so these limits keep a resting
// square inside 480 by 272.
constexpr float kRight = 476.0f;
constexpr float kBottom = 268.0f;
// The square of 64 pixels, compared with a squared distance to avoid a root.
constexpr float kPullRadiusSq = 4096.0f;

// Runs of names: a fixed name, or a prefix numbered first..last.
struct IconRun {
  // Used as a printf format when first is not 0, so a numbered run needs exactly one integer
  // conversion.
  const char* name;
  int32_t first, last;  // 0, 0: the name alone
};
constexpr IconRun kIconRuns[] = {
    {"IDtop", 0, 0},        {"ItemU%02d", 1, 29},   {"ItemE%02d", 1, 31}, {"ItemK%02d", 1, 15}, {"waku", 0, 0},
    {"gage", 0, 0},         {"gage%02d", 1, 5},     {"gage07", 0, 0},     {"state", 0, 0},      {"pmenuwin", 0, 0},
    {"pmenuwin%d", 1, 5},   {"pmenuicon", 0, 0},    {"pmenuicon1", 0, 0}, {"select", 0, 0},     {"select1", 0, 0},
    {"select2", 0, 0},      {"bugeiselect", 0, 0},  {"gogyou", 0, 0},     {"wmap", 0, 0},       {"wmap_cursor1", 0, 0},
    {"wmap_cursor2", 0, 0}, {"wmap_point%d", 1, 7}, {"wmap01", 0, 0},     {"field%02d", 1, 5},  {"taisen01", 0, 0},
    {"taisen02", 0, 0},     {"taisen03", 0, 0},
};
// Room for the longest name, the 12 characters of wmap_cursor1, and its terminator. A longer name
// would be cut short.
constexpr int32_t kNameBytes = 16;

}  // namespace

int32_t GetIconTexNameCount() {
  int32_t n = 0;
  for (const IconRun& r : kIconRuns) n += r.first == 0 ? 1 : r.last - r.first + 1;
  return n;
}

// Walks the runs, taking each run's length off i until i falls inside one. Index 30 passes IDtop
// and the 29 ItemU names and gives ItemE01. Past the last name it returns null and leaves the
// buffer alone.
const char* GetIconTexName(int32_t i, char* buffer, int32_t size) {
  for (const IconRun& r : kIconRuns) {
    const int32_t n = r.first == 0 ? 1 : r.last - r.first + 1;
    if (i < n) {
      if (r.first == 0) {
        std::snprintf(buffer, static_cast<size_t>(size), "%s", r.name);
      } else {
        std::snprintf(buffer, static_cast<size_t>(size), r.name, static_cast<int>(r.first + i));
      }
      return buffer;
    }
    i -= n;
  }
  return nullptr;
}

// In mode 0 the points fall and lose speed at the walls; in the other mode they bounce without
// loss. The wall test comes before the motion, so a point may end a step outside and is put back
// on the wall in the next.
void StepTestPoint(CMTestPoint& p, int32_t mode, uint16_t active, float cursorX, float cursorY) {
  // Only strictly outside the walls bounces: a point resting on one keeps going.
  if (p.x < 0.0f) {
    p.x = 0.0f;
    p.vx = mode == 0 ? -p.vx * 0.98f : -p.vx;
  } else if (p.x > kRight) {
    p.x = kRight;
    p.vx = mode == 0 ? -p.vx * 0.98f : -p.vx;
  }
  if (p.y < 0.0f) {
    p.y = 0.0f;
    p.vy = mode == 0 ? -p.vy * 0.1f : -p.vy;
  } else if (p.y > kBottom) {
    p.y = kBottom;
    if (mode == 0) {
      p.vy = -p.vy * 0.8f;
      // About one floor bounce in four leaves at 1.6 times the landing speed instead of 0.8, which
      // gives back energy lost in other bounces.
      if ((LibRandom() & 3) == 3) p.vy = 2.0f * p.vy;
    } else {
      p.vy = -p.vy;
    }
  }
  p.x += p.vx;
  p.y += p.vy;
  if (mode == 0) p.vy += 0.16666667f;
  if (active & (kPadConfirm | kPadCancel)) {
    const float dx = cursorX - p.x, dy = cursorY - p.y;
    if (dx * dx + dy * dy < kPullRadiusSq) {
      // The pull grows with distance inside the radius: a cursor 40 pixels to the right adds 2.0
      // to vx with confirm, or 0.2 with cancel alone.
      const float k = (active & kPadConfirm) ? 0.05f : 0.005f;
      p.vx += dx * k;
      p.vy += dy * k;
    }
  }
}

// Held buttons in the low four bits are masked out, so they count only in the step where they are
// pressed, while the higher ones repeat. A stick past 0.3 adds its direction in every step.
uint16_t ActiveWord(uint16_t pressed, uint16_t current, float moveX, float moveY) {
  uint16_t active = static_cast<uint16_t>(pressed | (current & 0xFFF0));
  if (std::fabs(moveX) > 0.3f) active |= moveX >= 0.0f ? kPadLeft : kPadRight;
  if (std::fabs(moveY) > 0.3f) active |= moveY >= 0.0f ? kPadDown : kPadUp;
  return active;
}

// The first match wins when several buttons are down. Texture changes look at pressed, giving one
// step per press; turning, scaling and depth look at active and repeat while held.
CMSpriteCommand SpriteCommand(int32_t mode, uint16_t active, uint16_t pressed) {
  if (mode == 0) {
    if (active & kPadL) return kCmdRotationL;
    if (active & kPadR) return kCmdRotationR;
    if (pressed & 0x0200) return kCmdTexNoDown;
    if (pressed & kPadHold) return kCmdTexNoUp;
    if (active & kPadCancel) return kCmdObjDel;
    return kCmdNone;
  }
  if (active & kPadL) return kCmdTexSclDown;
  if (active & kPadR) return kCmdTexSclUp;
  if (active & 0x0200) return kCmdZposDown;
  if (active & kPadHold) return kCmdZposUp;
  return kCmdNone;
}

// Takes the three low bytes of a multiple of i as red, green and blue. Point 0 is black; point 1
// gives 0x47, 0xF4, 0x10, about 0.28, 0.95 and 0.06.
void TestPointColour(int32_t i, float rgba[4]) {
  const uint32_t c = static_cast<uint32_t>(i) * 0x10F447u;
  rgba[0] = static_cast<float>(c & 0xFF) / 256.0f;
  rgba[1] = static_cast<float>((c >> 8) & 0xFF) / 256.0f;
  rgba[2] = static_cast<float>((c >> 16) & 0xFF) / 256.0f;
  rgba[3] = 1.0f;
}

int32_t NextHudMode(int32_t mode) { return mode == 1 ? 2 : 1; }

CMProc* COMainProc::Factory() {
  std::printf("\n\nCOMainProc::Factory()\n");
  return new COMainProcImp;
}

// Init comes last because it fills points_ and appends the icon table to the name list, so both,
// and the list itself, must exist by then.
COMainProcImp::COMainProcImp() {
  std::printf("COMainProcImp::COMainProcImp()\n");
  points_ = new CMTestPoint[kPoints];
  CMWindowMng::Create(CMWindowMng::kMenu);
  const int32_t icons = GetIconTexNameCount();
  iconText_ = new char[static_cast<size_t>(icons * kNameBytes)];
  // One entry more than there are names, for the end marker. The entries hold addresses inside
  // iconText_, so that buffer must stay in place as long as the table is used.
  iconTable_ = new CMTexNameEntry[static_cast<size_t>(icons + 1)];
  if (iconText_ && iconTable_) {
    for (int32_t i = 0; i < icons; ++i)
      iconTable_[i] = {Ptr32<const char>(GetIconTexName(i, iconText_ + i * kNameBytes, kNameBytes)), 0};
    iconTable_[icons] = {Ptr32<const char>(kTexNameEnd), 0};
  }
  CreateTexNameList(4096);
  Init();
}

COMainProcImp::~COMainProcImp() {
  CMWindowMng::Destroy();
  std::printf("COMainProcImp::~COMainProcImp()\n");
  delete[] points_;
  // The name list goes before the table and the text it was filled from.
  DestroyTexNameList();
  delete[] iconTable_;
  delete[] iconText_;
}

// Clears the name list before appending, so a second call does not enter the icons twice. The
// sprites and the HUD modes are left as they are.
void COMainProcImp::Init() {
  std::printf("COMainProcImp::Init()\n");
  ClearTexNameList();
  if (iconText_ && iconTable_) AppendTexNames(iconTable_);
  for (int32_t i = 0; i < kPoints; ++i) {
    // Sends the points from the centre at unit speed, 45 degrees apart: point 0 goes down, point 2
    // to the right.
    const double a = i * 6.28 * 0.125;
    points_[i] = {240.0f, 136.0f, static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a))};
  }
  cursorX_ = 240.0f;
  cursorY_ = 136.0f;
  mode_ = 0;
  debugWords_[0] = debugWords_[1] = 0;
  selection_ = 0;
  std::printf("COMainProcImp::Init() end\n");
}

// A full list ignores the request. The position is cut to whole pixels, and depth starts at 90
// plus the index, so the first sprites get 90, 91 and 92.
void COMainProcImp::AddSprite() {
  if (spriteCount_ >= kMaxSprites) return;
  CMTestSprite& s = sprites_[spriteCount_];
  s = {std::trunc(cursorX_), std::trunc(cursorY_), static_cast<float>(spriteCount_ + 90), 0.0f, 1.0f, 0, true};
  ++spriteCount_;
}

// k counts from 1 and must not exceed spriteCount_; Step ensures this by wrapping the selection
// first.
void COMainProcImp::EditSprite(int32_t k, uint16_t active, uint16_t pressed) {
  CMTestSprite& s = sprites_[k - 1];
  // An empty name list counts as one texture, so both wraps below stay at index 0.
  const int32_t textures = GetTexNameCount() > 0 ? GetTexNameCount() : 1;
  switch (SpriteCommand(mode_, active, pressed)) {
    case kCmdRotationL:
      // One degree in radians.
      s.rotation -= 0.01745329f;
      break;
    case kCmdRotationR:
      s.rotation += 0.01745329f;
      break;
    case kCmdTexNoDown:
      s.texture = s.texture - 1 < 0 ? textures - 1 : s.texture - 1;
      s.rotation = 0.0f;
      break;
    case kCmdTexNoUp:
      s.texture = s.texture + 1 >= textures ? 0 : s.texture + 1;
      s.rotation = 0.0f;
      break;
    case kCmdObjDel:
      // Closes the gap so the list stays contiguous. Deleting k = 2 of 3 moves the third sprite
      // into its place and leaves selection 1; deleting k = 1 hands control back to the cursor.
      for (int32_t i = k; i < spriteCount_; ++i) sprites_[i - 1] = sprites_[i];
      --spriteCount_;
      --selection_;
      // Returns instead of breaking because s now names the slot of another sprite or one past the
      // end, which the moves below would alter.
      return;
    case kCmdTexSclDown:
      s.scale -= 0.01f;
      break;
    case kCmdTexSclUp:
      s.scale += 0.01f;
      break;
    case kCmdZposDown:
      s.depth -= 1.0f;
      break;
    case kCmdZposUp:
      s.depth += 1.0f;
      break;
    case kCmdNone:
      break;
  }
  if (active & kPadUp) s.y -= 1.0f;
  if (active & kPadDown) s.y += 1.0f;
  if (active & kPadLeft) s.x -= 1.0f;
  if (active & kPadRight) s.x += 1.0f;
  s.changed = true;
}

void COMainProcImp::Step(uint16_t pressed, uint16_t current, float moveX, float moveY) {
  const uint16_t active = ActiveWord(pressed, current, moveX, moveY);
  confirmHeld_ = (current & kPadConfirm) != 0;
  // The points see the cursor and the mode from before this step; both may change below.
  if (points_)
    for (int32_t i = 0; i < kPoints; ++i) StepTestPoint(points_[i], mode_, active, cursorX_, cursorY_);
  if (pressed & kPadSelect) mode_ = 1 - mode_;
  // Both bits must be set. Testing this first makes the combination jump to the cursor instead of
  // stepping the selection.
  if ((active & 0x0090) == 0x0090) {
    selection_ = 0;
  } else if (pressed & kPadTriangle) {
    ++selection_;
  } else if (pressed & kPadSquare) {
    --selection_;
  }
  // The selection cycles through 0..spriteCount_: with three sprites, 4 becomes 0 and -1 becomes
  // 3.
  if (selection_ > spriteCount_) selection_ = 0;
  if (selection_ < 0) selection_ = spriteCount_;
  if (selection_ == 0) {
    if (active & kPadUp) cursorY_ -= 2.0f;
    if (active & kPadDown) cursorY_ += 2.0f;
    if (active & kPadLeft) cursorX_ -= 2.0f;
    if (active & kPadRight) cursorX_ += 2.0f;
    if (pressed & kPadConfirm) AddSprite();
  } else {
    EditSprite(selection_, active, pressed);
  }
  if (active & kPadSelect) {
    if (active & kPadDown) {
      gaugeMode_ = 2;
    } else if (active & kPadUp) {
      gaugeMode_ = 1;
    }
    // Sent in every step while the combination is active, not only when the gauge mode changes.
    if (active & (kPadDown | kPadUp))
      if (CMHud* hud = GetHud()) hud->SetMode(2, gaugeMode_);
  }
  if (pressed & kPadStart) hudMode_ = NextHudMode(hudMode_);
  if (CMWindowMng* wm = GetWindowMng()) wm->FlushFonts();
}

// Without a pad the step still runs with empty input, so the points keep moving.
uint32_t COMainProcImp::Exec() {
  const CMPadState* pad = GetPadState(2);
  if (!pad) {
    Step(0, 0, 0.0f, 0.0f);
    return 0;
  }
  // The move vector: x to the left positive, y downward positive.
  const float moveX = -static_cast<float>(pad->stickX) / 128.0f;
  const float moveY = static_cast<float>(pad->stickY) / 128.0f;
  Step(pad->buttons.pressed, pad->buttons.current, moveX, moveY);
  return 0;
}

void COMainProcImp::Draw(VtgContext* context) {
  if (!context) return;
  // The sprite passes under the standard and the menu cameras with the
  // battle-menu view, empty until the particle system draws.
  static const VtgCameraDesc kMenuCamera = {10.0f, 9000.0f, -4.0608f, 4.0608f, -2.448f, 2.448f,  65535.0f,
                                            1.0f,  0.0f,    479.0f,   0.0f,    271.0f,  1808.0f, 1912.0f};
  if (VtgPacket* p = VtgPacket__Create(context, -0.2f))
    VtgPacket__SetCamera(p, VtgCamera__Create(context, GetViewerCameraDesc(), &res_.view));
  if (VtgPacket* p = VtgPacket__Create(context, 0.0f))
    VtgPacket__SetCamera(p, VtgCamera__Create(context, &kMenuCamera, &res_.view));
  if (VtgPacket* p = VtgPacket__Create(context, -0.15f)) {
    if (CMWindowMng* wm = GetWindowMng()) {
      wm->BeginDraw(p);
      wm->EndDraw(p);
    }
  }
  VtgPacket* packet = VtgPacket__Create(context, -0.1f);
  // The camera packets are already queued here, so a failure from this point on drops only the
  // points and the cursor.
  if (!packet) return;
  VtgPacket__SetState(packet, VtgPacket__GetDefaultState(packet));
  uint32_t* w = UiPrim__BeginPost(packet);
  if (!w) return;
  *w++ = 0x23000000;  // depth test off
  w = VtgRenderState__EmitBlendPreset(w, 16);
  for (int32_t i = 0; i < kPoints && points_; ++i) {
    float c[4];
    TestPointColour(i, c);
    const VtgColor colour = {c[0], c[1], c[2], c[3]};
    const VtgVector a = {points_[i].x, points_[i].y, 0.0f, 0.0f};
    const VtgVector b = {points_[i].x + 4.0f, points_[i].y + 4.0f, 0.0f, 0.0f};
    w = VtgPrim__DrawRect(w, &a, &b, &colour);
  }
  // Holding confirm turns the cursor from a solid 8-pixel square into a faint 32-pixel one. It is
  // drawn after the points and so lies over them.
  const float half = confirmHeld_ ? 16.0f : 4.0f;
  const VtgColor white = {1.0f, 1.0f, 1.0f, confirmHeld_ ? 0.2f : 1.0f};
  const VtgVector a = {cursorX_ - half, cursorY_ - half, 0.0f, 0.0f};
  const VtgVector b = {cursorX_ + half, cursorY_ + half, 0.0f, 0.0f};
  w = VtgPrim__DrawRect(w, &a, &b, &white);
  UiPrim__EndPost(packet, w);
}

// The battle-menu resources never get a printer here, so nothing is printed.
void COMainProcImp::DrawDebug(VtgContext*) {}
