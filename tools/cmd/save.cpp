// vosktool save: decodes a save file "DATA.BIN" into key=value lines, and
// builds one of any version 6..11 from `key = value` lines with the same keys
// (fields not named take a new game's values).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/CMSystemConfig.h"
#include "core/CMWString.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMSaveLayout.h"
#include "rules/CTCharStatus.h"
#include "rules/CTPossessions.h"
#include "rules/TechniqueTable.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"

namespace {

const char kHelp[] =
    "usage: vosktool save dump DATA.BIN\n"
    "       vosktool save build TEXT OUT [--version N]\n"
    "dump prints the header, settings, process-manager position, every save\n"
    "block field, the map data holder's state, the event variables and both end\n"
    "markers as key=value lines; a file the verify pass rejects prints\n"
    "'broken: REASON' and exits 1. build writes a 2816-byte file of version N\n"
    "(6..11, default 11) from 'key = value' lines with the same keys; '#' starts\n"
    "a comment; lists are numbers separated by spaces or commas; fields not named\n"
    "take a new game's values.\n";

using namespace saveblock;

// A save block field: its key, offset, element size (1, 2, 4; 0 a float) and
// element count; counts over 64 print as hex bytes.
struct Field {
  const char* key;
  uint32_t offset;
  uint32_t size;
  uint32_t count;
};

constexpr uint32_t P = kPossessions;
// Dump prints these fields in this order and Apply looks keys up in the same table, so a row added
// here works in both directions. Name, pouch, store and event flags are stored in the block too
// but have code of their own.
const Field kFields[] = {
    {"money", P + possessions::kMoney, 4, 1},
    {"stored_money", P + possessions::kStoredMoney, 4, 1},
    {"iron", P + possessions::kIron, 2, 1},
    {"stored_iron", P + possessions::kStoredIron, 2, 1},
    {"techniques", P + possessions::kTechniques, 1, 169},
    {"store_level", P + possessions::kStoreLevel, 4, 1},
    {"hp", kHp, 0, 1},
    {"max_hp", kMaxHp, 2, 1},
    {"experience", kExperience, 2, 1},
    {"growth", kGrowth, 2, 3},
    {"stats", kStats, 1, 6},
    {"level", kLevel, 1, 1},
    {"element", kElement, 1, 1},
    {"proficiency", kProficiency, 2, 5},
    {"gauge", kGauge, 2, 1},
    {"gauge_ticks", kGaugeTicks, 2, 1},
    {"status_bits", kPacked, 4, 1},
    {"ailments", kAilments, 2, 4},
    {"stat_down_stat", kStatDownStat, 1, 1},
    {"stat_down_amount", kStatDownAmount, 1, 1},
    {"element_levels", kElementLevels, 1, 5},
    {"spare_byte", kSpareByte, 1, 1},
    {"buff_timers", kBuffTimers, 4, 3},
    {"item17_timer", kItem17Timer, 2, 1},
    {"regen_timer", kRegenTimer, 2, 1},
    {"gauge_regen_timer", kGaugeRegenTimer, 2, 1},
    {"weapon", kWeapon, 1, 1},
    {"accessories", kAccessories, 1, 2},
    {"chain_cursor", kChainCursor, 1, 1},
    {"chain_step", kChainStep, 1, 1},
    {"chain_slots", kChainSlots, 1, 12},
    {"quick_cursor", kQuickCursor, 1, 1},
    {"quick_slots", kQuickSlots, 1, 6},
    {"charge_level", kChargeLevel, 1, 1},
    {"pad", kChargeLevel + 1, 1, 1},
    {"defeats", kDefeats, 4, 1},
    {"play_time", kPlayTime, 4, 1},
    {"notice", kNotice, 4, 1},
    {"special_progress", kSpecialProgress, 2, 5},
    {"special_chains", kSpecialCopy, 1, 50},
    {"learned", kLearned, 1, 720},
    {"page_a", kPageA, 1, kPageRecordA},
    {"page_b", kPageB, 1, kPageRecordB},
    {"map_points", kMapPoints, 1, 32},
    {"flags_tail", kEventFlagsEnd, 4, 1},
};

std::string Hex(const uint8_t* p, uint32_t n) {
  std::string s;
  char b[3];
  for (uint32_t i = 0; i < n; ++i) std::snprintf(b, sizeof b, "%02x", p[i]), s += b;
  return s;
}

// Nine significant digits are enough to bring back the same 32-bit float when build reads the
// text.
std::string Float(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
  return b;
}

// A size of 0 picks the float path and ignores count. Long fields become hex, but techniques, 169
// bytes, stays a decimal list; Apply makes the same exception, and the two tests must agree.
// Numbers print unsigned.
std::string FieldText(const uint8_t* block, const Field& f) {
  if (f.size == 0) return Float(BlockGetFloat(block, f.offset));
  if (f.count > 64 && f.key != std::string("techniques")) return Hex(block + f.offset, f.count);
  std::string s;
  for (uint32_t i = 0; i < f.count; ++i) {
    const uint32_t at = f.offset + f.size * i;
    const uint32_t v = f.size == 1 ? block[at] : f.size == 2 ? BlockGet16(block, at) : BlockGet32(block, at);
    s += (i ? "," : "") + std::to_string(v);
  }
  return s;
}

// The loop leaves the last unit at 0, so the string is terminated even when the stored name fills
// its field.
std::string NameText(const uint8_t* block) {
  uint16_t units[kNameUnits] = {};
  for (uint32_t i = 0; i + 1 < kNameUnits; ++i) units[i] = BlockGet16(block, kName + 2 * i);
  CMWString s;
  s.Assign(units, kNameUnits);
  char utf8[128] = {};
  s.ToUtf8(utf8, sizeof utf8);
  return utf8;
}

// Exits with 2 when the file cannot be read and with 1 when it reads but is not a valid save.
// Parts that came with a later version are left out for older files: version 7 prints event.c but
// no settings and no holder.map.
int Dump(const std::string& path) {
  std::vector<uint8_t> data;
  std::string reason;
  if (!writers::ReadRegularFile(path, writers::kMaxInputBytes, &data, &reason)) {
    std::fprintf(stderr, "vosktool save: %s\n", reason.c_str());
    return 2;
  }
  // The size is capped one byte past the limit, which still shows that a file is too long: 5000
  // bytes become 2817, more than 2816. The buffer is then brought to a fixed length, a short file
  // being filled up with zeros, while DecodeSaveFile is told the size that was read.
  const uint32_t size = static_cast<uint32_t>(std::min<size_t>(data.size(), kSaveDataSize + 1));
  data.resize(kSaveDataSize + 1);
  SaveFileContents c;
  if (size > kSaveDataSize) reason = "longer than 2816 bytes";
  if (!reason.empty() || !DecodeSaveFile(data.data(), size, &c, &reason)) {
    std::printf("broken: %s\n", reason.c_str());
    return 1;
  }
  const uint32_t v = c.header.version;
  std::printf("version=%u\ncleared=%u\nclear_count=%u\nheader_area=%u\n", v, c.header.cleared, c.header.clearCount,
              c.header.areaId);
  if (v >= 8) {
    const SavedSettings& s = c.settings;
    std::printf("settings.option_a=%u\nsettings.option_b=%u\nsettings.option_c=%u\nsettings.option_d=%u\n", s.optionA,
                s.optionB, s.optionC, s.optionD);
    std::printf("settings.option_e=%u\nsettings.se_vol=%s\nsettings.music_vol=%s\nsettings.voice_vol=%s\n", s.optionE,
                Float(s.seVol).c_str(), Float(s.musicVol).c_str(), Float(s.voiceVol).c_str());
  }
  std::printf("entry=%u\narea=%u\nmap=%u\n", c.eventEntry, c.areaId, c.mapNo);
  const CMMapDataSaveFields& h = c.holder;
  std::printf("holder.player=%s,%s,%s\n", Float(h.player[0]).c_str(), Float(h.player[1]).c_str(),
              Float(h.player[2]).c_str());
  if (v >= 6)
    std::printf("holder.companion=%s,%s,%s\n", Float(h.companion[0]).c_str(), Float(h.companion[1]).c_str(),
                Float(h.companion[2]).c_str());
  if (v >= 9)
    std::printf("holder.map=%u\nholder.entry=%u\nholder.spare=%u\nholder.phase=%u\n", h.mapNo, h.entryNo, h.spare,
                h.phase);
  // The event variables are one array cut into three parts: n at bytes 0..119, b at 120..375 and c
  // at 376..887. Apply uses the same offsets and sizes.
  std::printf("event.n=%s\nevent.b=%s\n", Hex(c.eventVariables, 120).c_str(), Hex(c.eventVariables + 120, 256).c_str());
  if (v >= 7) std::printf("event.c=%s\n", Hex(c.eventVariables + 376, 512).c_str());
  const uint8_t* b = c.block;
  std::printf("name=%s\n", NameText(b).c_str());
  for (const Field& f : kFields) std::printf("%s=%s\n", f.key, FieldText(b, f).c_str());
  for (int32_t e = 0; e < kPouchEntries; ++e) {
    // An entry takes four bytes: a 16-bit item number, then two single bytes. Item 0 means an
    // empty entry, which is not printed.
    const uint8_t* p = b + P + possessions::kPouch + 4 * e;
    if (BlockGet16(p, 0)) std::printf("pouch.%d=%u:%u:%u\n", e, BlockGet16(p, 0), p[2], p[3]);
  }
  for (int32_t e = 0; e < kStoreEntries; ++e) {
    const uint8_t* p = b + P + possessions::kStore + 4 * e;
    // A store entry is printed when either part is set, so a byte left beside item 0 still shows.
    if (BlockGet16(p, 0) || p[2]) std::printf("store.%d=%u:%u\n", e, BlockGet16(p, 0), p[2]);
  }
  std::string flags;
  // Flag n is bit n % 32 of the 32-bit word n / 32: flag 37 is bit 5 of word 1.
  for (int32_t n = 0; n < kEventFlagCount; ++n)
    if (BlockGet32(b, kEventFlags + 4 * (n / 32)) >> (n % 32) & 1)
      flags += (flags.empty() ? "" : ",") + std::to_string(n);
  std::printf("event_flags=%s\n", flags.c_str());
  std::printf("marker_a=%u\nmarker_b=%u\n", kStreamEndMarker, kStreamEndMarker);
  return 0;
}

// ---- build ----

bool Numbers(const std::string& text, std::vector<double>* out) {
  // Commas and colons count as blanks, so the 5:3:1 form of a pouch entry splits into three
  // numbers. Empty text succeeds with an empty list, which lets an empty event_flags line clear
  // the flags. On failure out may already hold the numbers before the bad word, so the caller must
  // look at the result first.
  std::string t = text;
  for (char& ch : t)
    if (ch == ',' || ch == ':') ch = ' ';
  std::istringstream in(t);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const double v =
        word.rfind("0x", 0) == 0 ? double(std::strtoul(word.c_str(), &end, 16)) : std::strtod(word.c_str(), &end);
    if (!end || *end != 0 || !std::isfinite(v)) return false;
    out->push_back(v);
  }
  return true;
}

