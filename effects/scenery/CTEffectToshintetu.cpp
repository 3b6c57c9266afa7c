/*
 * Shows a statue whose colours are animated by rewriting the palette of a texture in place, with
 * an optional shadow, an overlay model and a collision record. The constructor saves a copy of the
 * palette, from which several modes take their colours and which the destructor writes back.
 * Update turns the speed into a step size for CyclePalette, which acts on the current mode, and
 * then moves the overlay through its fade and pulse states. Some modes and states end themselves
 * by switching to another value.
 */
#include "effects/scenery/CTEffectToshintetu.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectModel.h"
#include "effects/EffectLog.h"
#include "effects/scenery/SceneryEffects.h"
#include "graphics/CMPictureList.h"
#include "iface/COFieldProc.h"
#include "particles/CMParticleMngImp.h"

namespace {

constexpr float kPi = 3.14159265f;
// 256 entries of 4 bytes, 1024 bytes in all.
constexpr uint32_t kEntries = 256, kPaletteBytes = kEntries * 4;
constexpr uint32_t kCollisionOff = 0x10;
constexpr uint32_t kHitActive = 0x1;

uint8_t* Entry(uint8_t* palette, int32_t i) { return palette + 4 * i; }

}  // namespace

CTEffectToshintetu::CTEffectToshintetu(uint8_t placement) {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  CMParticleMngImp* particles = CMParticleMngImp::Instance();
  statue_ = mng ? mng->CreateModelEffect("ss2_toshi.vtr", 0) : nullptr;
  if (statue_) {
    statue_->scale = {0.7f, 0.7f, 0.7f, 1.0f};
    statue_->dirty = 1;
  }
  VtgMath__MtxIdentity(&collisionMatrix_);
  // With the flag byte set, the statue stays where it was created, no shadow is made and position_
  // is left alone.
  if (!(particles && particles->GetFlagByte())) {
    VtgVector at = statue_ ? statue_->position : VtgVector{0.0f, 0.0f, 0.0f, 1.0f};
    // A nonzero placement uses fixed coordinates and has no shadow; otherwise the statue is
    // shifted from where its model was created.
    if (placement) {
      at = {-29.22f, 5.77f, 400.91f, at.w};
    } else {
      at.x += 2.5f, at.y += 3.5f, at.z -= 100.0f;
      shadow_ = mng ? mng->CreateModelEffect("ck5_shadow.vtr", 1) : nullptr;
      if (shadow_) {
        shadow_->position = at;
        shadow_->position.y -= 2.85f;
        shadow_->position.x += 1.9f;
        shadow_->position.z += 8.3f;
        shadow_->scale = {0.7f, 0.7f, 0.7f, 1.0f};
        for (uint32_t i = 0; i < shadow_->nodeCount; ++i) {
          shadow_->nodeColour[i].a = 0.8f;
          ClampColour(&shadow_->nodeColour[i].a, true);
        }
        shadow_->alpha = 0.8f;
        shadow_->dirty = 1;
      }
    }
    if (statue_) statue_->position = at;
    position_ = at;
  }
  // The record begins with its flag word.
  collision_ = mng ? static_cast<uint32_t*>(mng->AddCollisionModel(&collisionMatrix_, "ss2_toshi.vtc")) : nullptr;
  pictures_ = particles ? particles->GetPicturePackage() : nullptr;
  const int32_t slot = CMPictureList::FindSlotOrNone(pictures_, "ss2_palet_01a");
  paletteTexture_ = slot >= 0 ? CMPictureList::GetTexture(uint32_t(slot)) : nullptr;
  uint8_t* clut = paletteTexture_ ? CMPictureList::GetClut(paletteTexture_) : nullptr;
  // The palette modes walk 256 entries of four bytes; anything else is left
  // alone.
  if (clut && CMPictureList::GetClutEntryBits(paletteTexture_) == 32 &&
      CMPictureList::GetClutEntryCount(paletteTexture_) >= kEntries) {
    // live_ points into the texture's own palette, so each write changes the texture itself. live_
    // and saved_ are set together or stay null together.
    live_ = clut;
    saved_ = new uint8_t[kPaletteBytes];
    std::memcpy(saved_, live_, kPaletteBytes);
  } else {
    // The flag is static, so the message appears once however many statues lack the palette.
    static bool logged = false;
    if (!logged) EffectLog("statue: no 256-colour palette in \"ss2_palet_01a\", its colours stay");
    logged = true;
  }
  kind_ = 71;
}

