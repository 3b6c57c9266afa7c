// Frame dumps: a captured frame replays to the same picture, and malformed
// dump files are refused with a message.
#include "platform/ge/GeDump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "GeTestKit.h"

namespace {

using namespace getest;

TEST(GeDump, CapturedFrameReplaysToTheSamePicture) {
  Guest mem;
  // A textured sprite (texture in RAM), a CLUT load and a call list.
  auto* tex = mem.Alloc<uint8_t>(64);
  // 37 is odd, so the 64 bytes all differ modulo 256 and each texel picks its own palette entry; i
  // = 7 gives 259, stored as 3.
  for (int i = 0; i < 64; ++i) tex[i] = static_cast<uint8_t>(i * 37);
  auto* pal = mem.Alloc<uint32_t>(256 * 4);
  // High entries carry out of the low 24 bits, but only into alpha bits already set: entry 255 is
  // 0xFF0201FB.
  for (uint32_t i = 0; i < 256; ++i) pal[i] = 0xFF000000u | i * 0x010305u;
  auto* sub = mem.Alloc<uint32_t>(64);
  ListWriter ws(sub);
  auto* v = mem.Alloc<TexVertex>(2 * sizeof(TexVertex));
  // The 8 x 8 texture is stretched over pixels 10 to 89 both ways, which takes in the pixel (50,
  // 50) checked at the end.
  v[0] = {0, 0, 10, 10, 0}, v[1] = {8, 8, 90, 90, 0};
  ws.Draw(6, 0x800102, 2, v);
  ws.Ret();
  ListWriter w(mem.Alloc<uint32_t>(256));
  Targets(w);
  uint32_t pa = guest::ToGuest(pal), ta = guest::ToGuest(tex);
  w.Cmd(kClutMode, 3 | 0xFF00), w.Cmd(kCbp, pa), w.Cmd(kCbph, pa >> 8), w.Cmd(kClutLoad, 32);
  // Bits 24 to 27 of the address go to bits 16 to 19 of the width word: 0x08801000 with a width of
  // 8 gives 0x080008. The size word holds powers of two, 3 for 8 texels.
  w.Cmd(kTexFormat, 5), w.Cmd(kTbp0, ta), w.Cmd(kTbw0, (ta >> 8 & 0x0F0000) | 8), w.Cmd(kTsize0, 3 | 3 << 8);
  w.Cmd(kTexFunc, 3), w.Cmd(kTextureOn, 1);
  w.Call(guest::ToGuest(sub));
  w.End();

  Engine engine;
  FrameDump dump;
  ASSERT_EQ(RunAndCapture(engine, w.Start(), dump).end, RunEnd::kEnd);
  Image first;
  // The first picture has to be read here, before the reset wipes the memory it was drawn into.
  ASSERT_TRUE(ReadFrame(0, 512, 3, 480, 272, false, first));
  std::string err, path = "roundtrip.gedump";
  ASSERT_TRUE(WriteDump(path, dump, &err)) << err;

  mem.Reset();  // nothing of the frame is left in guest memory
  FrameDump loaded;
  ASSERT_TRUE(ReadDump(path, loaded, &err)) << err;
  EXPECT_EQ(loaded.entry, dump.entry);
  EXPECT_EQ(loaded.records.size(), dump.records.size());
  // A new engine has none of the registers or palette the first one loaded, so the dump has to
  // bring them.
  Engine replay;
  EXPECT_EQ(ReplayDump(replay, loaded).end, RunEnd::kEnd);
  Image second;
  ASSERT_TRUE(ReadFrame(0, 512, 3, 480, 272, false, second));
  EXPECT_EQ(first.rgba, second.rgba);
  // Two blank pictures would also be equal; this shows that the sprite was drawn.
  EXPECT_NE(Pixel(50, 50), 0u);
}

TEST(GeDump, MalformedFilesAreRefused) {
  Guest mem;
  ListWriter w(mem.Alloc<uint32_t>(16));
  w.End();
  Engine engine;
  FrameDump dump;
  RunAndCapture(engine, w.Start(), dump);
  std::string path = "good.gedump", err;
  ASSERT_TRUE(WriteDump(path, dump, &err));
  std::vector<uint8_t> good;
  {
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // An int, so that a 0xFF byte is not taken for EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF) good.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  FrameDump out;
  // The unchanged bytes must parse, or the refusals below would prove nothing about the changes
  // made.
  ASSERT_TRUE(ParseDump(good.data(), good.size(), out, &err)) << err;
  struct Case {
    const char* name;
    void (*mutate)(std::vector<uint8_t>&);
  };
  // The changes are made at fixed byte offsets, so a new file layout needs new offsets here.
  const Case cases[] = {
      {"bad magic", [](std::vector<uint8_t>& d) { d[0] = 'X'; }},
      {"unknown version", [](std::vector<uint8_t>& d) { d[4] = 99; }},
      {"huge record count", [](std::vector<uint8_t>& d) { d[8] = d[9] = d[10] = 0xFF; }},
      {"record outside guest memory", [](std::vector<uint8_t>& d) { d[12] = d[13] = d[14] = d[15] = 0; }},
      {"record longer than the file", [](std::vector<uint8_t>& d) { d[19] = 0x7F; }},
      {"truncated", [](std::vector<uint8_t>& d) { d.resize(d.size() - 3); }},
      {"empty", [](std::vector<uint8_t>& d) { d.clear(); }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, and has its own message string so that text left by an
    // earlier case cannot pass.
    std::vector<uint8_t> d = good;
    c.mutate(d);
    std::string why;
    EXPECT_FALSE(ParseDump(d.data(), d.size(), out, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
  EXPECT_FALSE(ReadDump("no-such-file.gedump", out, &err));
}

}  // namespace
