// The menu's world for its tests and benchmarks: a disc with a message file
// whose every entry reads "g.i" (so a label tells which message it shows) and
// fonts made by the writers, the file manager, a render context with the
// texture registry, the pad, a recording sound manager's factory, a fixed
// clock, the text resources and the menu's texture-name table. Built once per
// program.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/CMFileMng.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "graphics/CMTexNameList.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMSoundMng.h"
#include "menu/CMNameLinePage.h"
#include "platform/Files.h"
#include "platform/GuestMemory.h"
#include "platform/Input.h"
#include "platform/Rtc.h"
#include "tests/common/GlyphPattern.h"
#include "tests/common/ProcessTempDir.h"
#include "tests/common/TextRenderWorld.h"
#include "tests/common/SoundMngFake.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/FontWriter.h"
#include "tools/writers/MessageWriter.h"
#include "ui/CMTextResource.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgSystem.h"

namespace menutest {

// The menu's glyphs never use the low eight colours.
inline writers::FontGlyph MakeGlyph(uint16_t code, uint8_t advance, uint8_t cell) {
  return MakePatternGlyph(code, advance, cell, /*set=*/8);
}

inline std::vector<uint8_t> MakeFont(uint8_t cell) {
  writers::FontImage f;
  f.cellWidth = f.cellHeight = cell;
  f.aux = {0x12345678};
  for (uint16_t c = 32; c < 127; ++c) f.glyphs.push_back(MakeGlyph(c, c == 32 ? 8 : 10, cell));
  for (uint16_t c = 0xFF01; c <= 0xFF5E; ++c) f.glyphs.push_back(MakeGlyph(c, 12, cell));
  return writers::BuildFontFile(f);
}

// The facilities read groups 131 and 132, the shops' lines groups up to 166.
inline constexpr int kGroups = 167;
inline constexpr int kEntries = 40;

// Every message (g, i) of groups below kGroups reads "g.i", but for the
// name characters of group 13.
inline writers::MessageGroups MakeMessages() {
  writers::MessageGroups g(kGroups);
  for (int group = 0; group < kGroups; ++group)
    for (int i = 0; i < kEntries; ++i)
      g[group].push_back(writers::Utf8ToUtf16((std::to_string(group) + "." + std::to_string(i)).c_str()));
  // The name keyboard reads each name character's UTF-16 from group 13.
  g[13].clear();
  for (int i = 0; i < kNameCharCount; ++i) g[13].push_back(std::u16string(1, NameChar(i)));
  return g;
}

// The menu's pictures in the order they are registered, so that each
// variant follows its base picture and item n's icon is "IDtop" + n.
inline const char* const kPictureNames[] = {
    "IDtop", "ItemU01", "ItemU02", "ItemU03", "ItemU04", "ItemU05", "ItemU06", "ItemU07", "ItemU08", "ItemU09",
    "ItemU10", "ItemU11", "ItemU12", "ItemU13", "ItemU14", "ItemU15", "ItemU16", "ItemU17", "ItemU18", "ItemU19",
    "ItemU20", "ItemU21", "ItemU22", "ItemU23", "ItemU24", "ItemU25", "ItemU26", "ItemU27", "ItemU28", "ItemU29",
    "ItemE01", "ItemE02", "ItemE03", "ItemE04", "ItemE05", "ItemE06", "ItemE07", "ItemE08", "ItemE09", "ItemE10",
    "ItemE11", "ItemE12", "ItemE13", "ItemE14", "ItemE15", "ItemE16", "ItemE17", "ItemE18", "ItemE19", "ItemE20",
    "ItemE21", "ItemE22", "ItemE23", "ItemE24", "ItemE25", "ItemE26", "ItemE27", "ItemE28", "ItemE29", "ItemE30",
    "ItemE31", "ItemK01", "ItemK02", "ItemK03", "ItemK04", "ItemK05", "ItemK06", "ItemK07", "ItemK08", "ItemK09",
    "ItemK10", "ItemK11", "ItemK12", "ItemK13", "ItemK14", "ItemK15", "waku", "pmenuwin", "pmenuwin1", "pmenuwin2",
    "pmenuwin3", "pmenuwin4", "pmenuwin5", "pmenuicon", "pmenuicon1", "state", "gage", "gage01", "gage02",
    "gage03", "gage04", "gage05", "gage07", "select", "select1", "select2"};
inline constexpr int kPictureCount = sizeof(kPictureNames) / sizeof(kPictureNames[0]);

// A texture-name table of copies of the names, closed by the end marker;
// kept for the program.
inline CMTexNameEntry* MakeNameTable(const char* const* names, int count) {
  auto* n = new CMTexNameEntry[count + 1];
  for (int i = 0; i < count; ++i) {
    char* text = new char[std::strlen(names[i]) + 1];
    std::strcpy(text, names[i]);
    n[i] = {Ptr32<const char>(text), 0};
  }
  n[count] = {Ptr32<const char>(kTexNameEnd), 0};
  return n;
}

struct World {
  bool ok = true;  // every file written and the disc set
  std::string usrdir;
  VtgContext* ctx = nullptr;
  CMTexNameEntry* names = nullptr;  // guest memory, closed by the end marker
};

inline World& TheWorld() {
  static World w = [] {
    World w;
    const std::string root = ProcessTempDir("vosk-menu");
    w.usrdir = root + "/disc/PSP_GAME/USRDIR";
    std::filesystem::create_directories(w.usrdir + "/dvdtest");
    std::string err;
    const auto messages = writers::BuildMessageFile(MakeMessages());
    for (const char* name : {"MessUsa.dat", "MessJpn.dat"})
      w.ok &= writers::WriteWholeFile(w.usrdir + "/dvdtest/" + name, messages, &err);
    for (const char* name : {"voskfontUsa.dat", "voskfont.dat"})
      w.ok &= writers::WriteWholeFile(w.usrdir + "/dvdtest/" + name, MakeFont(16), &err);
    for (const char* name : {"voskfont10x10Usa.dat", "voskfont10x10.dat"})
      w.ok &= writers::WriteWholeFile(w.usrdir + "/dvdtest/" + name, MakeFont(10), &err);
    w.ok &= hostfs::SetDisc(root + "/disc");
    w.ctx = testutil::StartTextRenderWorld("menu test render context");
    static const rtc::DateTime kNoon = {2026, 6, 1, 12, 0, 0, 0};
    rtc::SetFixedTime(&kNoon);
    w.names = MakeNameTable(kPictureNames, kPictureCount);
    BindSoundMng(MakeSoundMngFake);
    return w;
  }();
  return w;
}

// The game's button bits as the host pad reports them in the current
// language.
inline uint32_t HostButtons(uint16_t word) {
  struct Map {
    uint16_t from;
    uint32_t to;
  };
  static constexpr Map kMap[] = {
      {kPadUp, input::kButtonUp},         {kPadDown, input::kButtonDown},     {kPadLeft, input::kButtonLeft},
      {kPadRight, input::kButtonRight},   {kPadTriangle, input::kButtonTriangle},
      {kPadSquare, input::kButtonSquare}, {kPadL, input::kButtonL},           {kPadR, input::kButtonR},
      {kPadSelect, input::kButtonSelect}, {kPadStart, input::kButtonStart},   {kPadConfirm, input::kButtonCross},
      {kPadCancel, input::kButtonCircle},
  };
  uint32_t out = 0;
  for (const Map& m : kMap)
    if (word & m.from) out |= m.to;
  // Japanese, Chinese and Korean confirm with circle.
  const int language = GetSystemConfig()->GetLanguage();
  if (language == 0 || language == 2 || language == 3) {
    const uint32_t cross = out & input::kButtonCross, circle = out & input::kButtonCircle;
    out &= ~(input::kButtonCross | input::kButtonCircle);
    if (cross) out |= input::kButtonCircle;
    if (circle) out |= input::kButtonCross;
  }
  return out;
}

}  // namespace menutest
