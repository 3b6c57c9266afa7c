// STAND-IN (field): the holder's saved fields, read and written as the holder
// does.
#include "iface/MapDataSaveStandIn.h"

#include "core/CMBitStream.h"

void CMMapDataSaveStandIn::LoadState(uint32_t version, CMBitReader* reader) {
  ReadMapDataFields(version, reader, &fields);
  flags |= kFlagLoaded;
}

void CMMapDataSaveStandIn::SaveState(CMBitWriter* writer) { WriteMapDataFields(writer, fields); }

CMMapDataSaveStandIn* GetMapDataSaveStandIn() {
  static CMMapDataSaveStandIn holder;
  return &holder;
}
