// Captions: the caption table, the two fade modes and the centred picture.
#include "ui/CMTelopImp.h"

#include <cstdio>

#include "graphics/CMTexRegistry.h"
#include "ui/UiLanguage.h"
#include "ui/UiPrim.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"
#include "vtg/VtgTexCache.h"

namespace {

// A caption runs as a small state machine. Load turns an id into a picture in the registry's
// system slot and centres it; FadeIn or FadeOut sets the state, the start level and the duration;
// Update moves the level once per logic step and writes it to the alpha of color_; Draw submits
// the rectangle with that alpha. The mode is read both when a fade starts and in each Update, so
// SetMode belongs before FadeIn or FadeOut. The tables here are indexed by caption id and by
// language.
const char* const kNames[CMTelopImp::kCaptionCount] = {
    "",           "b_01a",      "b_02a",      "b_03a",     "b_04a",      "g_01a",      "g_02a",      "g_03a",
    "g_04a",      "k_01a",      "k_02a",      "m_01a",     "mi_01a",     "mi_02a",     "mi_03a",     "mi_04a",
    "mi_05a",     "s_01a",      "s_02a",      "s_03a",     "s_04a",      "sp_01",      "su_01a",     "su_02a",
    "su_03a",     "su_04a",     "su_05a",     "t_01a",     "nettelop01", "nettelop02", "nettelop03", "nettelop04",
    "nettelop05", "nettelop06", "nettelop07", "gogyou_ev", "dead"};

const char* const kFolders[9] = {"jpn/", "usa/", "chi/", "kor/", "bri/", "fra/", "ger/", "ita/", "spa/"};

// From 0, sixteen steps reach 256, which Update clamps to 255; from 255, sixteen steps reach -1,
// which it clamps to 0.
constexpr int32_t kStep = 16;  // level per step of the default mode
// Without the depth test the scene's depth cannot hide the caption, and without the alpha test its
// faint pixels at low levels are not rejected.
constexpr uint32_t kGeDepthTestOff = 0x23000000;
constexpr uint32_t kGeAlphaTestOff = 0x22000000;

}  // namespace

CMTelop* CMTelop::Create(int32_t id) {
  // Tested before the allocation, so a bad id costs nothing. A picture that fails to load still
  // gives a caption, which fades as usual but draws nothing.
  if (id < 0 || id >= CMTelopImp::kCaptionCount) return nullptr;
  CMTelopImp* caption = new CMTelopImp;
  caption->Load(id);
  return caption;
}

CMTelopImp::~CMTelopImp() { picture_.Release(); }

bool CMTelopImp::BuildPath(int32_t id, int language, char* out, uint32_t size) {
  if (id < 0 || id >= kCaptionCount) return false;
  // A language outside 0..8 uses folder 0. Id 36 in language 1 gives "Telop/usa/dead.gim".
  const char* folder = kFolders[language >= 0 && language < 9 ? language : 0];
  const int n = std::snprintf(out, size, "Telop/%s%s.gim", folder, kNames[id]);
  // snprintf returns the length it needed, so a result of size or more means the path was cut off.
  // The longest name here makes 24 characters, well within path_.
  return n > 0 && static_cast<uint32_t>(n) < size;
}

void CMTelopImp::Load(int32_t id) {
  // An id outside the table leaves an empty path and keeps the picture, level and state as they
  // were.
  path_[0] = 0;
  if (!BuildPath(id, UiLanguage(), path_, sizeof path_)) return;
  CMTextureMng* registry = CMTextureMng::Get();
  if (registry && picture_.LoadIntoSlot(path_, registry->GetSystemSlot())) {
    const VtgTextureEntry* entry = registry->GetEntry(picture_.GetSlot(0));
    const VtgTexture* texture = entry ? entry->texture.get() : nullptr;
    const int32_t w = texture ? static_cast<int32_t>(VtgTexture__GetLevelWidth(texture, 0)) : 0;
    const int32_t h = texture ? static_cast<int32_t>(VtgTexture__GetLevelHeight(texture, 0)) : 0;
    // Centred across the screen and in its top 240 rows.
    const float x = static_cast<float>((480 - w) / 2 + 1), y = static_cast<float>((240 - h) / 2 + 1);
    // A 256 by 64 picture runs from (113, 89) to (369, 153). Without a texture both sizes are 0
    // and the rectangle is empty.
    corner1_ = {x, y, -1.0f, 0.0f};
    corner2_ = {x + static_cast<float>(w), y + static_cast<float>(h), -1.0f, 0.0f};
    uv1_ = {0.0f, 0.0f, 1.0f, 0.0f};
    uv2_ = {static_cast<float>(w), static_cast<float>(h), 1.0f, 0.0f};
  }
  level_ = 0;
  state_ = kHidden;
}

