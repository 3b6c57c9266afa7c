// The navigation map: a 100 x 100 square at the right of the screen showing a
// 77 x 77 window of the map picture "navimap" around the player, with the
// marker "nmap_p" in its middle turned to the player's heading. A calibration
// ties a rectangle of the picture to a rectangle of the world (x, z); until one
// is set, or without the picture, nothing is drawn.
#pragma once

#include <cstdint>

#include "ui/CMWindow.h"
#include "ui/CMWindowRep.h"

class CMWindowNaviMapRep : public CMWindowRep {
 public:
  CMWindowNaviMapRep();

  void Update() override {}
  // Ignores the draw state and the window's position and colour.
  void Draw(VtgPacket* packet) override;

  void SetPlayer(const VtgVector& position, float heading);
  void SetMapRect(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
  // A rectangle without extent on x or on z is ignored: the map stays as it was.
  void SetWorldRect(float ax, float az, float bx, float bz);
  void SetMapOffset(int16_t u, int16_t v) { offset_[0] = u, offset_[1] = v; }
  void SetMapTurn(float angle) { mapTurn_ = angle; }
  void SetMarkerTurn(float angle) { markerTurn_ = angle; }

  // Read by tests.
  bool HasMap() const { return hasMap_; }
  bool IsReady() const { return ready_; }
  const VtgVector* GetMapUv() const { return mapUv_; }  // top left, top right, bottom left, bottom right
  const VtgVector* GetMarkerCorners() const { return markerCorners_; }
  float GetMarkerAngle() const { return markerAngle_; }
  const int16_t* GetMapOffset() const { return offset_; }

 private:
  uint8_t hasMap_ = 0;
  uint8_t ready_ = 0;
  uint32_t slots_[2] = {};  // the map and the marker; the state block reads them
  int16_t mapRect_[4] = {16, 40, 327, 70};
  int16_t offset_[2] = {};
  float worldRect_[4] = {-1735.96f, 428.5f, 355.23f, 192.61f};  // corner A (x, z), corner B (x, z)
  VtgVector mapCorners_[4] = {};
  VtgVector mapUv_[4] = {};
  VtgColor mapColor_ = {1.0f, 1.0f, 1.0f, 0.5f};
  VtgVector markerCorners_[4] = {};
  VtgVector markerUv_[4] = {};
  VtgColor markerColor_ = {1.0f, 1.0f, 1.0f, 1.0f};
  VtgVector player_ = {};
  float mapTurn_ = 0.0f;
  float markerTurn_ = 0.0f;
  float markerAngle_ = 0.0f;
};

class CMWindowNaviMap : public CMWindow {
 public:
  CMWindowNaviMap();
  void SetPlayer(const VtgVector& position, float heading) {
    if (rep_) Rep()->SetPlayer(position, heading);
  }
  void SetMapRect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    if (rep_) Rep()->SetMapRect(x0, y0, x1, y1);
  }
  void SetWorldRect(float ax, float az, float bx, float bz) {
    if (rep_) Rep()->SetWorldRect(ax, az, bx, bz);
  }
  void SetMapOffset(int16_t u, int16_t v) {
    if (rep_) Rep()->SetMapOffset(u, v);
  }
  void SetMapTurn(float angle) {
    if (rep_) Rep()->SetMapTurn(angle);
  }
  void SetMarkerTurn(float angle) {
    if (rep_) Rep()->SetMarkerTurn(angle);
  }
  CMWindowNaviMapRep* Rep() const { return static_cast<CMWindowNaviMapRep*>(rep_); }

  // What event scripts set: two angles of the map view, the marker (shown by
  // either setter) and two further values; the drawing does not read them.
  void SetAngleA(float radians) { angles_[0] = radians; }
  void SetAngleB(float radians) { angles_[1] = radians; }
  void SetMarker(int16_t a, int16_t b, int16_t c, int16_t d) {
    marker_[0] = a, marker_[1] = b, marker_[2] = c, marker_[3] = d;
    markerShown_ = 1;
  }
  void SetValues(int16_t a, int16_t b) { values_[0] = a, values_[1] = b; }
  void SetFloatMarker(float a, float b, float c, float d) {
    floatMarker_[0] = a, floatMarker_[1] = b, floatMarker_[2] = c, floatMarker_[3] = d;
    markerShown_ = 1;
  }
  const float* GetAngles() const { return angles_; }
  const int16_t* GetMarker() const { return marker_; }
  const int16_t* GetValues() const { return values_; }
  const float* GetFloatMarker() const { return floatMarker_; }
  bool IsMarkerShown() const { return markerShown_ != 0; }

 private:
  float angles_[2] = {};
  int16_t marker_[4] = {};
  int16_t values_[2] = {};
  float floatMarker_[4] = {};
  uint8_t markerShown_ = 0;
};
