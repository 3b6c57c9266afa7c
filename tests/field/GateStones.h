// The stand-in objects a background's gimmicks move, and the five gate stones
// of the barrier gimmick with the props they turn.
#pragma once

#include "StillObj.h"
#include "field/CTBg.h"
#include "rules/CTCharStatus.h"

// A small placed object to stand in for linked set pieces and stones.
using Prop = StillObj;

// Five stones of 10 hp in the background's gimmick slots, five props in its
// prop slots; the stones' statuses go with them.
struct GateStones {
  explicit GateStones(field::CTBg* bg) {
    for (int i = 0; i < 5; ++i) {
      stones[i].status = new CTCharStatus(98, 0);
      stones[i].status->maxHp = 10;
      stones[i].status->hp = 10;
      bg->gimmickSlots[i] = &stones[i];
      bg->propSlots[i] = &props[i];
    }
  }
  ~GateStones() {
    for (Prop& s : stones) delete s.status, s.status = nullptr;
  }
  GateStones(const GateStones&) = delete;
  GateStones& operator=(const GateStones&) = delete;
  Prop stones[5], props[5];
};
