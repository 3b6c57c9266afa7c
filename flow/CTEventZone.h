// Trigger zones: the centre is the position, the radius its w. A plain zone
// never hits; the event commands replace it by a sphere or a capsule.
#pragma once

#include <cstdint>

#include "flow/CTEventObject.h"

struct VtgPacket;

class CTEventZone : public CTEventObject {
 public:
  // probe: a sphere (w = radius).
  virtual bool TouchTest(const VtgVector& probe);
  // The line through a and b.
  virtual bool LineTest(const VtgVector& a, const VtgVector& b);
  virtual bool FacingTest(const VtgVector& probe, float yaw);
  virtual void DrawDebug(VtgPacket* packet);

  void SetRadius(float r) { position_.w = r; }
  // Tested only when the confirm button was pressed.
  bool GetNeedsConfirm() const { return needsConfirm_ != 0; }
  void SetNeedsConfirm(bool on) { needsConfirm_ = on; }

 protected:
  uint8_t needsConfirm_ = 0;
};

class CTEventZoneSphere : public CTEventZone {
 public:
  bool TouchTest(const VtgVector& probe) override;
  bool LineTest(const VtgVector& a, const VtgVector& b) override;
  // The probe overlaps and lies within a quarter turn either side of yaw;
  // the angle difference is taken as it comes, not brought into -pi..pi.
  bool FacingTest(const VtgVector& probe, float yaw) override;
  void DrawDebug(VtgPacket* packet) override;
};

// Runs from the centre to centre + axis.
class CTEventZoneCapsule : public CTEventZone {
 public:
  bool TouchTest(const VtgVector& probe) override;
  bool LineTest(const VtgVector& a, const VtgVector& b) override;
  bool FacingTest(const VtgVector& probe, float yaw) override;  // the touch test
  void DrawDebug(VtgPacket* packet) override;

  void SetEnd(const VtgVector& p);
  const VtgVector& GetAxis() const { return axis_; }

 private:
  VtgVector axis_{0.0f, 0.0f, 0.0f, 0.0f};
};
