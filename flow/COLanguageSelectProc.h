// The language select (process 33): the text language among the five
// European ones, then the voice language; both are kept for the whole run and
// the game flow starts again at entry 0 in the new language.
#pragma once

#include <cstdint>

#include "flow/CMProc.h"
#include "ui/CMTextureHolder.h"
#include "vtg/VtgMath.h"

struct VtgStateBlock;
struct VtgPacket;

// The language chosen last here (0 British English .. 4 Spanish), which the
// movie player takes for its subtitles.
extern int32_t LanguageSelectIndex;
// The voice language: 0 English, 1 Japanese; the sound manager takes it for
// languages 4..8.
extern int32_t VoiceLanguageFlag;

class COLanguageSelectProc : public CMProc {
 public:
  static CMProc* Factory();
};

// The screen: one picture pack drawn with screen-space primitives.
class COLanguageSelect {
 public:
  static constexpr int32_t kLanguages = 5;
  static constexpr int32_t kVoices = 2;  // English, Japanese
  // The waving flag's grid: 13 edges (columns -1..11) by 9 edge rows.
  struct FlagVertex {
    VtgVector position;
    VtgVector uv;
    float grey;
  };
  static constexpr int32_t kFlagColumns = 12;
  static constexpr int32_t kFlagRows = 8;

  COLanguageSelect();
  ~COLanguageSelect();
  COLanguageSelect(const COLanguageSelect&) = delete;
  COLanguageSelect& operator=(const COLanguageSelect&) = delete;

  uint32_t Update();
  void Draw(VtgContext* context);

  int32_t GetState() const { return state_; }
  int32_t GetLanguageCursor() const { return languageCursor_; }
  int32_t GetVoiceCursor() const { return voiceCursor_; }
  float GetAlpha() const { return alpha_; }
  // Advances the wave one call and fills grid[(c + 1) + 13 * e] for the edge
  // of column c (-1..11) at edge row e (0..8) of a flag at (x, y), w x h.
  void WaveFlag(float x, float y, float w, float h, FlagVertex grid[13 * 9]);

 private:
  void Sprite(uint32_t*& wp, VtgStateBlock* block, float x, float y, float w, float h, float u, float v,
              uint32_t picture, int32_t colour);
  void WavingFlag(uint32_t*& wp, VtgStateBlock* block, float x, float y, float w, float h, uint32_t picture);
  bool StepChoice(uint16_t pressed, int32_t& cursor, int32_t choices, int32_t& chosen, int32_t next);
  void StepLanguage(uint16_t pressed);
  void StepVoice(uint16_t pressed);
  float PulseAlpha() const;

  CMTextureHolder pictures_;
  VtgVector corner1_ = {}, corner2_ = {}, uv1_ = {}, uv2_ = {};
  VtgColor colour_ = {};
  int32_t languageCursor_ = 0;
  int32_t voiceCursor_ = 0;
  int32_t state_ = 0;
  int32_t countdown_ = 0;
  float alpha_ = 0.0f;
  int32_t blink_ = 0;
  float wave_[3] = {};
  float phase_ = 0.0f;
  uint32_t slots_[9] = {};
};
