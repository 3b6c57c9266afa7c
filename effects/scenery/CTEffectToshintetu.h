// The statue the event scripts steer: its model, shadow and collision, a
// palette that cycles, fades and wipes, and a glowing overlay that fades in,
// pulses and fades out.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CMPictureList;
class CTEffectModel;
struct VtgTextureEntry;

class CTEffectToshintetu final : public DUV_Irizeraduz {
 public:
  explicit CTEffectToshintetu(uint8_t placement);
  ~CTEffectToshintetu() override;
  int32_t Update() override;

  // One palette step of the current mode with step n.
  void CyclePalette(int32_t n);
  void SetNodeMask(uint8_t onlyNode2);
  void SetVisible(uint8_t visible);
  void StartOverlay();
  void StepOverlay();

  // What the event script's commands set.
  void SetModeByte(uint8_t mode) override { paletteMode_ = mode; }
  void SetFlagByte(uint8_t direction) override { direction_ = direction; }
  void SetWord(int32_t speed) override { speed_ = speed; }
  void SetModelsFlag(bool on) override { SetVisible(on ? 1 : 0); }
  void IsolatePart2(bool on) override { SetNodeMask(on ? 1 : 0); }
  void RestorePalette() override;
  void SetSecondMode(uint8_t state) override { overlayState_ = state, overlayTimer_ = 0; }
  bool HasOverlayModel() override { return overlay_ != nullptr; }
  void CreateOverlayModel() override {
    if (!overlay_) StartOverlay();
  }

  CTEffectModel* GetStatue() const { return statue_; }
  CTEffectModel* GetOverlay() const { return overlay_; }
  CTEffectModel* GetShadow() const { return shadow_; }
  uint8_t GetPaletteMode() const { return paletteMode_; }
  uint8_t GetOverlayState() const { return overlayState_; }
  uint8_t GetWipePhase() const { return wipePhase_; }
  // The texture's own palette (256 entries of R, G, B, A), null without one.
  uint8_t* GetLivePalette() const { return live_; }
  const uint8_t* GetSavedPalette() const { return saved_; }
  const VtgVector& GetPosition() const { return position_; }
  uint32_t* GetCollision() const { return collision_; }

 private:
  void Rotate(int32_t n);
  // Toward a floor colour; false when no channel moved.
  bool FadeDown(int32_t n, const uint8_t target[3], const uint8_t skip[4]);
  void Wipe(int32_t n);
  void SetOverlayAlpha(float a);
  void SetOverlayColour(float b);

  CMPictureList* pictures_ = nullptr;
  CTEffectModel* statue_ = nullptr;
  VtgTextureEntry* paletteTexture_ = nullptr;
  int32_t frame_ = 0;
  int32_t wipeCounter_ = 0;
  CTEffectModel* overlay_ = nullptr;
  CTEffectModel* shadow_ = nullptr;
  int32_t speed_ = 1;
  int32_t overlayTimer_ = 0;
  uint8_t paletteMode_ = 0;
  uint8_t overlayState_ = 0;
  uint8_t direction_ = 0;
  uint8_t wipePhase_ = 0;
  uint8_t* live_ = nullptr;
  uint8_t* saved_ = nullptr;
  // The collision record follows it by address.
  alignas(16) VtgMatrix collisionMatrix_{};
  VtgVector position_{0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t* collision_ = nullptr;
};