CTEffectToshintetu::~CTEffectToshintetu() {
  for (CTEffectModel* m : {statue_, overlay_, shadow_})
    if (m) m->endRequest = 1;
  statue_ = overlay_ = shadow_ = nullptr;
  // The shared texture goes back to its colours as loaded.
  if (live_ && saved_) std::memcpy(live_, saved_, kPaletteBytes);
  delete[] saved_;
  saved_ = nullptr;
  // The record follows this effect's matrix: the field drops it.
  if (collision_ && GetFieldProc()) *collision_ &= ~kHitActive;
  collision_ = nullptr;
}

// Only the colours go back. The mode and the wipe counters stay, so a running mode carries on from
// the restored palette.
void CTEffectToshintetu::RestorePalette() {
  if (live_ && saved_) std::memcpy(live_, saved_, kPaletteBytes);
}

int32_t CTEffectToshintetu::Update() {
  if (paletteMode_ != 0 && paletteMode_ != 2) {
    // Widening to 64 bits keeps both the doubling and the negation from overflowing. A speed of 3
    // moves 6 on every update; a speed of -4 moves 2 on every fourth update.
    const int64_t s = speed_;
    if (s > 0)
      CyclePalette(int32_t(2 * s > INT32_MAX ? INT32_MAX : 2 * s));
    else if (s < 0 && int64_t(frame_) % -s == 0)
      CyclePalette(2);
  }
  if (overlay_) StepOverlay();
  ++frame_;
  return 0;
}

void CTEffectToshintetu::Rotate(int32_t n) {
  // Entries 1..255 turn as a ring; entry 0 stays.
  const int32_t k = n % 255;
  if (k == 0) return;
  uint8_t ring[kPaletteBytes];
  // The ring is copied first, as writing in place would overwrite entries not yet moved. With
  // direction 0 and k = 2, entry 255 lands on entry 2. The other direction adds 255 before the
  // remainder so that the index cannot go negative.
  std::memcpy(ring, live_ + 4, 255 * 4);
  for (int32_t i = 0; i < 255; ++i) {
    const int32_t to = direction_ == 0 ? (i + k) % 255 : (i - k + 255) % 255;
    std::memcpy(Entry(live_, 1 + to), ring + 4 * i, 4);
  }
}

// Lowers the three colour bytes by n and stops at the target; the fourth byte is untouched.
// Entries equal to skip in all four bytes are passed over. The result is false once a whole pass
// changes nothing.
bool CTEffectToshintetu::FadeDown(int32_t n, const uint8_t target[3], const uint8_t skip[4]) {
  bool moved = false;
  for (int32_t i = 1; i < int32_t(kEntries); ++i) {
    uint8_t* e = Entry(live_, i);
    if (std::memcmp(e, skip, 4) == 0) continue;
    for (int32_t c = 0; c < 3; ++c) {
      // A channel that would drop below the target is set to it, so one that starts lower jumps
      // up: 10 becomes 69 at once for a target of 69.
      const int32_t v = e[c] - n < target[c] ? target[c] : e[c] - n;
      if (v != e[c]) moved = true;
      e[c] = uint8_t(v);
    }
  }
  return moved;
}

