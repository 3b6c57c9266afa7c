// Picture parts: the rectangles of the screen pictures that most of the
// interface is cut from, and the widgets that draw one part, a flat
// rectangle or a part turning about its centre.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/CMSystemConfig.h"
#include "graphics/UiPartTables.h"
#include "ui/CMWindow.h"


class CMWindowPartRep : public CMWindowRep {
 public:
  void Draw(VtgPacket* packet) override;
  // The record's picture, texture rectangle and size; slot -1 draws flat.
  void SetPart(const CMUiPartRecord* record);
  void SetNoPicture() { slot_ = -1, flags_ |= kChanged; }
  // Draws with a state already set up by the caller (icons, cursors).
  void DrawAt(VtgPacket* packet, const VtgVector& offset);

 private:
  int32_t slot_ = 0;
  VtgVector corner1_ = {};
  VtgVector corner2_ = {};
  VtgVector uv1_ = {0.0f, 0.0f, 1.0f, 0.0f};
  VtgVector uv2_ = {1.0f, 1.0f, 1.0f, 0.0f};
  VtgColor drawColor_ = {};
};

class CMWindowPart : public CMWindow {
 public:
  CMWindowPart();
  // index < 0: a flat rectangle of the window's size; an unknown table or an
  // index past the table leaves the part as it is.
  void SetPart(int32_t table, int32_t index);
};

class CMWindowRectRep : public CMWindowRep {
 public:
  void Draw(VtgPacket* packet) override;
};

// A flat rectangle; with size 0 an invisible node that groups children.
class CMWindowRect : public CMWindow {
 public:
  CMWindowRect();
};

class CMWindowSpinPartRep : public CMWindowRep {
 public:
  void Draw(VtgPacket* packet) override;
  void SetAngle(float angle) override { angle_ = angle, flags_ |= kChanged; }
  void SetTexRect(float left, float top, float right, float bottom);
  void SetPictureSlot(int32_t slot) { slot_ = slot; }
  float GetAngle() const { return angle_; }
  // The four screen corners of the last draw: top left, top right, bottom left, bottom right.
  const VtgVector* GetCorners() const { return corners_; }

 private:
  int32_t slot_ = 0;
  float angle_ = 0.0f;
  VtgVector corners_[4] = {};
  VtgVector uv_[4] = {};
};

class CMWindowSpinPart : public CMWindow {
 public:
  CMWindowSpinPart();
  void SetPart(int32_t table, int32_t index);
  void SetTexRect(float left, float top, float right, float bottom);
  void SetPictureSlot(int32_t slot);

 private:
  CMWindowSpinPartRep* Spin() const { return static_cast<CMWindowSpinPartRep*>(rep_); }
};
