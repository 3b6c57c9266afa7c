// Loading a map pack: in-place LZS decode, package relocation and model
// compile of a 4 MB synthetic pack, from packed bytes to a usable package.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/CMHeapMng.h"
#include "core/Lzs.h"
#include "graphics/CMPackage.h"
#include "tools/writers/LzsWriter.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"

namespace {

// A map-sized model: a node chain, each node drawing a mesh of a few strips.
writers::ModelDesc MapModel(int meshes) {
  using namespace writers;
  ModelDesc d;
  d.materials = {{"ground", {{"t0", 2, false}}}, {"wall", {{"t1", 2, false}, {"t2", 16, true}}}};
  DrawItemDesc tri{0x11, 30, 3, false, true};
  DrawItemDesc strip{0x12, 64, 4, true, true};
  for (int m = 0; m < meshes; ++m) {
    char name[16];
    std::snprintf(name, sizeof name, "mesh%03d", m);
    PrimitiveDesc prim{static_cast<int16_t>(m & 1), {StripDesc{{{tri}, {strip, tri}}}, StripDesc{{{strip}}}}};
    d.meshes.push_back({name, {GroupDesc{prim, prim}}, {}});
  }
  for (int n = 0; n < meshes; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "node%03d", n);
    d.nodes.push_back({name, static_cast<int16_t>(n - 1), Translation(1, 0, 0), {{d.meshes[n].name, static_cast<int16_t>(n)}}});
  }
  d.textureNames = {"t0", "t1", "t2"};
  return d;
}

std::vector<uint8_t> MapPack() {
  std::vector<writers::PackageEntry> entries;
  const std::vector<uint8_t> model = writers::WriteModel(MapModel(/*meshes=*/48));
  size_t total = 0;
  for (int i = 0; total < 3u * 1024 * 1024; ++i) {
    entries.push_back({writers::kPackModel, "part" + std::to_string(i) + ".vtr", model, {}});
    total += model.size();
  }
  // Texture-like filler: runs and noise, as pictures compress.
  std::vector<uint8_t> filler(4u * 1024 * 1024 - total);
  uint32_t seed = 1234;
  for (size_t i = 0; i < filler.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    filler[i] = (i / 64) % 3 == 0 ? static_cast<uint8_t>(seed >> 24) : static_cast<uint8_t>(i / 256);
  }
  entries.push_back({0, "pictures.bin", filler, {}});
  return writers::WritePackage(entries);
}

void BM_LoadMapPack(benchmark::State& state) {
  const std::vector<uint8_t> raw = MapPack();
  const std::vector<uint8_t> packed = writers::LzsEncode(raw.data(), static_cast<uint32_t>(raw.size()));
  const uint32_t decoded = LzsDecodedSize(packed.data(), static_cast<uint32_t>(packed.size()));
  const uint32_t cap = LzsInPlaceBufferSize(decoded, static_cast<uint32_t>(packed.size()));
  if (cap == 0) {
    state.SkipWithError("pack does not decode in place");
    return;
  }
  auto* buffer = static_cast<uint8_t*>(GetHeapMng()->Alloc(cap, 64, 1));
  for (auto _ : state) {
    // The file lands at the end of its buffer and decodes towards the front.
    uint8_t* file = buffer + cap - packed.size();
    std::memcpy(file, packed.data(), packed.size());
    if (LzsDecode(file, static_cast<uint32_t>(packed.size()), buffer, cap) != decoded) {
      state.SkipWithError("decode failed");
      break;
    }
    CMPackage package(buffer, decoded, nullptr, /*relocate=*/1);
    benchmark::DoNotOptimize(package.GetRoot());
  }
  state.counters["packed_MB"] = packed.size() / 1048576.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * decoded);
  GetHeapMng()->Free(buffer);
}
BENCHMARK(BM_LoadMapPack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