void CMTelopImp::FadeIn(int32_t frames) {
  state_ = kFadingIn;
  level_ = 0;
  // In the default mode this is a wait before the level moves, in the eased mode a divisor.
  // FadeIn(30) in the default mode waits 15 steps and then fades for 16.
  duration_ = mode_ < 0 ? frames / 2 : frames;
}

void CMTelopImp::FadeOut(int32_t frames) {
  state_ = kFadingOut;
  // A fade-out starts from full level, even when it interrupts a fade-in.
  level_ = 255;
  duration_ = mode_ < 0 ? frames / 2 : frames;
}

bool CMTelopImp::IsFadeDone() {
  if (state_ == kFadingOut) return level_ == 0;
  // A finished fade-in keeps its state and stays at 255, so this remains true until the next fade
  // starts.
  if (state_ == kFadingIn) return level_ == 255;
  return false;
}

// The eased mode moves by a share of the remaining distance; once that share
// rounds to 0 (and for a duration of 0 or less) the fade lands on its end
// level, so an eased caption finishes and a fade-out leaves nothing behind.
bool CMTelopImp::Update() {
  const uint32_t before = state_;
  if (mode_ < 0) {
    if (duration_ > 0) {
      --duration_;
    } else if (state_ == kFadingOut) {
      level_ -= kStep;
    } else if (state_ == kFadingIn) {
      level_ += kStep;
    }
  } else if (state_ == kFadingOut) {
    // With a duration of 10 the level goes 255, 230, 207 and so on; at 9 the share is 0 and the
    // level drops to 0. The fade therefore takes many more than 10 steps.
    const int32_t step = duration_ > 0 ? level_ / duration_ : 0;
    level_ = step > 0 ? level_ - step : 0;
  } else if (state_ == kFadingIn) {
    const int32_t step = duration_ > 0 ? (255 - level_) / duration_ : 0;
    level_ = step > 0 ? level_ + step : 255;
  }
  if (state_ == kFadingOut && level_ <= 0) {
    level_ = 0;
    state_ = kHidden;
  }
  if (level_ > 255) level_ = 255;
  color_.a = static_cast<float>(level_) / 255.0f;
  // The state from before the step is compared, so the end of a fade-out is reported once and not
  // again while hidden.
  return before == kFadingOut && state_ == kHidden;
}

void CMTelopImp::Draw(VtgPacket* packet) {
  if (state_ == kHidden || !packet || picture_.GetCount() == 0) return;
  pictureSlot_ = picture_.GetSlot(0);
  const VtgStateDesc desc = {2.0f, &pictureSlot_, 1, 0, 0, 0};
  VtgStateBlock* block = VtgPacket__GetStateBlock(packet, &desc);
  VtgPacket__SetState(packet, block);
  uint32_t* w = UiPrim__BeginPost(packet);
  if (!w) return;
  w = VtgStateBlock__EmitTexture(w, block, 0);
  *w++ = kGeDepthTestOff;
  w = VtgRenderState__EmitBlendPreset(w, 16);
  *w++ = kGeAlphaTestOff;
  w = VtgPrim__DrawTexturedRect(w, &corner1_, &corner2_, &uv1_, &uv2_, &color_);
  UiPrim__EndPost(packet, w);
}
