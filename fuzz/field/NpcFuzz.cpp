// The character maker over arbitrary id words, positions and yaws, as event
// scripts pass them, over a small pack of figures (one with a face, eyes and
// hair, the stand-in figure), with the made characters stepped and driven.
// Each op is 12 bytes: four id bytes, three position bytes, yaw, mode, three
// argument bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "actors/CTValObj.h"
#include "core/PowerState.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "fuzz/field/FreshGame.h"
#include "graphics/CMPackage.h"
#include "tests/common/BareModel.h"
#include "rules/CMSaveBlock.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"

namespace {

std::vector<uint8_t> Figure(bool face) {
  if (!face) return testutil::BareModel({}, false, writers::Translation(0, -5, 0));
  return testutil::BareModel({"Bip01", "Bip01 Spine", "Bip01 Head", "F_ago", "Bip ponny_A1", "Bip ponny_A2",
                              "Bip ponny_A3", "Bip ponny_A4", "Bip ponny_B1", "Bip ponny_B2", "Bip ponny_B3",
                              "Bip ponny_B4"},
                             true, writers::Translation(0, -5, 0));
}

// Keeps the image bytes and the package made over them together, so both last as long as the one
// local in the target.
struct Pack {
  Pack() {
    const std::vector<uint8_t> bytes = writers::WritePackage({{writers::kPackModel, "karikari_00.vtr", Figure(false), {}},
                                                              {writers::kPackModel, "sin_01.vtr", Figure(true), {}},
                                                              {writers::kPackModel, "enr_01.vtr", Figure(true), {}}});
    data = new uint8_t[bytes.size()];
    std::memcpy(data, bytes.data(), bytes.size());
    package = std::make_unique<CMPackage>(data, uint32_t(bytes.size()), nullptr, 1);
  }
  // The package is reset by hand because members are destroyed only after this body, which would
  // be after the bytes under it are freed.
  ~Pack() {
    package.reset();
    delete[] data;
  }
  uint8_t* data;
  std::unique_ptr<CMPackage> package;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzfield::StartFreshGame();
  Pack pack;
  CMMapDataImp holder;
  COFieldProcImp* f = field::CreateField(0, &holder);
  // The field gets a bare pointer while pack keeps ownership, so the field has to be deleted
  // before pack leaves scope.
  f->packageChain = pack.package.get();
  // Borrowed pointers: nothing here deletes through them.
  std::vector<actors::CTValObj*> made;
  // At most 48 ops run, and a tail shorter than 12 bytes is ignored.
  for (size_t at = 0; at + 12 <= size && at < 12 * 48; at += 12) {
    const uint8_t* op = data + at;
    uint32_t word;
    std::memcpy(&word, op, 4);
    // Most words near the table, some anywhere.
    if (!(op[8] & 0x80)) word = (word & 0x40000000u) | (word & 0x3FF);
    // Signed bytes centre the range on the origin: x and z run from -1280 to 1270 in steps of 10,
    // y from -128 to 127.
    const VtgVector position{float(int8_t(op[4])) * 10.0f, float(int8_t(op[5])), float(int8_t(op[6])) * 10.0f, 1};
    const float yaw = float(int8_t(op[7])) / 20.0f;
    // Multiples of 3 from -384 to 381, so the setters below also get negative frames and actions.
    const int32_t arg = int32_t(int8_t(op[9])) * 3;
    // The low three bits choose the op: 0 and 1 make a character, 2 to 4 drive one, 5 to 7 step
    // the lists. For 0x81 the id word stays unmasked and the position is passed; for 0x80 the
    // position is null.
    switch (op[8] & 7) {
      case 0:
      case 1:
        if (auto* a = dynamic_cast<actors::CTValObj*>(f->LoadNpcs(word, (op[8] & 1) ? &position : nullptr, yaw)))
          made.push_back(a);
        break;
      default: {
        // Also keeps the modulo below from dividing by zero.
        if (made.empty()) break;
        actors::CTValObj* a = made[op[10] % made.size()];
        switch (op[8] & 7) {
          case 2:
            a->SetEyeFrame(arg);
            a->SetFaceFrame(arg);
            break;
          case 3:
            a->SetTalking((op[11] & 1) != 0);
            a->SetMouthFrame(arg);
            a->SetMouthShape(op[11] % 8);
            break;
          case 4:
            a->SetAction(arg, 0);
            break;
          default:
            // One to 16 passes over both lists: an op[11] of 37 gives 1 + 5 = 6.
            for (int i = 0; i < 1 + op[11] % 16; ++i)
              for (ObjList* list : {f->GetObjectList(), f->GetLateObjectList()})
                for (ObjList::Node* n = list->First(); n != list->End(); n = n->next.get()) n->value.get()->Update();
            break;
        }
      }
    }
  }
  // Pack and holder are still alive here, as locals that go only at the return.
  delete f;
  fuzzfield::EndFreshGame();
  return 0;
}
