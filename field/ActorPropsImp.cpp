#include "field/ActorPropsImp.h"

#include "field/COFieldProcImp.h"

namespace field {

namespace {

VtgColor Scaled(const VtgColor& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

class CTFieldActorProps final : public actors::CTActorProps {
 public:
  bool ThrowItem(actors::CTValObj&, const char*, const VtgVector&, float) override { return false; }
  bool ShowEventSword(actors::CTValObj&, const char*, float, float) override { return false; }
  bool StartActivation(actors::CTValObj&, const char*, int32_t, float, float) override { return false; }
  // Mode 1 freezes every actor but the one activating.
  void SetFieldMode(int32_t mode) override {
    if (COFieldProcImp* f = GetFieldInstance()) f->modeWord = mode;
  }
  // The second colours ease towards the dimmed first ones; the aura's end
  // puts them back (CTWorldHost::RestoreAmbient).
  void ScaleLightColours(float factor) override {
    if (COFieldProcImp* f = GetFieldInstance()) {
      f->ambientTarget = Scaled(f->ambientBase, factor);
      f->backgroundTarget = Scaled(f->backgroundBase, factor);
    }
  }
};

}  // namespace

actors::CTActorProps* GetFieldActorProps() {
  static CTFieldActorProps props;
  return &props;
}

}  // namespace field
