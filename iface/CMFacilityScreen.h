// A town facility's screen as the event script draws it. The facilities
// subsystem implements it; event commands open and own them.
#pragma once

struct VtgPacket;

class CMFacilityScreen {
 public:
  virtual ~CMFacilityScreen() = default;
  virtual void Draw(VtgPacket* packet) = 0;
};
