// The save image's loads and saves. Every full load runs the verify pass
// first, so a file that is cut short, of a version we do not know or with a
// marker out of place changes nothing.
#include "rules/CMSaveImageImp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/CMBitStream.h"
#include "core/CMSystemConfig.h"
#include "flow/CMProcMng.h"
#include "iface/CMSaveMng.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMSaveLinks.h"
#include "rules/CMSavedGame.h"
#include "rules/CTCharStatus.h"

// Moves the game state into and out of one 2816-byte buffer that the object owns. A save writes
// header and settings to stream A, lets the given object, the process manager or a temporary
// CMSavedGameProc add its state to both streams, then closes each with the end marker. A full load
// checks the buffer through DecodeSaveFile before it reads the parts back in the order the file's
// version used. Header values are kept in members, which the getters and the dialog texts answer
// from, so the buffer has to be filled before a load or ReadHeader.
CMSaveImageImp::CMSaveImageImp() : slotInfo_(NewSaveSlotInfo()) {}

CMSaveImageImp::~CMSaveImageImp() { delete slotInfo_; }

bool CMSaveImageImp::Load(int32_t kind) {
  if (kind == 0 || kind == 1) return FullLoad(nullptr);
  if (kind == 2) return BlockOnlyLoad();
  return false;
}

bool CMSaveImageImp::Save(int32_t kind) {
  if (kind == 0) {
    cleared_ = 0;
    return FullSave(nullptr);
  }
  if (kind == 1) {
    cleared_ = 1;
    // The header holds the count in 8 bits, so it stops at 255 instead of wrapping to 0.
    if (clearCount_ != 255) ++clearCount_;
    ClearAllEventFlags();
    // Set after the wipe, which would otherwise take this flag too. All the resets come before
    // FullSave so that the file holds the state of the new cycle.
    SetEventFlag(313);
    if (CTCharStatus* s = GetPlayerStatus()) s->ResetForNewCycle();
    GetSaveLinks().eventClearVariables();
    return FullSave(nullptr);
  }
  if (kind == 2) return BlockOnlySave();
  return false;
}

bool CMSaveImageImp::LoadInto(CMProc* object) { return FullLoad(object); }
bool CMSaveImageImp::SaveFrom(CMProc* object) { return FullSave(object); }

void CMSaveImageImp::CopyIn(const uint8_t* source, uint32_t n) {
  if (!source) return;
  // A source of 100 bytes replaces only the first 100; the rest of the previous image stays.
  std::memcpy(data_, source, n < kDataSize ? n : kDataSize);
}

bool CMSaveImageImp::FullSave(CMProc* object) {
  CMBitWriter a;
  CMBitWriter b;
  a.Init(data_ + kStreamAStart, kStreamASize);
  b.Init(data_ + kStreamBStart, kStreamBSize);
  CMProcMng* mng = GetProcMng();
  // With an object given, or without a manager, the id last set or loaded goes into the header.
  if (mng && !object) areaId_ = mng->GetAreaId();
  SavedHeader h;
  h.cleared = cleared_;
  h.clearCount = clearCount_;
  h.areaId = static_cast<uint8_t>(areaId_);
  WriteSavedHeader(&a, h);
  // The header was written with SavedHeader's default version, which is the same constant.
  version_ = static_cast<int32_t>(kSaveVersion);
  if (CMSystemConfig* config = GetSystemConfig()) config->SaveToBits(&a);
  if (object) {
    object->SaveState(&a, &b);
  } else if (mng) {
    mng->SaveState(&a, &b);
  } else {
    CMSavedGameProc game;
    game.areaId = static_cast<uint8_t>(areaId_);
    game.SaveState(&a, &b);
  }
  a.WriteBits(kStreamEndMarker, 8);
  b.WriteBits(kStreamEndMarker, 8);
  writtenA_ = a.Flush();
  writtenB_ = b.Flush();
  // A stream that did not fit its region is no save.
  return !a.Overrun() && !b.Overrun();
}

void CMSaveImageImp::TakeHeader(const SavedHeader& h) {
  cleared_ = h.cleared;
  clearCount_ = h.clearCount;
  areaId_ = h.areaId;
  version_ = static_cast<int32_t>(h.version);
}

