// The world map's frame with every place discovered and every overlay
// revealed (the page's step and its layer drawn into the packet at 2.5),
// and the message list's text built from 64 event messages. Goals: a frame
// under 200 us, the text under 100 us.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/CMEventMng.h"
#include "flow/CMMenuLinks.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMSpriteDraw.h"
#include "graphics/CMTexNameList.h"
#include "iface/CMParticleMng.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuState.h"
#include "menu/CMMessageListPage.h"
#include "menu/CMWorldMapPage.h"
#include "rules/CMSaveBlock.h"
#include "tests/common/RecordingParticleMng.h"
#include "tests/menu/MenuWorld.h"
#include "tests/menu/WorldMapPackage.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/LzsWriter.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/PictureWriter.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// Two separate benchmarks share this file. The map one builds its surroundings by hand (windows, a
// recording particle manager, menu links, a save block), opens group 7, and then times one page's
// step and draw. The page's sprites reach the packet through the layer link, which fetches them
// from the recording manager and uses SlotOf to turn each texture set back into a picture slot by
// name. The message one needs none of that state and rebuilds one text over and over in a single
// buffer.
const char* const kNames[] = {"pmenuwin",    "wmap",        "wmap01",      "wmap_point1",  "wmap_point2",
                              "wmap_point3", "wmap_point4", "wmap_point5", "wmap_point6",  "wmap_point7",
                              "wmap_cursor1", "wmap_cursor2"};
constexpr int kNameCount = sizeof(kNames) / sizeof(kNames[0]);

// The static keeps the first table, so later runs of the benchmark function reuse it instead of
// building another.
CMTexNameEntry* Names() {
  static CMTexNameEntry* names = menutest::MakeNameTable(kNames, kNameCount);
  return names;
}

// Goes from set to name to picture index. Without a manager or a name the index falls back to 0,
// which could pass for a real slot, so the return tests the name again and gives -1, as it does
// for an index past the texture count.
int32_t SlotOf(uint16_t set, const void*) {
  const RecordingParticleMng* mng = RecordingParticleMng::Current();
  const char* name = mng ? mng->TextureName(set) : nullptr;
  const uint32_t slot = name ? CMPictureList::IndexOfTexture(name) : 0;
  return name && slot < CMPictureList::GetTextureCount() ? static_cast<int32_t>(slot) : -1;
}

void BM_WorldMapFrameAllRevealed(benchmark::State& state) {
  menutest::TheWorld();
  std::string err;
  menutest::WriteWorldMapPackage(/*map=*/64, /*pointW=*/8, /*pointH=*/8, &err);

  ResetMenuState();
  CMWindowMng::Create(CMWindowMng::kPlain);
  BindRecordingParticleMng(nullptr);
  CMParticleMng::Create(Names(), kNameCount, nullptr, nullptr, nullptr, 0);
  CMMenuLinks links;
  // The link dereferences the current recording manager unchecked, so that manager must exist
  // whenever a layer is drawn.
  links.particleDrawLayer = [](VtgPacket* packet, int32_t layer) {
    const std::vector<const CMSprite2D*> sprites = RecordingParticleMng::Current()->Sprites();
    DrawSpriteLayer(packet, sprites.data(), static_cast<int32_t>(sprites.size()), layer, SlotOf, nullptr);
  };
  BindMenuLinks(links);
  CreateSaveBlock();
  for (int32_t p = 0; p < kWorldMapPoints; ++p) SetMapPointState(p, 0x81);
  // Runs after the loop over the points, so 0xFF stands in entries 29 to 31 whatever that loop
  // wrote.
  for (int32_t b = 29; b < 32; ++b) SetMapPointState(b, 0xFF);
  CMMenuMng::RequestGroup(7);
  for (int i = 0; i < 12; ++i) CMMenuMng::Update();
  // An error set here keeps the timed loop from being entered, yet the function runs on so that
  // the teardown below still happens.
  if (!CMWorldMapPage::IsPackageLoaded()) state.SkipWithError("the world map package did not load");
  VtgContext* ctx = menutest::TheWorld().ctx;
  for (auto _ : state) {
    VtgContext__BeginFrame(ctx);
    // Page 16 is stepped and shown by its id, which leaves the menu manager's own update out of
    // the time.
    CMMenuPage::UpdateById(16);
    CMMenuPage::ShowById(16, 1, -1);
    CMWorldMapPage::DrawLayer(ctx);
    VtgContext__EndFrame(ctx);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  ResetMenuState();
  FreeSaveBlock();
  // The links are cleared before the particle manager goes, because the layer link reads from it.
  BindMenuLinks({});
  CMParticleMng::Destroy();
  BindParticleMng(nullptr, nullptr);
  CMWindowMng::Destroy();
}
BENCHMARK(BM_WorldMapFrameAllRevealed)->Unit(benchmark::kMicrosecond);

void BM_MessageListText64(benchmark::State& state) {
  // Two-line messages with a flag-0 entry every third, so page breaks and
  // style marks both occur.
  const std::u16string message = u"A message the event scripts kept\nand its second line";
  std::vector<CMEventListEntry> entries(64);
  std::vector<const uint16_t*> texts(64);
  for (uint32_t i = 0; i < 64; ++i) {
    // Entries 0, 3, 6 and so on to 63 get flag 0, which makes 22 of them against 42 with flag 1.
    entries[i] = {static_cast<uint8_t>(i % 3 ? 1 : 0), {}, i};
    texts[i] = reinterpret_cast<const uint16_t*>(message.c_str());
  }
  CMTextBuffer text(2304);
  for (auto _ : state) {
    BuildMessageListText(&text, entries.data(), texts.data(), 64);
    // Counting the lines is part of the measured time.
    benchmark::DoNotOptimize(text.CountLines());
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_MessageListText64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
