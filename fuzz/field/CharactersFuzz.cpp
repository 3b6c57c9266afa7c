// The character loaders over arbitrary id words, positions, yaws and modes,
// as event scripts on the disc name them, on a field whose package chain is
// a synthetic pack: a few bare figures, the placeholder and nothing else, so
// the weapon packs and missing models are taken too. Each op is 8 bytes:
// kind, four id bytes, position, mode; the characters made step a few
// frames between the ops.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/CMHeapMng.h"
#include "core/PowerState.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "fuzz/field/FreshGame.h"
#include "graphics/CMPackage.h"
#include "rules/CMSaveBlock.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"

namespace {

std::vector<uint8_t> Figure() {
  writers::ModelDesc d;
  d.nodes.push_back({"root", -1, writers::Identity(), {}, false});
  for (const char* n : {"Bip01", "Bip01 Head", "Bip01 Neck", "Bip01 R Hand", "ken", "Bip01 L Foot", "Bip01 R Foot"})
    d.nodes.push_back({n, 0, writers::Translation(0, 1, 0), {}, false});
  return writers::WriteModel(d);
}

const std::vector<uint8_t>& Pack() {
  static const std::vector<uint8_t> pack = [] {
    const std::vector<uint8_t> figure = Figure();
    return writers::WritePackage({{writers::kPackModel, "karikari_00.vtr", figure, {}},
                                  {writers::kPackModel, "sui_00.vtr", figure, {}},
                                  {writers::kPackModel, "ozi_00.vtr", figure, {}},
                                  {writers::kPackModel, "sin_01.vtr", figure, {}}});
  }();
  return pack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzfield::StartFreshGame();
  CMMapDataImp holder;
  holder.GetFieldPosition()->mapNo = size ? data[0] % 82 : 0;
  *holder.GetFlags() = size > 1 ? data[1] & ~(1u << 5) : 0;
  const std::vector<uint8_t>& bytes = Pack();
  auto* copy = static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(bytes.size()), 16, 1));
  std::memcpy(copy, bytes.data(), bytes.size());
  auto* chain = new CMPackage(copy, uint32_t(bytes.size()), nullptr, 1);
  COFieldProcImp* f = field::CreateField(0, &holder);
  f->packageChain = chain;
  for (size_t at = 2; at + 8 <= size && at < 2 + 8 * 48; at += 8) {
    const uint8_t* op = data + at;
    uint32_t id;
    std::memcpy(&id, op + 1, 4);
    // Mostly ids near the tables, now and then any word at all.
    if (!(op[0] & 0x80)) id = (id & 0x60000000u) | (id & 0xFFFFu) % 700u;
    const VtgVector position{float(int8_t(op[5])) * 10.0f, 0, float(int8_t(op[6])) * 10.0f, 1};
    const VtgVector* where = op[0] & 0x40 ? nullptr : &position;
    const float yaw = float(op[6]) / 40.0f;
    if (op[0] & 1)
      f->LoadPartyMembers(id, where, op[7], yaw);
    else
      f->LoadNpcs(id, where, yaw);
    for (int i = 0; i < (op[0] >> 1 & 3); ++i) f->Exec();
  }
  delete f;
  delete chain;
  GetHeapMng()->Free(copy);
  fuzzfield::EndFreshGame();
  return 0;
}