bool CMSaveImageImp::FullLoad(CMProc* object) {
  std::string reason;
  if (!DecodeSaveFile(data_, kDataSize, nullptr, &reason)) {
    // The reason is cut to 63 characters and stays until a full load passes the check.
    std::snprintf(broken_, sizeof broken_, "%s", reason.c_str());
    std::fprintf(stderr, "save image: broken: %s\n", broken_);
    return false;
  }
  broken_[0] = 0;
  CMBitReader a;
  CMBitReader b;
  a.Init(data_ + kStreamAStart, kStreamASize);
  b.Init(data_ + kStreamBStart, kStreamBSize);
  SavedHeader h;
  ReadSavedHeader(&a, &h);
  TakeHeader(h);
  CMSystemConfig* config = GetSystemConfig();
  if (h.version >= 10 && config) config->LoadFromBits(h.version, &a);
  CMProcMng* mng = GetProcMng();
  if (object) {
    object->LoadState(h.version, &a, &b);
  } else if (mng) {
    mng->LoadState(h.version, &a, &b);
  } else {
    CMSavedGameProc game;
    game.LoadState(h.version, &a, &b);
  }
  // Versions 8 and 9 keep the settings behind the event variables, so they can be reached only
  // once the state has been read.
  if (h.version < 10 && config) config->LoadFromBits(h.version, &a);
  // Only steps over stream A's marker, which the verify pass has matched. Stream B's marker is
  // read again to show that the loader stopped right behind the block.
  a.ReadBits(8);
  return b.ReadBits(8) == kStreamEndMarker;
}

bool CMSaveImageImp::BlockOnlyLoad() {
  CMBitReader a;
  a.Init(data_ + kStreamAStart, kStreamASize);
  SavedHeader h;
  ReadSavedHeader(&a, &h);
  // Tested before TakeHeader, so a refused image leaves the members as they were.
  if (h.version < kOldestSaveVersion || h.version > kSaveVersion) return false;
  // The marker must follow the block before the block is taken.
  if (data_[kStreamBStart + kSaveBlockSize] != kStreamEndMarker) return false;
  TakeHeader(h);
  CMBitReader b;
  b.Init(data_ + kStreamBStart, kStreamBSize);
  if (!LoadSaveBlock(h.version, &b)) return false;
  return b.ReadBits(8) == kStreamEndMarker;
}

// Stream A is not touched: header, settings and position in the buffer stay those of the earlier
// image.
bool CMSaveImageImp::BlockOnlySave() {
  CMBitWriter b;
  b.Init(data_ + kStreamBStart, kStreamBSize);
  StoreSaveBlock(&b);
  b.WriteBits(kStreamEndMarker, 8);
  writtenB_ = b.Flush();
  return !b.Overrun() && writtenB_ != 0;
}

bool CMSaveImageImp::ReadHeader() {
  CMBitReader a;
  a.Init(data_ + kStreamAStart, kStreamASize);
  SavedHeader h;
  ReadSavedHeader(&a, &h);
  TakeHeader(h);
  return cleared_ != 0;
}

bool CMSaveImageImp::CanSaveNow() {
  const CMSaveLinks& l = GetSaveLinks();
  // No player object means no further conditions, which is also the answer while the links are
  // unbound.
  if (!l.playerObjectExists()) return true;
  if (l.eventIsBusy() != 0) return false;
  if (!(l.playerStatusWord() & 0x80000)) return false;
  if (l.playerIsDead()) return false;
  return l.eventScriptWord() != 104;
}

bool CMSaveImageImp::SlotExists() { return slotInfo_ && slotInfo_->Exists(); }
bool CMSaveImageImp::IsSlotUnchanged() { return slotInfo_ && slotInfo_->IsUnchanged(); }

int32_t CMSaveImageImp::GetExtraWords(uint32_t* out) {
  if (out) std::memcpy(out, extraWords_, extraCount_ * sizeof(uint32_t));
  return static_cast<int32_t>(extraCount_);
}

void CMSaveImageImp::SetExtraWords(const uint32_t* words, int32_t count) {
  if (count < 0 || !words) count = 0;
  if (count > kMaxExtraWords) count = kMaxExtraWords;
  extraCount_ = static_cast<uint32_t>(count);
  // With null words the count is 0 and the array is its own source, so memcpy never gets a null
  // pointer.
  std::memcpy(extraWords_, words ? words : extraWords_, extraCount_ * sizeof(uint32_t));
}
