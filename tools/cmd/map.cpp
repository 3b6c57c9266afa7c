// vosktool map check: builds a field over a map pack, as the game does when
// it enters the map, and lists every name the loader looked up in it.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/CMHeapMng.h"
#include "core/Lzs.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/SpawnTable.h"
#include "graphics/CMPackage.h"
#include "rules/CMSaveBlock.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"

namespace {

// Checks a map pack by running the real field loader over it with a lookup log switched on.
// ReadPack gets the bytes, and Check copies them to the game heap, wraps them in a package, sets
// map and entry in a data holder and creates the field from it. The log then gives the report and
// the exit status, and DumpSpawnTable lists the spawn records. The save block has to exist before
// the field is made and until it is gone.
const char kHelp[] =
    "usage: vosktool map check PACK --map N [--entry E]\n"
    "Loads map N (0..255) from the map pack PACK (an .lzs pack or a bare package)\n"
    "at entry E (0 by default) as a new game enters it, and lists every name the\n"
    "map loader and the map's gimmick table looked up, in order, one per line as\n"
    "'found NAME' or 'missing NAME'; then the pack's spawn table \"estNNN.bin\",\n"
    "one line per record. The sky, the placeholder and the spawn table are\n"
    "optional; every other name is required.\n"
    "Exit status: 0 when every required name is found, 1 when one is missing or\n"
    "the pack cannot be read, 2 usage.\n";

int Usage() {
  return vosktool::UsageError(kHelp);
}

// Accepts a decimal number from 0 to max that fills the whole text; on failure the target keeps
// its old value.
bool ParseNumber(const std::string& text, int32_t max, int32_t* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 0 || v > max) return false;
  *out = int32_t(v);
  return true;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The pack's bytes, decoded when it is an .lzs file; false with a message.
bool ReadPack(const std::string& path, std::vector<uint8_t>* out) {
  // Only the name's ending, in lower case, decides whether the bytes are decoded; any other file
  // is passed on as it is.
  std::vector<uint8_t> in;
  std::string error;
  if (!writers::ReadWholeFile(path, &in, &error)) {
    std::fprintf(stderr, "vosktool map: %s\n", error.c_str());
    return false;
  }
  if (!EndsWith(path, ".lzs")) {
    *out = std::move(in);
    return true;
  }
  uint32_t size = in.size() <= UINT32_MAX ? LzsDecodedSize(in.data(), uint32_t(in.size())) : kLzsError;
  // The size in the header is tested against the file's length before the buffer is made, so a
  // wrong header does not lead to a huge allocation.
  if (size != kLzsError && LzsSizePlausible(size, uint32_t(in.size()))) {
    out->resize(size);
    // A decode that yields any other length is folded into kLzsError, so one message below serves
    // every bad file.
    if (LzsDecode(in.data(), uint32_t(in.size()), out->data(), size) != size) size = kLzsError;
  } else {
    size = kLzsError;
  }
  if (size == kLzsError) std::fprintf(stderr, "vosktool map: '%s' is not a valid .lzs file\n", path.c_str());
  return size != kLzsError;
}

void DumpSpawnTable(CMPackage* pack, int32_t map) {
  // Map 7 gives "est007.bin"; with at most three digits the name and its ending zero take 11 of
  // the 16 bytes.
  char name[16];
  std::snprintf(name, sizeof name, "est%03d.bin", int(map));
  CMPackageEntry* table = CMPackage::FindEntryInChain(pack, name);
  // A pack without the table is reported and is no error, since the table is optional.
  if (!table || !table->data) {
    std::printf("spawn table %s: none\n", name);
    return;
  }
  // The number of records follows from the entry's size, not from a count kept in the table.
  const int32_t count = field::SpawnRecordCount(table->size);
  std::printf("spawn table %s: %d records\n", name, int(count));
  auto* bytes = static_cast<uint8_t*>(table->data.get());
  for (int32_t i = 0; i < count; ++i) {
    // The record is a view into the package's bytes, so it is valid only while the pack is. Record
    // 0 starts right after the header.
    const field::SpawnRecord r{bytes + field::kSpawnHeaderSize + uint32_t(i) * field::kSpawnRecordSize};
    std::printf(
        "spawn %d: kind=%u phase=%u flags=0x%02x used=%d at=%.2f,%.2f,%.2f radius=%.2f yaw=%.2f "
        "parameter=%u defeat=%u\n",
        int(i), unsigned(r.Kind()), unsigned(r.Phase()), unsigned(r.Flags()), r.InUse() ? 1 : 0, double(r.X()),
        double(r.Y()), double(r.Z()), double(r.Radius()), double(r.Yaw()), unsigned(r.ParameterWord()),
        unsigned(r.DefeatFlag()));
  }
}

// Returns the exit status, 0 or 1. Bad input is turned away before the save block and the field
// are made.
int Check(const std::string& path, int32_t map, int32_t entry) {
  std::vector<uint8_t> bytes;
  if (!ReadPack(path, &bytes)) return 1;
  // Bounds the size to 16 bytes up to 64 MiB before the heap is asked for it.
  if (bytes.size() < 16 || bytes.size() > 0x4000000) {
    std::fprintf(stderr, "vosktool map: '%s' is not a package\n", path.c_str());
    return 1;
  }
  GuestNewScope guest;
  auto* data = static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(bytes.size()), 64, 1));
  if (!data) {
    std::fprintf(stderr, "vosktool map: '%s' is larger than the game heap holds\n", path.c_str());
    return 1;
  }
  std::copy(bytes.begin(), bytes.end(), data);
  // The package owns its copy from here; the field detaches it when it goes.
  auto* pack = new CMPackage(data, uint32_t(bytes.size()), nullptr, 1);
  // Stands in for a new game's state; it is freed only after the block below has ended and the
  // field and the holder are gone.
  CreateSaveBlock();
  std::vector<COFieldProcImp::MapLookup> lookups;
  bool complete = true;
  {
    CMMapDataImp holder;
    holder.GetFieldPosition()->mapNo = uint16_t(map);
    holder.GetFieldPosition()->entryNo = uint16_t(entry);
    holder.SetPhase(0xFFFF);  // no phase pack: only the map pack is checked
    holder.SetTaskPackage(1, pack);
    // The log is on only while the field is created, so the list holds the loader's own lookups
    // and not the search for the spawn table below.
    COFieldProcImp::SetLookupLog(&lookups);
    COFieldProcImp* field = field::CreateField(0, &holder);
    COFieldProcImp::SetLookupLog(nullptr);
    std::set<std::string> listed;
    for (const auto& l : lookups) {
      // A name looked up several times is printed and judged once, at its first lookup, which
      // keeps the order of the loader.
      if (!listed.insert(l.name).second) continue;
      std::printf("%s %s\n", l.found ? "found" : "missing", l.name.c_str());
      // Only a missing required name clears the result; a missing optional one is still printed.
      complete = complete && (l.found || !l.required);
    }
    // The table is read before the field is deleted, because the field detaches the package when
    // it goes.
    DumpSpawnTable(pack, map);
    delete field;
  }
  FreeSaveBlock();
  return complete ? 0 : 1;
}

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  if (args.size() < 4 || args[0] != "check") return Usage();
  // -1 marks the map as not given. Since ParseNumber refuses negative numbers, it can only mean
  // that --map is absent, which is a usage error below.
  int32_t map = -1, entry = 0;
  // Options are name and value pairs after "check" and the pack; an option given twice keeps its
  // last value.
  for (size_t i = 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return Usage();
    const bool ok = args[i] == "--map"     ? ParseNumber(args[i + 1], 255, &map)
                    : args[i] == "--entry" ? ParseNumber(args[i + 1], 255, &entry)
                                           : false;
    if (!ok) return Usage();
  }
  if (map < 0) return Usage();
  return Check(args[1], map, entry);
}

}  // namespace

VOSKTOOL_COMMAND("map", "check a map pack for the names its map loader looks up", Run);
