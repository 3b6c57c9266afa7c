// One frame of the name keyboard with its name line: a key typed or taken
// back every frame, so the line rebuilds its 48 cells each time, then the
// menu's draw of both layers. Goal: under 100 us.
#include <benchmark/benchmark.h>

#include "core/CMPadMng.h"
#include "iface/CMParticleMng.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPage.h"
#include "menu/CMMenuState.h"
#include "menu/CMNameEntryPage.h"
#include "rules/CMSaveBlock.h"
#include "tests/common/RecordingParticleMng.h"
#include "tests/menu/MenuRun.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace {

void BM_NameKeyboardFrame(benchmark::State& state) {
  menutest::OpenMenuScreens(CMWindowMng::kMenu);
  ResetSaveBlockState();
  CreateSaveBlock();
  CMMenuMng::RequestGroup(8);
  menutest::HoldPad(0), CMMenuMng::Update();
  CMMenuMng::SetFocus(21);
  for (int i = 0; i < 12; ++i) menutest::HoldPad(0), CMMenuMng::Update();
  auto* page = static_cast<CMNameEntryPage*>(CMMenuPage::Find(21));
  if (!page || !page->TakesInput()) state.SkipWithError("the keyboard did not open");
  VtgContext* ctx = menutest::TheWorld().ctx;
  bool type = true;
  for (auto _ : state) {
    menutest::HoldPad(type ? kPadConfirm : kPadSquare);
    type = !type;
    menutest::MenuFrame(ctx);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  ResetMenuState();
  ResetSaveBlockState();
  CMParticleMng::Destroy();
  BindParticleMng(nullptr, nullptr);
  CMWindowMng::Destroy();
}
BENCHMARK(BM_NameKeyboardFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