// Needs exactly two characters a byte, so 120 bytes take 240. Bytes are stored as they are read: a
// bad pair leaves those before it changed, and Build then stops on the error without writing a
// file.
bool HexBytes(const std::string& text, uint8_t* out, uint32_t n) {
  if (text.size() != 2 * n) return false;
  for (uint32_t i = 0; i < n; ++i) {
    char* end = nullptr;
    const std::string pair = text.substr(2 * i, 2);
    out[i] = static_cast<uint8_t>(std::strtoul(pair.c_str(), &end, 16));
    if (!end || *end != 0) return false;
  }
  return true;
}

// Turns UTF-8 into 16-bit units and stores at most 15 of them, so the last of the 16 units in the
// 32-byte field stays 0. The three bytes E3 81 82 give 3 << 12 | 1 << 6 | 2 = 0x3042.
void PutName(uint8_t* block, const std::string& utf8) {
  std::vector<uint16_t> units;
  for (size_t i = 0; i < utf8.size() && units.size() < 15;) {
    const uint8_t c = static_cast<uint8_t>(utf8[i]);
    uint32_t cp = c, len = 1;
    if (c >= 0xE0 && i + 2 < utf8.size())
      cp = (c & 15u) << 12 | (utf8[i + 1] & 63u) << 6 | (utf8[i + 2] & 63u), len = 3;
    else if (c >= 0xC0 && i + 1 < utf8.size())
      cp = (c & 31u) << 6 | (utf8[i + 1] & 63u), len = 2;
    units.push_back(static_cast<uint16_t>(cp));
    i += len;
  }
  std::memset(block + kName, 0, 32);
  for (size_t i = 0; i < units.size(); ++i) BlockSet16(block, kName + 2 * static_cast<uint32_t>(i), units[i]);
}

