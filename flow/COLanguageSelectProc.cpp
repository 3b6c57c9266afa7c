// The language select screen and its process.
#include "flow/COLanguageSelectProc.h"

#include <cmath>

#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "flow/CMProcMng.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMSoundMng.h"
#include "platform/GuestMemory.h"
#include "ui/CMTextResource.h"
#include "ui/UiPrim.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

// Outlives the screen: the constructor starts the language cursor from it, and a confirmed choice
// writes it back, so a screen opened later begins on the last confirmed language. Draw also reads
// it to pick the flag that waves.
int32_t LanguageSelectIndex = 0;
int32_t VoiceLanguageFlag = 0;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int32_t kSeCursor = 367, kSeConfirm = 369, kSeCancel = 370;
constexpr uint16_t kLeft = 0x0001, kRight = 0x0004, kCancel = 0x0020, kConfirm = 0x0040;
constexpr float kFlagY = 66.0f;
constexpr float kVoiceLabelX[2] = {32.0f, 132.0f};
constexpr float kVoiceLabelY = 214.0f;

float FlagX(int32_t i) { return 14.0f + 92.0f * static_cast<float>(i); }

// Maps a state-dependent index to white or half grey, so Draw can pass state_ plus an offset
// instead of testing states. The language heading passes state_ + 1, white in states 0 and 1; the
// voice heading passes state_ + 4, white in states 3 and 4. Index 0 is plain white, and 9 greys a
// flag.
VtgColor ColourOf(int32_t index) {
  const bool white = index == 0 || index == 1 || index == 2 || index == 7 || index == 8;
  return white ? VtgColor{1.0f, 1.0f, 1.0f, 1.0f} : VtgColor{0.5f, 0.5f, 0.5f, 1.0f};
}

class COLanguageSelectProcImp final : public COLanguageSelectProc {
 public:
  COLanguageSelectProcImp() : screen_(new COLanguageSelect) {}
  ~COLanguageSelectProcImp() override { delete screen_; }
  // Passes on the screen's result: 0 while it runs, 1 in the update that applies the choice.
  uint32_t Exec() override { return screen_ ? screen_->Update() : 0; }
  // The screen draws into the game's context, whatever it is handed.
  void Draw(VtgContext*) override {
    if (screen_) screen_->Draw(GetVtgContext());
  }
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}

 private:
  COLanguageSelect* screen_;
};

}  // namespace

CMProc* COLanguageSelectProc::Factory() { return new COLanguageSelectProcImp; }

// Both cursors start from the stored choices. The sound manager is made before its effect group is
// requested, and the picture pack is loaded before the texture table is published.
COLanguageSelect::COLanguageSelect() : languageCursor_(LanguageSelectIndex), voiceCursor_(VoiceLanguageFlag) {
  CreateSoundMng();
  if (CMSoundMng* sound = GetSoundMng()) sound->LoadSeGroup(kSeCursor);
  pictures_.Load("dvdtest/LanguageSelect.tex");
  if (CMTextureMng* registry = CMTextureMng::Get()) registry->PublishTable();
}

COLanguageSelect::~COLanguageSelect() {
  pictures_.Release();
  DestroySoundMng();
}

// Swings between 1.0 at phase 0 and about 0.4 at phase 60. Update adds 3 to the phase per call, so
// one full pulse takes 40 updates.
float COLanguageSelect::PulseAlpha() const {
  return static_cast<float>((std::cos(static_cast<double>(phase_) * 3.14 / 60.0) + 1.0) * 0.6 * 0.5 + 0.4);
}

