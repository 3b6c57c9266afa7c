// A player status over the attached technique and chain tables, bound as the
// HUD world's player while it lives: what the technique and versus screens'
// tests and benchmarks stand their pages on.
#pragma once

#include "menu/CMHudImp.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"

namespace menutest {

class BoundPlayer {
 public:
  BoundPlayer() {
    AttachTechniqueTable();
    AttachChainTable();
    status = new CTCharStatus(kPlayerTypeId, 0);
    Current() = status;
    CMHudWorld w;
    w.playerStatus = [] { return Current(); };
    BindHudWorld(w);
  }
  ~BoundPlayer() {
    BindHudWorld({});
    Current() = nullptr;
    delete status;
    DetachChainTable();
    DetachTechniqueTable();
  }
  BoundPlayer(const BoundPlayer&) = delete;
  BoundPlayer& operator=(const BoundPlayer&) = delete;

  static CTCharStatus*& Current() {
    static CTCharStatus* s = nullptr;
    return s;
  }

  CTCharStatus* status = nullptr;
};

}  // namespace menutest
