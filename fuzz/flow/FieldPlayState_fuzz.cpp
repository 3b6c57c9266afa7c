// The save-image load path of field play: the process manager's LoadState
// makes the game host (id 30), which loads the save block from stream B and
// the map data holder and the event variables from stream A. The first byte
// is the version, the second splits the rest into the two streams.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/CMBitStream.h"
#include "flow/CMEventMng.h"
#include "flow/CMProcMng.h"
#include "flow/COFieldPlay.h"
#include "rules/CMSaveBlock.h"
#include "tests/common/FieldPlayStandIn.h"

namespace {
bool Init() {
  // The stand-ins make the field and its holder; the save block is the real one.
  CMFieldPlayLinks links = FieldPlayLinksStandIn();
  links.createSaveBlock = CreateSaveBlock;
  links.freeSaveBlock = FreeSaveBlock;
  links.loadSaveBlock = [](uint32_t version, CMBitReader* r) { LoadSaveBlock(version, r); };
  links.storeSaveBlock = StoreSaveBlock;
  BindFieldPlay(links);
  CMProcMng::Create();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Init();
  (void)ready;
  if (size < 2 || size > 8192) return 0;
  const size_t split = 2 + (size - 2) * data[1] / 255;
  // Exact copies, so reading one byte past a stream is caught.
  std::vector<uint8_t> a(data + 2, data + split), b(data + split, data + size);
  CMBitReader ra, rb;
  ra.Init(a.data(), static_cast<uint32_t>(a.size()));
  rb.Init(b.data(), static_cast<uint32_t>(b.size()));
  CMProcMng* mng = GetProcMng();
  mng->LoadState(data[0], &ra, &rb);
  if (ra.BytesLoaded() > a.size() || rb.BytesLoaded() > b.size()) std::abort();
  // The host made by the load saves again into streams of its own.
  std::vector<uint8_t> outA(4096), outB(4096);
  CMBitWriter wa, wb;
  wa.Init(outA.data(), static_cast<uint32_t>(outA.size()));
  wb.Init(outB.data(), static_cast<uint32_t>(outB.size()));
  mng->SaveState(&wa, &wb);
  mng->ChangeProcess(2);  // the host and its event manager go
  if (CMEventMng::Exists()) std::abort();
  return 0;
}
