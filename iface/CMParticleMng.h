// The particle manager as the field makes, steps and ends it. The particle
// subsystem implements it and binds its factory; while nothing is bound the
// field runs without particles.
#pragma once

#include <cstdint>

struct VtgVector;
class CMPictureList;

class CMParticleMng {
 public:
  virtual ~CMParticleMng() = default;
  // The manager over the texture-name list (names, count), the pictures and
  // the camera's direction and eye (read by address each frame), with a
  // pool of capacity particles; null while no factory is bound. Create
  // publishes it for Get, Destroy deletes it.
  static CMParticleMng* Create(const void* names, int32_t count, CMPictureList* pictures,
                               const VtgVector* viewDirection, const VtgVector* eye, int32_t capacity);
  static void Destroy();
  static CMParticleMng* Get();  // null while none exists
  // The field that made it: its particles end with that field.
  virtual void SetOwnerTag(const void* owner) = 0;
  virtual void Update() = 0;
};

using CMParticleMngCreate = CMParticleMng* (*)(const void* names, int32_t count, CMPictureList* pictures,
                                               const VtgVector* viewDirection, const VtgVector* eye, int32_t capacity);
using CMParticleMngDestroy = void (*)(CMParticleMng* mng);
void BindParticleMng(CMParticleMngCreate create, CMParticleMngDestroy destroy);