// A new game's state: a fresh block with the player's status stored into it.
void NewGame(SaveFileContents* c) {
  // The save block is one shared object, so the order counts: create it, store the status, copy it
  // out, free it. StoreStatusToSaveBlock is not handed the status, so the call stands while player
  // is in scope.
  CreateSaveBlock();
  {
    CTCharStatus player(kPlayerTypeId, 0);
    StoreStatusToSaveBlock();
  }
  std::memcpy(c->block, GetSaveBlock(), kSaveBlockSize);
  FreeSaveBlock();
  CMSystemConfig config;
  config.SetDefaults();
  c->settings.optionA = config.GetOptionA();
  c->settings.optionB = config.GetOptionB();
  c->settings.optionC = config.GetOptionC();
  c->settings.optionD = config.GetOptionD();
  c->settings.optionE = static_cast<uint8_t>(config.GetOptionE());
  c->settings.seVol = config.GetSeVol();
  c->settings.musicVol = config.GetMusicVol();
  c->settings.voiceVol = config.GetEventVoiceVol();
}

// Sets what key names from value. Build ignores the return value and looks at error alone, so a
// path that returns false must fill in the text. The value is parsed as numbers up front; keys
// with hex or text values ignore that result.
bool Apply(SaveFileContents* c, const std::string& key, const std::string& value, std::string* error) {
  std::vector<double> n;
  const bool numeric = Numbers(value, &n);
  auto want = [&](size_t count) {
    if (numeric && n.size() == count) return true;
    *error = "'" + key + "' needs " + std::to_string(count) + " number(s)";
    return false;
  };
  uint8_t* b = c->block;
  // Going through int64_t drops the fraction and keeps the low eight bits: 300 becomes 44, -1
  // becomes 255 and 2.9 becomes 2.
  auto u8 = [](double v) { return static_cast<uint8_t>(static_cast<int64_t>(v)); };
  // The comma operator makes the result true even when the value stored is 0; the assignment alone
  // would report failure.
  if (key == "version") return want(1) && ((c->header.version = static_cast<uint32_t>(n[0])), true);
  if (key == "cleared") return want(1) && ((c->header.cleared = u8(n[0])), true);
  if (key == "clear_count") return want(1) && ((c->header.clearCount = u8(n[0])), true);
  if (key == "header_area") return want(1) && ((c->header.areaId = u8(n[0])), true);
  if (key == "entry") return want(1) && ((c->eventEntry = u8(n[0])), true);
  if (key == "area") {
    if (!want(1)) return false;
    // The area key also sets the header's copy, so a header_area line has to follow it to hold a
    // different value.
    c->areaId = u8(n[0]);
    c->header.areaId = c->areaId;
    return true;
  }
  if (key == "map") return want(1) && ((c->mapNo = u8(n[0])), true);
  SavedSettings& s = c->settings;
  if (key == "settings.option_a") return want(1) && ((s.optionA = u8(n[0]) & 1), true);
  if (key == "settings.option_b") return want(1) && ((s.optionB = u8(n[0]) & 1), true);
  if (key == "settings.option_c") return want(1) && ((s.optionC = u8(n[0]) & 1), true);
  if (key == "settings.option_d") return want(1) && ((s.optionD = u8(n[0]) & 1), true);
  if (key == "settings.option_e") return want(1) && ((s.optionE = u8(n[0]) & 3), true);
  if (key == "settings.se_vol") return want(1) && ((s.seVol = static_cast<float>(n[0])), true);
  if (key == "settings.music_vol") return want(1) && ((s.musicVol = static_cast<float>(n[0])), true);
  if (key == "settings.voice_vol") return want(1) && ((s.voiceVol = static_cast<float>(n[0])), true);
  CMMapDataSaveFields& h = c->holder;
  if (key == "holder.player" || key == "holder.companion") {
    if (!want(3)) return false;
    float* p = key == "holder.player" ? h.player : h.companion;
    for (int i = 0; i < 3; ++i) p[i] = static_cast<float>(n[i]);
    return true;
  }
  if (key == "holder.map") return want(1) && ((h.mapNo = u8(n[0])), true);
  if (key == "holder.entry") return want(1) && ((h.entryNo = u8(n[0])), true);
  if (key == "holder.spare") return want(1) && ((h.spare = u8(n[0])), true);
  if (key == "holder.phase") return want(1) && ((h.phase = u8(n[0]) & 3), true);
  if (key == "event.n" || key == "event.b" || key == "event.c") {
    const uint32_t at = key == "event.n" ? 0 : key == "event.b" ? 120 : 376;
    const uint32_t size = key == "event.n" ? 120 : key == "event.b" ? 256 : 512;
    if (HexBytes(value, c->eventVariables + at, size)) return true;
    *error = "'" + key + "' needs " + std::to_string(size) + " bytes in hex";
    return false;
  }
  if (key == "name") {
    PutName(b, value);
    return true;
  }
  if (key == "event_flags") {
    if (!numeric) return want(0);
    // The line replaces the flags set so far rather than adding to them, and the clearing runs
    // from the first flag word to the end of the block.
    std::memset(b + kEventFlags, 0, kSaveBlockSize - kEventFlags);
    for (double f : n) {
      if (f < 0 || f >= kEventFlagCount) {
        *error = "event flag " + std::to_string(static_cast<int64_t>(f)) + " outside 0..511";
        return false;
      }
      const int32_t k = static_cast<int32_t>(f);
      BlockSet32(b, kEventFlags + 4 * (k / 32), BlockGet32(b, kEventFlags + 4 * (k / 32)) | 1u << (k % 32));
    }
    return true;
  }
  if (key.rfind("pouch.", 0) == 0 || key.rfind("store.", 0) == 0) {
    const bool pouch = key[0] == 'p';
    const int32_t e = std::atoi(key.c_str() + 6);
    // The index is tested first, so want runs for an existing entry alone. When want has failed,
    // its message is kept; an empty error means the index was out of range.
    if (e < 0 || e >= (pouch ? kPouchEntries : kStoreEntries) || !want(pouch ? 3 : 2)) {
      if (error->empty()) *error = "no entry '" + key + "'";
      return false;
    }
    uint8_t* p = b + P + (pouch ? possessions::kPouch : possessions::kStore) + 4 * static_cast<uint32_t>(e);
    BlockSet16(p, 0, static_cast<uint16_t>(n[0]));
    p[2] = u8(n[1]);
    if (pouch) p[3] = u8(n[2]);
    return true;
  }
  for (const Field& f : kFields) {
    if (key != f.key) continue;
    if (f.size == 0) return want(1) && (BlockSetFloat(b, f.offset, static_cast<float>(n[0])), true);
    if (f.count > 64 && key != "techniques") {
      if (HexBytes(value, b + f.offset, f.count)) return true;
      *error = "'" + key + "' needs " + std::to_string(f.count) + " bytes in hex";
      return false;
    }
    if (!want(f.count)) return false;
    for (uint32_t i = 0; i < f.count; ++i) {
      const uint32_t at = f.offset + f.size * i;
      // The detour through int64_t lets the full unsigned 32-bit range through and wraps
      // negatives: -1 becomes 0xFFFFFFFF, cut to 65535 for a two-byte field.
      const uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(n[i]));
      if (f.size == 1)
        b[at] = static_cast<uint8_t>(v);
      else if (f.size == 2)
        BlockSet16(b, at, static_cast<uint16_t>(v));
      else
        BlockSet32(b, at, v);
    }
    return true;
  }
  *error = "unknown key '" + key + "'";
  return false;
}