// The language and the voice are chosen alike: left and right wrap round the
// choices, and a confirmed choice is stored and counted down to `next`.
bool COLanguageSelect::StepChoice(uint16_t pressed, int32_t& cursor, int32_t choices, int32_t& chosen, int32_t next) {
  alpha_ = PulseAlpha();
  blink_ = 0;
  if (pressed & (kLeft | kRight)) {
    cursor += (pressed & kLeft) ? -1 : 1;
    if (cursor < 0) cursor = choices - 1;
    if (cursor >= choices) cursor = 0;
    PlaySoundEffect(kSeCursor);
    // Restarts the pulse near full brightness so the newly chosen entry shows clearly.
    phase_ = 0.0f;
  }
  if (!(pressed & kConfirm)) return false;
  chosen = cursor;
  countdown_ = 30;
  state_ = next;
  PlaySoundEffect(kSeConfirm);
  return true;
}

void COLanguageSelect::StepLanguage(uint16_t pressed) {
  StepChoice(pressed, languageCursor_, kLanguages, LanguageSelectIndex, 1);
}

// Confirm leads to state 4, which applies everything on the next update. Cancel is tested
// afterwards and so wins if both are pressed: it still stores the voice under the cursor, then
// returns to the language choice.
void COLanguageSelect::StepVoice(uint16_t pressed) {
  if (StepChoice(pressed, voiceCursor_, kVoices, VoiceLanguageFlag, 4)) alpha_ = 1.0f;
  if (pressed & kCancel) {
    VoiceLanguageFlag = voiceCursor_;
    state_ = 0;
    PlaySoundEffect(kSeCancel);
    phase_ = 0.0f;
  }
}

// Runs one frame of the state machine: 0 chooses the language, 1 and 2 blink the confirmed one, 3
// chooses the voice and 4 applies both. Without a pad the pressed word is 0, so the animation goes
// on but nothing can be chosen.
uint32_t COLanguageSelect::Update() {
  CMPadState* pad = GetPadState(0);
  const uint16_t pressed = pad ? pad->buttons.pressed : 0;
  phase_ += 3.0f;
  // Subtracting the period rather than resetting keeps the pulse even: 120 is kept, and 123
  // becomes 3.
  if (phase_ > 120.0f) phase_ -= 120.0f;
  switch (state_) {
    // A confirmed language sets the countdown to 30, so thirty updates bring it to 0, the next one
    // enters state 2, and the one after that enters state 3.
    case 1:
    case 2:
      ++blink_;
      // Bit 2 of the counter flips every four updates, which gives the blink.
      alpha_ = (blink_ & 4) ? 1.0f : 0.4f;
      if (pressed & kCancel) {
        --state_;
        countdown_ = 0;
        alpha_ = 0.0f;
        PlaySoundEffect(kSeCancel);
      } else if (countdown_ > 0) {
        --countdown_;
      } else {
        ++state_;
        alpha_ = 0.0f;
      }
      break;
    case 3: StepVoice(pressed); break;
    // The new language is set before the text resource is destroyed and made again. The cursor's
    // 0..4 becomes language 4..8, so cursor 2 selects language 6.
    case 4:
      if (CMProcMng* mng = GetProcMng()) mng->SetPendingProcess(25);
      GetSystemConfig()->SetLanguage(languageCursor_ + 4);
      CMTextResource::Destroy();
      CMTextResource::Create();
      return 1;
    default:
      state_ = 0;
      StepLanguage(pressed);
      break;
  }
  if (alpha_ > 1.0f) alpha_ = 1.0f;
  return 0;
}

// The texture rectangle has the same width and height as the screen rectangle, so u and v only
// choose which part of the picture is shown. wp is advanced past the emitted commands and must be
// carried into the next call.
void COLanguageSelect::Sprite(uint32_t*& wp, VtgStateBlock* block, float x, float y, float w, float h, float u,
                              float v, uint32_t picture, int32_t colour) {
  // Every sprite lands one pixel right of and below its position.
  corner1_ = {x + 1.0f, y + 1.0f, -1.0f, 0.0f};
  corner2_ = {x + 1.0f + w, y + 1.0f + h, -1.0f, 0.0f};
  uv1_ = {u, v, 1.0f, 0.0f};
  uv2_ = {u + w, v + h, 1.0f, 0.0f};
  colour_ = ColourOf(colour);
  wp = VtgStateBlock__EmitTexture(wp, block, picture);
  wp = VtgPrim__DrawTexturedRect(wp, &corner1_, &corner2_, &uv1_, &uv2_, &colour_);
}

