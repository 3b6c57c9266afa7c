// STAND-IN (field): the map data holder's saved fields and flag word with the
// holder's own load and save, until the field's holder is bound; then this
// header and MapDataSaveStandIn.cpp go.
#pragma once

#include "iface/CMMapDataSave.h"

class CMMapDataSaveStandIn final : public CMMapDataSave {
 public:
  static constexpr uint32_t kFlagLoaded = 1u << 6;  // the saved-position flag
  void LoadState(uint32_t version, CMBitReader* reader) override;
  void SaveState(CMBitWriter* writer) override;
  CMMapDataSaveFields fields;
  uint32_t flags = 1u << 7;  // as constructed
};

CMMapDataSaveStandIn* GetMapDataSaveStandIn();
