// The game host's save order and the stand-alone saved game.
#include "rules/CMSavedGame.h"

#include "core/CMBitStream.h"
#include "iface/CMMapDataSave.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMSaveLinks.h"

// Without a holder its part is still read and written (as a holder that was
// never placed), so the file keeps the layout every load expects.
void LoadGameHostState(uint32_t version, CMBitReader* a, CMBitReader* b) {
  LoadSaveBlock(version, b);
  if (CMMapDataSave* holder = GetMapDataSave()) {
    holder->LoadState(version, a);
  } else {
    CMMapDataSaveFields unused;
    ReadMapDataFields(version, a, &unused);
  }
  GetSaveLinks().eventLoadVariables(version, a);
}

void SaveGameHostState(CMBitWriter* a, CMBitWriter* b) {
  StoreSaveBlock(b);
  if (CMMapDataSave* holder = GetMapDataSave())
    holder->SaveState(a);
  else
    WriteMapDataFields(a, CMMapDataSaveFields{});
  GetSaveLinks().eventSaveVariables(a);
}

void CMSavedGameProc::LoadState(uint32_t version, CMBitReader* a, CMBitReader* b) {
  eventEntry = static_cast<uint8_t>(a->ReadBits(8));
  areaId = static_cast<uint8_t>(a->ReadBits(8));
  mapNo = static_cast<uint8_t>(a->ReadBits(8));
  LoadGameHostState(version, a, b);
}

void CMSavedGameProc::SaveState(CMBitWriter* a, CMBitWriter* b) {
  a->WriteBits(eventEntry, 8);
  a->WriteBits(areaId, 8);
  a->WriteBits(mapNo, 8);
  SaveGameHostState(a, b);
}
