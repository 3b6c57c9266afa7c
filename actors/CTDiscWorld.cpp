#include "actors/CTDiscWorld.h"

namespace actors {

namespace {
// No field: no disc is made, no list is kept and the rest does nothing.
class UnboundDiscWorld final : public CTDiscWorld {
 public:
  void* ThrowMoonDisc(CTValObj&, const CTDiscThrow&) override { return nullptr; }
  void* NewObjectList() override { return nullptr; }
  void DeleteObjectList(void*) override {}
  void AdoptDisc(void*, void*) override {}
  void StepObjects(void*, VtgPacket*) override {}
  int32_t CountObjects(void*) override { return 0; }
  void SetScreenMatrix(const VtgMatrix&) override {}
  const CMPictureList* PictureChain() override { return nullptr; }
  void FreeDeadRecords() override {}
};
UnboundDiscWorld g_unbound;
CTDiscWorld* g_world = &g_unbound;
}  // namespace

CTDiscWorld& GetDiscWorld() { return *g_world; }
void SetDiscWorld(CTDiscWorld* w) { g_world = w ? w : &g_unbound; }

}  // namespace actors
