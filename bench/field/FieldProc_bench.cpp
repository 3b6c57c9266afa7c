// The field's logic step with 150 placed objects and 200 collision records
// (goal at most 2 ms) and one frame of packet building (goal at most 1 ms),
// with the smallest free frame memory seen.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchWorld.h"
#include "core/CMHeapMng.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTObj.h"
#include "tests/vtg/VtgTestFrame.h"

namespace {

// Moves a little every step and rebuilds its matrix, as a placed object does.
class Mover final : public field::CTObj {
 public:
  explicit Mover(float x) : field::CTObj(nullptr) { position = {x, 0, 0, 1}; }
  int32_t Update() override {
    position.x += 0.01f;
    BuildWorldMatrix();
    return 0;
  }
  void DrawOpaque(VtgPacket*) override {}
  void DrawTranslucent(VtgPacket*) override {}
};

struct World {
  CMMapDataImp holder;
  COFieldProcImp* field = field::CreateField(0, &holder);
  std::vector<VtgMatrix*> matrices;
  World() {
    for (int i = 0; i < 150; ++i) {
      ObjList* list = i < 100 ? field->GetObjectList() : i < 140 ? field->GetBackgroundList() : field->GetOverlayList();
      list->Append(new Mover(float(i)));
    }
    for (int i = 0; i < 200; ++i) {
      auto* m = static_cast<VtgMatrix*>(GetHeapMng()->Alloc(sizeof(VtgMatrix), 16, 1));
      VtgMath__MtxIdentity(m);
      m->col[3] = {float(i) * 3.0f, 0, float(i % 10) * 3.0f, 1};
      matrices.push_back(m);
      auto* r = new CTHitObj;
      r->SetSphere(m, uint8_t(i % 6), nullptr, 1.5f, nullptr);
      field->GetHitList()->Append(r);
    }
  }
};

World& TheWorld() { return benchworld::Kept<World>(); }

void BM_FieldExec(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) benchmark::DoNotOptimize(w.field->Exec());
}
BENCHMARK(BM_FieldExec)->Unit(benchmark::kMicrosecond);

void BM_FieldDraw(benchmark::State& state) {
  World& w = TheWorld();
  VtgContext* ctx = NewTestContext();
  uint32_t minimum = 0xFFFFFFFFu;
  for (auto _ : state) {
    VtgContext__BeginFrame(ctx);
    w.field->Draw(ctx);
    const uint32_t free = VtgContext__GetFreeFrameMemory(ctx);
    if (free < minimum) minimum = free;
  }
  state.counters["frame memory minimum"] = double(minimum);
}
BENCHMARK(BM_FieldDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
