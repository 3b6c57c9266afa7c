// The UI tests' world: a disc folder with a message file and font data made
// by the writers, the file manager over it, a render context with the texture
// registry, the pad, and the text resources. Built once per test program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/CMFileMng.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "graphics/CMTexRegistry.h"
#include "platform/Files.h"
#include "platform/GuestMemory.h"
#include "tests/common/GlyphPattern.h"
#include "tests/common/ProcessTempDir.h"
#include "tests/common/TextRenderWorld.h"
#include "tests/common/VramFrame.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/FontWriter.h"
#include "tools/writers/MessageWriter.h"
#include "ui/CMTextResource.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgSystem.h"

namespace uitest {

inline writers::FontGlyph MakeGlyph(uint16_t code, uint8_t advance, uint8_t cell) {
  return MakePatternGlyph(code, advance, cell);
}

// Codes 32..126 advance 10 (space 8), U+3000 14, full-width digits 12.
inline std::vector<uint8_t> MakeFont(uint8_t cell, uint32_t extraCodes = 0) {
  writers::FontImage f;
  f.cellWidth = f.cellHeight = cell;
  f.aux = {0x12345678};
  for (uint16_t c = 32; c < 127; ++c) f.glyphs.push_back(MakeGlyph(c, c == 32 ? 8 : 10, cell));
  f.glyphs.push_back(MakeGlyph(0x3000, 14, cell));
  for (uint16_t c = 0xFF10; c <= 0xFF19; ++c) f.glyphs.push_back(MakeGlyph(c, 12, cell));
  for (uint32_t i = 0; i < extraCodes; ++i) f.glyphs.push_back(MakeGlyph(static_cast<uint16_t>(0x4E00 + i), 11, cell));
  return writers::BuildFontFile(f);
}

inline std::u16string U(const char* s) { return writers::Utf8ToUtf16(s); }

// Groups 6, 7, 16, 20-23 and 1555 hold probes named after their place.
inline writers::MessageGroups MakeMessages() {
  writers::MessageGroups g(1556);
  g[6] = {U("Confirm"), U("Back")};
  g[7] = {U("Save the game?"), U("Saving now"), U("Yes"), U("No"), U("OK")};
  g[16] = {U("\x02 x\x01"), U("\x01 Gold"), U("\x01 XP"), U("[\x02]"), U("<\x02>"), U("<\x02> x10")};
  g[20] = {U("twenty-0"), U("twenty-1")};
  for (int i = 0; i < 169; ++i) g[21].push_back(U(("equip" + std::to_string(i)).c_str()));
  for (int i = 0; i < 55; ++i) g[22].push_back(U(("mat" + std::to_string(i)).c_str()));
  for (int i = 0; i < 75; ++i) g[23].push_back(U(("item" + std::to_string(i + 1)).c_str()));
  for (int i = 0; i < 75; ++i) g[1555].push_back(U(("kor" + std::to_string(i + 1)).c_str()));
  return g;
}

struct World {
  std::string root;
  std::string usrdir;
  VtgContext* ctx = nullptr;

  void Write(const std::string& name, const std::vector<uint8_t>& data) const {
    std::filesystem::create_directories(std::filesystem::path(usrdir + "/" + name).parent_path());
    std::string err;
    EXPECT_TRUE(writers::WriteWholeFile(usrdir + "/" + name, data, &err)) << err;
  }
};

inline World& TheWorld() {
  static World w = [] {
    World w;
    w.root = ProcessTempDir("vosk-ui");
    w.usrdir = w.root + "/disc/PSP_GAME/USRDIR";
    std::filesystem::create_directories(w.usrdir);
    const auto messages = writers::BuildMessageFile(MakeMessages());
    w.Write("dvdtest/MessUsa.dat", messages);
    w.Write("dvdtest/MessJpn.dat", messages);
    w.Write("dvdtest/MessKor.dat", messages);
    w.Write("dvdtest/voskfontUsa.dat", MakeFont(16, 300));
    w.Write("dvdtest/voskfont.dat", MakeFont(16, 300));
    w.Write("dvdtest/voskfontKor.dat", MakeFont(16));
    w.Write("dvdtest/voskfont10x10Usa.dat", MakeFont(10));
    w.Write("dvdtest/voskfont10x10.dat", MakeFont(10));
    EXPECT_TRUE(hostfs::SetDisc(w.root + "/disc"));
    w.ctx = testutil::StartTextRenderWorld("ui test render context");
    return w;
  }();
  return w;
}

// Runs the language's text resources for one test and restores language 1.
class LanguageScope {
 public:
  explicit LanguageScope(int language) {
    CMSystemConfig::SetHostLanguage(language);
    CMTextResource::Create();
  }
  ~LanguageScope() {
    CMSystemConfig::SetHostLanguage(-1);
    CMTextResource::Create();
  }
};

// A window manager for one test.
class WithManager : public ::testing::Test {
 protected:
  void SetUp() override {
    TheWorld();
    CMWindowMng::Create(CMWindowMng::kPlain);
    ASSERT_NE(GetWindowMng(), nullptr);
  }
  void TearDown() override { CMWindowMng::Destroy(); }
};

}  // namespace uitest

#include <cstring>
#include <functional>

#include "platform/ge/GeInterpreter.h"
#include "platform/ge/GeRegs.h"
#include "vtg/VtgRenderQueue.h"

namespace uitest {

// One frame of window drawing between BeginDraw and EndDraw, run into VRAM.
inline void RenderFrame(const std::function<void(VtgPacket*)>& draw) {
  VtgContext* ctx = TheWorld().ctx;
  VtgContext__BeginFrame(ctx);
  VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
  GetWindowMng()->BeginDraw(packet);
  draw(packet);
  GetWindowMng()->EndDraw(packet);
  VtgContext__EndFrame(ctx);
  RunFrameIntoVram(ctx);
}

// ABGR of a frame-buffer pixel.
inline uint32_t Pixel(int x, int y) { return VramPixel(x, y); }

// The bounding box of pixels whose colour is not black: x0, y0, x1, y1 (exclusive).
struct Box {
  int x0 = 480, y0 = 272, x1 = 0, y1 = 0;
};
inline Box Covered() {
  Box b;
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 480; ++x)
      if (Pixel(x, y) & 0xFFFFFF)
        b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1), std::max(b.y1, y + 1)};
  return b;
}

}  // namespace uitest
