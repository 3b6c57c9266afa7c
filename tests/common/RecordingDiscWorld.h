// The field's disc side for the menu model's tests, each call passed on to
// the field's own and the screen matrix and the freeing of dead records noted.
#pragma once

#include <cstdint>

#include "actors/CTDiscWorld.h"
#include "core/CMCallLog.h"
#include "field/CTDiscWorldImp.h"

// The field as the discs see it: the hit registry, the host's overlay list
// and the field's disc side, with the screen matrix and the freeing of dead
// records noted on the way through.
class RecordingDiscWorld final : public actors::CTDiscWorld {
 public:
  actors::CTDiscWorld& field = *field::GetFieldDiscWorld();
  void* ThrowMoonDisc(actors::CTValObj& owner, const actors::CTDiscThrow& t) override {
    return field.ThrowMoonDisc(owner, t);
  }
  void* NewObjectList() override { return field.NewObjectList(); }
  void DeleteObjectList(void* list) override { field.DeleteObjectList(list); }
  void AdoptDisc(void* list, void* disc) override { field.AdoptDisc(list, disc); }
  void StepObjects(void* list, VtgPacket* packet) override {
    if (log) log->Add("StepObjects");
    field.StepObjects(list, packet);
  }
  int32_t CountObjects(void* list) override { return field.CountObjects(list); }
  void SetScreenMatrix(const VtgMatrix& m) override {
    screen = m;
    if (log) log->Add("SetScreenMatrix");
  }
  const CMPictureList* PictureChain() override { return field.PictureChain(); }
  void FreeDeadRecords() override {
    ++freed;
    field.FreeDeadRecords();
  }
  VtgMatrix screen{};
  int32_t freed = 0;
  CMCallLog* log = nullptr;
};