void COLanguageSelect::WaveFlag(float x, float y, float w, float h, FlagVertex grid[13 * 9]) {
  static constexpr float kStep[3] = {-0.4f, -1.2f, -0.36f};
  // Each period equals that of the sine reading the counter (pi/18 gives 36, pi/8 gives 16, pi/7.5
  // gives 15), so wrapping causes no jump in the wave. Change a divisor and its period together.
  static constexpr float kPeriod[3] = {36.0f, 16.0f, 15.0f};
  for (int k = 0; k < 3; ++k) {
    wave_[k] += kStep[k];
    if (wave_[k] < 0.0f) wave_[k] += kPeriod[k];
    // Adding the period to a tiny negative value can round to the period itself; this brings it
    // back to 0.
    if (wave_[k] >= kPeriod[k]) wave_[k] -= kPeriod[k];
  }
  for (int32_t e = 0; e <= kFlagRows; ++e) {
    const float fe = static_cast<float>(e);
    const float a = 2.0f * std::sin((-wave_[0] - fe) * kPi / 18.0f);
    for (int32_t c = -1; c < kFlagColumns; ++c) {
      const float fc = static_cast<float>(c);
      // The swing is scaled by the column, so the edge at column 0 stays still and the free end
      // moves most: at column 11 dx reaches about 1.83 pixels and dy about 1.38.
      const float dx = std::sin((a + wave_[1] + 2.0f * fc + fe) * kPi / 8.0f) * fc / 6.0f;
      const float dy = std::sin((wave_[2] + fc + fe) * kPi / 7.5f) * fc / 8.0f;
      const float gx = w * (fc + 1.0f) / 12.0f, gy = h * fe / 8.0f;
      FlagVertex& out = grid[(c + 1) + 13 * e];
      out.position = {x + gx + dx, y + gy + dx + dy, -1.0f, 0.0f};
      const double dw = w, dh = h;
      // Shrinks and offsets the texture coordinates to stay inside the picture while the edges
      // move: for a width of 84, u runs from 4.125 to 81.125.
      out.uv = {static_cast<float>((gx + 4.5) * (dw - 7.0) / dw), static_cast<float>((gy + 4.5) * (dh - 7.0) / dh),
                1.0f, 0.0f};
      // Shades the cloth by its displacement: none gives 1.0, while dx = 1 and dy = 1 give 0.4.
      out.grey = 1.0f - (2.0f * dx + dy) / 5.0f;
    }
  }
}

// Advances the wave as it draws, so its speed follows the number of calls; Draw makes one call per
// frame, for the stored language.
void COLanguageSelect::WavingFlag(uint32_t*& wp, VtgStateBlock* block, float x, float y, float w, float h,
                                  uint32_t picture) {
  FlagVertex grid[13 * 9];
  WaveFlag(x, y, w, h, grid);
  wp = VtgStateBlock__EmitTexture(wp, block, picture);
  auto at = [&](int32_t c, int32_t e) -> const FlagVertex& { return grid[(c + 1) + 13 * e]; };
  for (int32_t r = 0; r < kFlagRows; ++r)
    for (int32_t c = 0; c < kFlagColumns; ++c) {
      const FlagVertex* tl = &at(c - 1, r);
      const FlagVertex* tr = &at(c, r);
      const FlagVertex* bl = &at(c - 1, r + 1);
      const FlagVertex* br = &at(c, r + 1);
      // Splits each cell along the diagonal from top right to bottom left, with both triangles
      // wound the same way.
      const FlagVertex* tris[2][3] = {{tl, tr, bl}, {tr, br, bl}};
      for (auto& tri : tris) {
        VtgVector p[3], uv[3];
        VtgColor col[3];
        for (int k = 0; k < 3; ++k) {
          p[k] = tri[k]->position;
          uv[k] = tri[k]->uv;
          col[k] = {tri[k]->grey, tri[k]->grey, tri[k]->grey, 1.0f};
        }
        wp = VtgPrim__DrawGouraudTexturedTriangle(wp, p, uv, col);
      }
    }
}