// Runs three moving phases of 128 entries and a pause of 16, then starts over. With n = 4 a moving
// phase takes 32 calls and the pause 4.
void CTEffectToshintetu::Wipe(int32_t n) {
  wipeCounter_ += n;
  const int32_t cap = wipePhase_ == 3 ? 16 : 128;
  if (wipeCounter_ > cap) wipeCounter_ = cap;
  const int32_t count = wipeCounter_;
  const uint8_t* middle = Entry(saved_, 128);
  switch (wipePhase_) {
    case 0:
      // The tail of the saved palette slides in from entry 128: a count of 2 puts saved entries
      // 254 and 255 at 128 and 129. At 128 the upper half is back as saved.
      std::memcpy(Entry(live_, 128), Entry(saved_, 256 - count), 4 * size_t(count));
      break;
    case 1:
      // The ranges overlap, hence memmove, and the shift must come before the fill, which
      // overwrites the entries being moved. While the upper half slides out, the saved tail enters
      // the lower half from entry 1.
      std::memmove(Entry(live_, 128 + n), Entry(live_, 128), 4 * size_t(128 - n));
      for (int32_t i = 128; i < 128 + n; ++i) std::memcpy(Entry(live_, i), middle, 4);
      std::memcpy(Entry(live_, 1), Entry(saved_, 256 - count), 4 * size_t(count));
      break;
    case 2:
      // The same slide for entries 1 to 127, leaving the saved middle colour behind.
      std::memmove(Entry(live_, 1 + n), Entry(live_, 1), 4 * size_t(127 - n));
      for (int32_t i = 1; i <= n; ++i) std::memcpy(Entry(live_, i), middle, 4);
      break;
    default:
      break;
  }
  if (wipeCounter_ >= cap) {
    wipeCounter_ = 0;
    wipePhase_ = uint8_t((wipePhase_ + 1) & 3);
  }
}

void CTEffectToshintetu::CyclePalette(int32_t n) {
  // The helpers use live_ and saved_ unchecked and rely on a positive n, so this test has to stay
  // in front of them.
  if (!live_ || !saved_ || n <= 0) return;
  static const uint8_t kBrown[3] = {69, 52, 0}, kBrownSkip[4] = {60, 107, 137, 255};
  static const uint8_t kGreen[3] = {64, 255, 64}, kGreenSkip[4] = {255, 0, 0, 255};
  switch (paletteMode_) {
    case 1:
    case 8:
      Rotate(n);
      break;
    case 3:
      Rotate(n);
      // The turn ends as soon as entry 128 holds its saved bytes again; another entry of the same
      // colour arriving there ends it too.
      if (std::memcmp(Entry(live_, 128), Entry(saved_, 128), 4) == 0) paletteMode_ = 0;
      break;
    case 4: {
      bool moved = false;
      for (int32_t i = 1; i < int32_t(kEntries); ++i) {
        uint8_t* e = Entry(live_, i);
        if (e[0] == 255 && e[1] == 255 && e[2] == 255 && e[3] == 255) continue;
        for (int32_t c = 0; c < 3; ++c) {
          if (e[c] >= 255) continue;
          e[c] = uint8_t(e[c] + n > 255 ? 255 : e[c] + n);
          moved = true;
        }
      }
      // Ends on the first pass that changes nothing, so one call after the last channel reached
      // 255.
      if (!moved) paletteMode_ = 0;
      break;
    }
    case 5:
      // The result is ignored: this mode stays on after reaching its floor, whereas mode 9
      // switches itself off.
      FadeDown(n, kBrown, kBrownSkip);
      break;
    case 6:
      for (int32_t i = 1; i < int32_t(kEntries); ++i) {
        uint8_t* e = Entry(live_, i);
        const uint8_t* s = Entry(saved_, i);
        for (int32_t c = 0; c < 3; ++c) {
          const int32_t d = s[c] - e[c];
          // Moves towards the saved value by at most n and never past it. With saved 100 and n =
          // 8, a live 80 becomes 88 and a live 95 becomes 100.
          e[c] = uint8_t(d > n ? e[c] + n : d < -n ? e[c] - n : s[c]);
        }
      }
      break;
    case 7:
      // The wipe's moves stay inside the palette only for steps below 128.
      Wipe(n < 127 ? n : 127);
      break;
    case 9:
      if (!FadeDown(n, kGreen, kGreenSkip)) paletteMode_ = 0;
      break;
    default:
      break;
  }
}

