// Process 6: the data menu over the resident pack, with its own window
// manager, sprite particles and save block, opened at once.
#include <cstdio>
#include <cstring>

#include "core/CMHeapMng.h"
#include "core/CMPadMng.h"
#include "flow/CMMenuLinks.h"
#include "flow/CODataMenuProc.h"
#include "graphics/CMDebugText.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexNameList.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMSoundMng.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace {

constexpr const char* kResidentPack = "mapdata/joutyu01.lzs";
constexpr uint32_t kPlayerStatus = 0x80000001u;
constexpr int32_t kSeGroup = 367;
constexpr int32_t kTexNameCapacity = 4096;
// The heap and pad lines go at the foot of the screen (the printer's origin
// adds 16): 400 and 420 would lie below its 272 lines.
constexpr int32_t kDebugLineY = 200;

// The constructor calls this twice: once after the pack's pictures are loaded, and again after the
// particle manager and the save block are made. Without a texture manager it does nothing.
void PublishTextures() {
  if (CMTextureMng* textures = CMTextureMng::Get()) textures->PublishTable();
}

}  // namespace

// Every slot must hold a name, since the constructor calls strlen on each of them. A count greater
// than the list would leave null pointers in the last slots, and a smaller one would not compile,
// so kMenuTextureCount has to change together with the list.
const char* const COResidentLoadProcImp::kMenuTextureNames[kMenuTextureCount] = {
    "IDtop",       "ItemU01",      "ItemU02",      "ItemU03",     "ItemU04",     "ItemU05",     "ItemU06",
    "ItemU07",     "ItemU08",      "ItemU09",      "ItemU10",     "ItemU11",     "ItemU12",     "ItemU13",
    "ItemU14",     "ItemU15",      "ItemU16",      "ItemU17",     "ItemU18",     "ItemU19",     "ItemU20",
    "ItemU21",     "ItemU22",      "ItemU23",      "ItemU24",     "ItemU25",     "ItemU26",     "ItemU27",
    "ItemU28",     "ItemU29",      "ItemE01",      "ItemE02",     "ItemE03",     "ItemE04",     "ItemE05",
    "ItemE06",     "ItemE07",      "ItemE08",      "ItemE09",     "ItemE10",     "ItemE11",     "ItemE12",
    "ItemE13",     "ItemE14",      "ItemE15",      "ItemE16",     "ItemE17",     "ItemE18",     "ItemE19",
    "ItemE20",     "ItemE21",      "ItemE22",      "ItemE23",     "ItemE24",     "ItemE25",     "ItemE26",
    "ItemE27",     "ItemE28",      "ItemE29",      "ItemE30",     "ItemE31",     "ItemK01",     "ItemK02",
    "ItemK03",     "ItemK04",      "ItemK05",      "ItemK06",     "ItemK07",     "ItemK08",     "ItemK09",
    "ItemK10",     "ItemK11",      "ItemK12",      "ItemK13",     "ItemK14",     "ItemK15",     "waku",
    "gage",        "gage01",       "gage02",       "gage03",      "gage04",      "gage05",      "gage07",
    "state",       "pmenuwin",     "pmenuwin1",    "pmenuwin2",   "pmenuwin3",   "pmenuwin4",   "pmenuwin5",
    "pmenuicon",   "pmenuicon1",   "select",       "select1",     "select2",     "bugeiselect", "gogyou",
    "wmap",        "wmap_cursor1", "wmap_cursor2", "wmap_point1", "wmap_point2", "wmap_point3", "wmap_point4",
    "wmap_point5", "wmap_point6",  "wmap_point7",  "wmap01",      "field01",     "field02",     "field03",
    "field04",     "field05",      "taisen01",     "taisen02",    "taisen03",
};

