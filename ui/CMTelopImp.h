// The caption implementation (included inside ui/ and by tests).
#pragma once

#include <cstdint>

#include "ui/CMTelop.h"
#include "ui/CMTextureHolder.h"
#include "vtg/VtgMath.h"

class CMTelopImp final : public CMTelop {
 public:
  static constexpr int32_t kCaptionCount = 37;

  CMTelopImp() = default;
  ~CMTelopImp() override;

  void Load(int32_t id) override;
  void FadeIn(int32_t frames) override;
  void FadeOut(int32_t frames) override;
  void SetMode(int32_t mode) override { mode_ = mode; }
  bool IsFadeDone() override;
  uint32_t GetState() override { return state_; }
  bool Update() override;
  void Draw(VtgPacket* packet) override;

  // "Telop/" + the language's folder + the caption's name + ".gim"; false
  // for an id outside the table.
  static bool BuildPath(int32_t id, int language, char* out, uint32_t size);

  // Read by tests.
  int32_t GetLevel() const { return level_; }
  const char* GetPath() const { return path_; }
  const VtgVector& GetCorner1() const { return corner1_; }
  const VtgVector& GetCorner2() const { return corner2_; }
  bool HasPicture() const { return picture_.GetCount() > 0; }

 private:
  uint32_t state_ = kHidden;
  int32_t duration_ = 0;
  int32_t level_ = 0;
  int32_t mode_ = -1;
  // Read by the frame's state block until the frame is built: a member, so
  // it lives on the game heap with the caption.
  uint32_t pictureSlot_ = 0;
  VtgVector corner1_ = {1.0f, 1.0f, -1.0f, 0.0f};
  VtgVector corner2_ = {513.0f, 65.0f, -1.0f, 0.0f};
  VtgVector uv1_ = {0.0f, 0.0f, 1.0f, 0.0f};
  VtgVector uv2_ = {512.0f, 64.0f, 1.0f, 0.0f};
  VtgColor color_ = {1.0f, 1.0f, 1.0f, 0.0f};
  CMTextureHolder picture_;
  char path_[48] = {};
};