// Nonzero shows the node with index 2 alone; zero shows all of them again.
void CTEffectToshintetu::SetNodeMask(uint8_t onlyNode2) {
  if (!statue_) return;
  for (uint32_t i = 0; i < statue_->nodeCount; ++i) statue_->nodeVisible[i] = onlyNode2 ? (i == 2 ? 1 : 0) : 1;
}

// Collision follows visibility, so a hidden statue does not block.
void CTEffectToshintetu::SetVisible(uint8_t visible) {
  for (CTEffectModel* m : {statue_, overlay_, shadow_})
    if (m) m->visible = visible;
  if (!collision_) return;
  if (visible)
    *collision_ &= ~kCollisionOff;
  else
    *collision_ |= kCollisionOff;
}

void CTEffectToshintetu::StartOverlay() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  overlay_ = mng ? mng->CreateModelEffect("tou_ef01.vtr", 1) : nullptr;
  overlayState_ = 0;
  if (!overlay_) return;
  overlay_->SetMaterialMode(17);
  overlay_->SetMaterialWriteMask(24);
  overlay_->scale = {0.75f, 0.75f, 0.75f, 1.0f};
  // The same offset the constructor gives a statue without fixed placement, so the two line up.
  overlay_->position.x += 2.5f, overlay_->position.y += 3.5f, overlay_->position.z -= 100.0f;
  overlay_->dirty = 1;
  overlay_->colourOverride = 1;
  SetOverlayAlpha(1.0f);
  overlay_->SetMaterialAlphaTest(2);
}

// Does not test overlay_; callers must make sure it is set.
void CTEffectToshintetu::SetOverlayAlpha(float a) {
  for (uint32_t i = 0; i < overlay_->nodeCount; ++i) {
    overlay_->nodeColour[i].a = a;
    ClampColour(&overlay_->nodeColour[i].a, true);
  }
  overlay_->alpha = a;
}

void CTEffectToshintetu::SetOverlayColour(float b) {
  for (uint32_t i = 0; i < overlay_->nodeCount; ++i) {
    VtgColor& c = overlay_->nodeColour[i];
    c.r = c.g = c.b = b;
    ClampColour(&c.r, false), ClampColour(&c.g, false), ClampColour(&c.b, false);
  }
}

void CTEffectToshintetu::StepOverlay() {
  if (!overlay_) return;
  // The timer is read before it is raised, so a state entered with a reset timer begins at t = 0.
  const float t = float(overlayTimer_);
  ++overlayTimer_;
  switch (overlayState_) {
    case 10: {
      // The tangent reaches 1 at a quarter of pi, so the fade-in finishes at t = 84 (84 * 0.003 =
      // 0.252).
      const float a = std::tan(t * kPi * 0.003f);
      SetOverlayAlpha(a);
      if (a >= 1.0f) overlayState_ = 12, overlayTimer_ = 0;
      break;
    }
    case 11: {
      // Brightens from 0.1 and passes 0.98 at t = 87, then hands over to state 12. The limit lies
      // below the peak of 1.0, so it is crossed before the sine turns back.
      const float b = 0.9f * std::sin(t * kPi * 0.005f) + 0.1f;
      SetOverlayColour(b);
      if (b >= 0.98f) overlayState_ = 12, overlayTimer_ = 0;
      break;
    }
    case 12: {
      // Darkens from 1.0 and passes 0.11 at t = 91, then returns to state 11; the two alternate as
      // a steady pulse.
      const float b = 1.0f - 0.9f * std::sin(t * kPi * 0.005f);
      SetOverlayColour(b);
      if (b <= 0.11f) overlayState_ = 11, overlayTimer_ = 0;
      break;
    }
    case 13: {
      const float a = 1.0f - std::tan(t * kPi * 0.003f);
      SetOverlayAlpha(a);
      if (a <= 0.0f) {
        // The pointer is dropped with the end request, so no later step touches the model.
        overlay_->endRequest = 1;
        overlay_ = nullptr;
        overlayState_ = 0;
      }
      break;
    }
    default:
      break;
  }
}

// Only the low byte of the value counts, and any nonzero byte selects the fixed placement.
CTEffect* NewSceneryStatue(int32_t value) { return new CTEffectToshintetu(uint8_t(value)); }