COResidentLoadProcImp::COResidentLoadProcImp() {
  const CMMenuLinks& l = GetMenuLinks();
  CreateSoundMng();
  if (CMSoundMng* sound = GetSoundMng()) sound->LoadSeGroup(kSeGroup);
  CMWindowMng::Create(CMWindowMng::kMenu);
  printer_ = CMDebugText::Create();
  pictures_ = new CMPictureList;
  package_ = new CMPackage(kResidentPack, nullptr);
  // A package without a root leaves the picture list empty, and the rest of the setup still runs.
  if (package_ && package_->GetRoot() && pictures_) pictures_->LoadPackage(package_);
  PublishTextures();
  status_ = l.newStatus(kPlayerStatus, 0);
  l.clearSpriteBinding();

  // The list's name words are guest addresses: the names are copied into the
  // game heap, and a table over them closed by the end marker.
  size_t bytes = 0;
  // Each name takes its length plus one byte for the terminator, so "IDtop" adds 6 and "ItemU01"
  // adds 8. The sum is exactly what the copy loop below fills.
  for (const char* name : kMenuTextureNames) bytes += std::strlen(name) + 1;
  nameText_ = new char[bytes];
  nameTable_ = new CMTexNameEntry[kMenuTextureCount + 1];
  char* at = nameText_;
  for (int32_t i = 0; i < kMenuTextureCount; ++i) {
    std::strcpy(at, kMenuTextureNames[i]);
    // The copy position steps past each terminator, so the first three names start at offsets 0, 6
    // and 14. The table holds addresses inside nameText_, which must stay allocated as long as the
    // table is used.
    nameTable_[i] = {Ptr32<const char>(at), 0};
    at += std::strlen(at) + 1;
  }
  // This marker is why the table has one entry more than there are names: AppendTexNames is given
  // no count.
  nameTable_[kMenuTextureCount] = {Ptr32<const char>(kTexNameEnd), 0};
  CreateTexNameList(kTexNameCapacity);
  ClearTexNameList();
  AppendTexNames(nameTable_);

  // The names must be appended before this, because the list's count is read here as an argument.
  // The manager also gets addresses inside battleRes_, which still exists when the destructor's
  // body destroys the manager.
  if (pictures_)
    l.createSpriteParticleMng(GetTexNameList(), GetTexNameCount(), pictures_, &battleRes_.lookDir, &battleRes_.eye);
  l.createSaveBlock();
  PublishTextures();
  Open();
}

COResidentLoadProcImp::~COResidentLoadProcImp() {
  const CMMenuLinks& l = GetMenuLinks();
  // The pointers are cleared as the windows go, so the data menu's own
  // destruction below finds nothing to delete in a pool that is gone.
  DeleteWindows();
  l.freeSaveBlock();
  l.menuClose();
  delete pictures_;
  pictures_ = nullptr;
  delete package_;
  package_ = nullptr;
  delete printer_;
  printer_ = nullptr;
  l.destroySpriteParticleMng();
  l.deleteStatus(status_);
  status_ = nullptr;
  ClearTexNameList();
  DestroyTexNameList();
  // Freed only after the name list is gone, since that list was filled from this table and its
  // text.
  delete[] nameTable_;
  delete[] nameText_;
  l.destroyAllPages();
  CMWindowMng::Destroy();
  DestroySoundMng();
}

void COResidentLoadProcImp::Draw(VtgContext* context) {
  CODataMenuProcImp::Draw(context);
  if (context) GetMenuLinks().drawWorldMap(context);
}

uint32_t COResidentLoadProcImp::Exec() {
  // Input is handled before the base step, so a key press takes effect in the same frame's update.
  HandleInput();
  return CODataMenuProcImp::Exec();
}

void COResidentLoadProcImp::DrawDebug(VtgContext* context) {
  VtgPacket* packet = GetMenuLinks().newPacket(context, 0.0f);
  if (!packet || !printer_) return;
  printer_->Begin(packet);
  CMHeapMng* heap = GetHeapMng();
  const CMPadState* pad = GetPadMng() ? GetPadMng()->GetSource(0) : nullptr;
  // Two lines at the foot of the 272-line screen.
  char line[64];
  // Without a heap manager the line shows zeros instead of being left out.
  FormatHeapLine(line, sizeof line, heap ? heap->GetUsedCount() : 0u, heap ? heap->GetUsedSize() : 0u);
  printer_->PrintAt(20, kDebugLineY, line);
  // The empty text only sets the position for Printf, which takes none. With the origin's 16
  // added, the two lines stand at 216 and 236, both inside the screen.
  printer_->PrintAt(20, kDebugLineY + 20, "");
  printer_->Printf("Pad (%d,%d)", pad ? pad->stickX : 0, pad ? pad->stickY : 0);
  printer_->PrintAt(300, kDebugLineY + 20, "");
}

// For 12 blocks and 0x1A2B bytes the line reads "Heap Memory 12 0x001A2B". Six hex digits are a
// minimum, so larger sizes print in full; snprintf cuts the text if the buffer is too short.
void COResidentLoadProcImp::FormatHeapLine(char* out, size_t size, uint32_t blocks, uint32_t bytes) {
  std::snprintf(out, size, "Heap Memory %d 0x%06X", static_cast<int>(blocks), bytes);
}