// Blank text gives an empty string. Carriage returns count as blanks so that files with CRLF line
// ends read the same.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Starts from a new game's contents and lays the text's lines over them in order, so a later line
// wins over an earlier one with the same key. The first bad line ends the build before the output
// is touched.
int Build(const std::string& textPath, const std::string& outPath, int version) {
  std::string text, err;
  // A save's text is a few hundred lines; a megabyte is far past any.
  if (!writers::ReadRegularFile(textPath, uint64_t{1} << 20, &text, &err)) {
    std::fprintf(stderr, "vosktool save: %s\n", err.c_str());
    return 2;
  }
  std::istringstream in(text);
  SaveFileContents c;
  NewGame(&c);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    // The comment is cut before the line is split, so a value, a name included, cannot contain #.
    if (hash != std::string::npos) line.resize(hash);
    line = Trim(line);
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    std::string error;
    if (eq == std::string::npos)
      error = "no '='";
    else
      Apply(&c, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), &error);
    if (!error.empty()) {
      std::fprintf(stderr, "vosktool save: %s:%d: %s\n", textPath.c_str(), number, error.c_str());
      return 2;
    }
  }
  // --version overrides a version line in the text; 0 means it was not given. The range test comes
  // after, because the text may have set the version too.
  if (version) c.header.version = static_cast<uint32_t>(version);
  if (c.header.version < kOldestSaveVersion || c.header.version > kSaveVersion) {
    std::fprintf(stderr, "vosktool save: version %u outside 6..11\n", c.header.version);
    return 2;
  }
  std::vector<uint8_t> data(kSaveDataSize, 0);
  if (!EncodeSaveFile(c, data.data())) {
    std::fprintf(stderr, "vosktool save: the data does not fit the file\n");
    return 1;
  }
  // Whole or not at all, and a device or link named as the output kept.
  if (!writers::WriteWholeFile(outPath, data, &err)) {
    std::fprintf(stderr, "vosktool save: %s\n", err.c_str());
    return 2;
  }
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  if ((args.size() == 3 || args.size() == 5) && args[0] == "build") {
    int version = 0;
    if (args.size() == 5) {
      if (args[3] != "--version") return vosktool::UsageError(kHelp);
      version = std::atoi(args[4].c_str());
      // This also stops a version that is not a number: atoi turns it into 0, which Build would
      // take as not given.
      if (version < 6 || version > 11) {
        std::fprintf(stderr, "vosktool save: version %s outside 6..11\n", args[4].c_str());
        return 2;
      }
    }
    return Build(args[1], args[2], version);
  }
  return vosktool::UsageError(kHelp);
}

}  // namespace

VOSKTOOL_COMMAND("save", "decode a save file DATA.BIN, or build one from key = value lines", Run);
