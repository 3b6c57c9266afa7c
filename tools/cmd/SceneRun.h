// What the tool's scene runners share (vosktool effect run, vosktool particle
// run): the seeded random state, the drawing context, white pictures, the
// usual camera and a frame drawn through the engine and saved as a PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "iface/CMSoundMng.h"
#include "vtg/VtgCamera.h"

struct VtgContext;
struct VtgTexture;

namespace scenerun {

inline const VtgCameraDesc kUsualCamera{5.0f,   65536.0f, -2.256f, 2.256f, -1.36f, 1.36f, 65535.0f,
                                        1.0f,   0.0f,     479.0f,  0.0f,   271.0f, 1808.0f, 1912.0f};

// A run hears nothing: no banks, voices, volumes, listener or fades; a
// sound effect gets a fresh handle and is never playing.
class QuietSound : public CMSoundMng {
 public:
  int32_t PlaySe3D(int32_t, int32_t, float, float, float) override { return ++handles_; }
  int32_t PlaySe(int32_t) override { return ++handles_; }
  bool IsSePlaying(int32_t) override { return false; }
  void StopSe(int32_t) override {}
  void Update() override {}
  void UpdateMusicFade() override {}
  void StopEventVoice() override {}
  void Suspend(int) override {}
  void LoadSeGroup(int32_t) override {}
  void UnloadSeGroup(int32_t) override {}
  bool IsVoiceFrameMarked() override { return false; }
  int32_t GetLipSyncValue() override { return 0; }
  int32_t PreloadEventVoice(int32_t) override { return -1; }
  bool GetEventStreamStatusBit5() override { return false; }
  void PlayEventVoice(int32_t) override {}
  int32_t GetEventLineSpeaker(int32_t) override { return 0; }
  int32_t GetVoiceCurve0() override { return 0; }
  int32_t GetVoiceCurve2() override { return 0; }
  int32_t LoadEventBank(int32_t) override { return 0; }
  void UnloadEventBank() override {}
  void SetSeVolumeSetting(float) override {}
  void SetMusicVolumeSetting(float) override {}
  void SetEventVoiceVolumeSetting(float) override {}
  void SetMusicVolume(float) override {}
  void StopAllSe() override {}
  void SetDistanceRange(int32_t, float, float) override {}
  void SetSe3DPosition(int32_t, int32_t, float, float, float) override {}
  void SetSeVolume(int32_t, float) override {}
  void SetListener(float, float, float, float) override {}
  void StartMusicFade(int32_t, float) override {}

 protected:
  int32_t handles_ = 0;
};

// A whole number in C notation.
bool ToLong(const std::string& s, long* out);
// "F1,F2,...": frames, none negative, at least one.
bool ParseFrameList(const std::string& text, std::vector<long>* out);

// The options every run takes: --frames N (0..1000000), --seed S and
// --png-at F1,F2,... DIR.
struct RunOptions {
  long frames = 60;
  long seed = -1;
  std::vector<long> pngAt;
  std::string pngDir;

  // Takes the option at args[*i] and moves *i past its values; false when
  // args[*i] is none of them or its values do not read.
  bool Read(const std::vector<std::string>& args, size_t* i);
  // DIR/frame-F.png once for each time --png-at lists the frame.
  std::vector<std::string> PicturesAt(long frame) const;
};

// The random state as a seed gives it; a negative seed leaves it as it is.
void SeedRandom(long seed);

// The drawing context in guest memory and the texture registry over it.
VtgContext* StartContext(const char* label);

// Uploads white texels of 2^lw x 2^lh to the texture, so draws find an image
// to sample; false (the texture left as it was) when there is no room.
bool UploadWhite(VtgTexture* tex, uint32_t lw, uint32_t lh, const char* label);

// A white picture of w x h (its texels rounded up to powers of two)
// registered under the name, which must stay in guest memory as the entry's
// owner; false, nothing registered, when the registry has no free slot.
bool RegisterWhite(const char* name, uint16_t w, uint16_t h, const char* textureLabel, const char* texelLabel);

// Runs the context's finished frame through the engine over a dark grey
// background and saves it as a PNG at path, whole or not at all.
bool SaveFrame(VtgContext* ctx, const std::string& path, const char* label, std::string* err);

}  // namespace scenerun
