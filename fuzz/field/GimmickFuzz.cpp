// The field's gimmick makers and the per-map handlers over arbitrary ids,
// variants, positions and event flags, as event scripts and saves pass them.
// Each op is 8 bytes: kind, two id bytes, three position bytes, yaw, count.
#include <cstdint>
#include <cstring>

#include "core/PowerState.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTBg.h"
#include "fuzz/field/FreshGame.h"
#include "iface/DefeatFlags.h"
#include "rules/CMSaveBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzfield::StartFreshGame();
  CMMapDataImp holder;
  holder.GetFieldPosition()->mapNo = size ? data[0] : 0;
  COFieldProcImp* f = field::CreateField(0, &holder);
  for (size_t at = 1; at + 8 <= size && at < 1 + 8 * 64; at += 8) {
    const uint8_t* op = data + at;
    const int32_t id = int32_t(op[1] | op[2] << 8) - 0x100;
    const VtgVector position{float(int8_t(op[3])) * 10.0f, float(int8_t(op[4])), float(int8_t(op[5])) * 10.0f, 1};
    const float yaw = float(op[6]) / 40.0f;
    switch (op[0] % 5) {
      case 0:
        f->LoadGimmicks(id, &position, yaw);
        break;
      case 1:
        f->LoadBossStage(op[1], &position);
        break;
      case 2:
        f->CreateSetPieceModel(id, 1, &position);
        break;
      case 3:
        // Flags by number, in range or not.
        if (op[7] & 1)
          SetEventFlag(id);
        else
          ClearEventFlag(id);
        SetDefeatFlag(id, (op[7] & 2) != 0);
        break;
      default: {
        // A background with the handlers of a map, stepped a while, with
        // linked objects and slots present or not.
        field::CTBg bg(nullptr);
        field::CTBg linked(nullptr);
        bg.handlerSwitch = 1;
        bg.handlerMap = id;
        bg.variantIndex = int16_t(op[3] % 6);
        bg.state = op[4] % 14;
        if (op[7] & 1) bg.linkedObject = &linked;
        if (op[7] & 2)
          for (field::CTObj*& o : bg.linkedObjects) o = &linked;
        if (op[7] & 4)
          for (field::CTObj*& o : bg.gimmickSlots) o = &linked;
        for (int i = 0; i < 1 + op[5] % 64; ++i) bg.Update();
        break;
      }
    }
  }
  delete f;
  fuzzfield::EndFreshGame();
  return 0;
}