void COLanguageSelect::Draw(VtgContext* context) {
  VtgPacket* packet = context ? VtgPacket__Create(context, 0.0f) : nullptr;
  if (!packet) return;
  // The picture numbers given to Sprite index this table; 4 to 8 are the flags in language order.
  for (uint32_t i = 0; i < 9; ++i) slots_[i] = pictures_.GetSlot(i);
  const VtgStateDesc desc = {0.0f, slots_, 9, 0, 0, 0};
  VtgStateBlock* block = VtgPacket__GetStateBlock(packet, &desc);
  VtgPacket__SetState(packet, block);
  uint32_t* w = UiPrim__BeginPost(packet);
  if (!w) return;
  *w++ = 0x23000000;  // depth test off
  w = VtgRenderState__EmitBlendPreset(w, 16);

  // With the depth test off, later primitives cover earlier ones, so the full-screen background
  // must come first and the highlight before the labels and flags.
  Sprite(w, block, 0, 0, 480, 272, 0, 0, 0, 0);
  Sprite(w, block, 356, 256, 128, 16, 0, 16.0f * languageCursor_, 1, 0);
  const VtgColor highlight = {0.4f, 0.6f, 1.0f, alpha_};
  VtgVector a, b;
  // The highlight frames the flag under the cursor in states 0 and 1, and the voice label from
  // state 2 on.
  if (state_ <= 1) {
    const float fx = FlagX(languageCursor_);
    a = {fx - 7.0f, kFlagY - 7.0f, -1.0f, 0.0f};
    b = {fx + 93.0f, kFlagY + 73.0f, -1.0f, 0.0f};
  } else {
    const float lx = kVoiceLabelX[voiceCursor_];
    a = {lx - 7.0f, kVoiceLabelY - 7.0f, -1.0f, 0.0f};
    b = {lx + 93.0f, kVoiceLabelY + 25.0f, -1.0f, 0.0f};
  }
  w = VtgPrim__DrawRect(w, &a, &b, &highlight);
  for (int32_t i = 0; i < kLanguages; ++i) {
    float u = 160.0f;
    // The label picture has three columns: 0 for the entry being chosen, 80 once it is confirmed,
    // 160 for the others. Each language has a 16-pixel row.
    if (i == languageCursor_) u = state_ == 0 ? 0.0f : 80.0f;
    Sprite(w, block, FlagX(i) + 2.0f, 114, 80, 16, u, 16.0f * i, 2, 0);
  }
  for (int32_t k = 0; k < 2; ++k) {
    float u = 160.0f;
    if (k == voiceCursor_) u = state_ == 4 ? 80.0f : 0.0f;
    Sprite(w, block, kVoiceLabelX[k], kVoiceLabelY, 80, 16, u, k == 0 ? 0.0f : 80.0f, 2, 0);
  }
  Sprite(w, block, 16, 20, 256, 32, 0, 32.0f * languageCursor_, 3, state_ + 1);
  Sprite(w, block, 16, 152, 256, 32, 256, 32.0f * languageCursor_, 3, state_ + 4);
  for (int32_t i = 0; i < kLanguages; ++i) {
    // Tests the stored language, not the cursor, so the waving flag changes only on confirm. Of
    // the still flags, the one under the cursor is white and the rest are grey.
    if (i == LanguageSelectIndex)
      WavingFlag(w, block, FlagX(i), kFlagY, 84, 48, static_cast<uint32_t>(4 + i));
    else
      Sprite(w, block, FlagX(i), kFlagY, 84, 48, 0, 0, static_cast<uint32_t>(4 + i), i == languageCursor_ ? 0 : 9);
  }
  UiPrim__EndPost(packet, w);
}
