// List walking, flattening, vertex layouts and the handling of bad lists.
#include "platform/ge/GeInterpreter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "GeTestKit.h"
#include "platform/ge/GeTransform.h"

namespace {

using namespace getest;

class GeInterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.SetLog([this](const std::string& m) { log.push_back(m); });
  }
  // Runs words, at RAM's end or ended by FINISH and END, once as a run and
  // once traced word by word (the path without runs): both must end alike.
  void ExpectRunMatchesSingleWords(std::vector<uint32_t> words, uint32_t budget, bool atRamEnd, const char* name) {
    const uint32_t ramEnd = guest::kRamBase + guest::RamSize();
    uint32_t at;
    if (atRamEnd) {
      at = ramEnd - 4 * static_cast<uint32_t>(words.size());
    } else {
      words.push_back(0x0C000000), words.push_back(0x0B000000);  // FINISH, END
      at = guest::ToGuest(mem.Alloc<uint32_t>(4 * words.size()));
    }
    std::memcpy(guest::FromGuest<uint32_t>(at, static_cast<uint32_t>(words.size())), words.data(),
                4 * words.size());
    Engine run, single;
    std::vector<TraceEntry> trace;
    single.SetTrace(&trace);
    for (Engine* e : {&run, &single}) e->SetLog([](const std::string&) {}), e->SetBudget(budget);
    const RunResult a = run.Run(at), b = single.Run(at);
    EXPECT_EQ(a.end, b.end) << name;
    EXPECT_EQ(a.words, b.words) << name;
    EXPECT_EQ(std::memcmp(&run.regs(), &single.regs(), sizeof(Regs)), 0) << name;
    for (int e = 0; e < static_cast<int>(GeError::kCount); ++e)
      EXPECT_EQ(run.ErrorCount(static_cast<GeError>(e)), single.ErrorCount(static_cast<GeError>(e)))
          << name << ": " << ErrorName(static_cast<GeError>(e));
  }
  Guest mem;
  Engine engine;
  std::vector<std::string> log;
};

// The frame defaults that the 3D library writes at the start of every frame.
const uint32_t kDefaults[16] = {0xDF000032, 0xE0000000, 0xE1000000, 0x21000001, 0x22000001, 0xDBFF0006,
                                0x23000001, 0xDE000007, 0x24000000, 0x1D000000, 0x1F000000, 0x27000000,
                                0x28000000, 0x1E000000, 0xD4000000, 0xD5043DDF};

TEST_F(GeInterpreterTest, EmptyFrameFlattensToDefaultsJumpHopAndRet) {
  auto* list = mem.Alloc<uint32_t>(256);
  ListWriter w(list);
  for (uint32_t d : kDefaults) w.Word(d);
  w.Jump(w.Here() + 8);  // the patch slot's jump to the next word
  w.Ret();
  std::vector<TraceEntry> trace;
  engine.SetTrace(&trace);
  RunResult r = engine.Run(w.Start());
  EXPECT_EQ(r.end, RunEnd::kReturn);
  ASSERT_EQ(trace.size(), 19u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(trace[i].word, kDefaults[i]) << i;
  EXPECT_EQ(trace[16].word >> 24, kBase);
  EXPECT_EQ(trace[17].word >> 24, kJump);
  EXPECT_EQ(trace[18].word, 0x0B000000u);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(engine.regs().cmd[kDepthFunc], 7u);
}

TEST_F(GeInterpreterTest, NestedCallsReturnToTheirCallers) {
  // main -> a -> b, each level one marker word before and after its call.
  auto* mainList = mem.Alloc<uint32_t>(64);
  auto* a = mem.Alloc<uint32_t>(64);
  auto* b = mem.Alloc<uint32_t>(64);
  ListWriter wb(b);
  wb.Cmd(kMatAlpha, 3), wb.Ret();
  ListWriter wa(a);
  wa.Cmd(kMatAlpha, 2), wa.Call(guest::ToGuest(b)), wa.Cmd(kMatAlpha, 4), wa.Ret();
  ListWriter wm(mainList);
  wm.Cmd(kMatAlpha, 1), wm.Call(guest::ToGuest(a)), wm.Cmd(kMatAlpha, 5), wm.End();
  std::vector<TraceEntry> trace;
  engine.SetTrace(&trace);
  RunResult r = engine.Run(wm.Start());
  EXPECT_EQ(r.end, RunEnd::kEnd);
  EXPECT_TRUE(r.finished);
  std::vector<uint32_t> markers;
  for (const TraceEntry& t : trace)
    if (t.word >> 24 == kMatAlpha) markers.push_back(t.word & 0xFF);
  EXPECT_EQ(markers, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST_F(GeInterpreterTest, CallsNestEightDeepAndOverflowEndsTheList) {
  // Each list calls the next; the deepest returns. 8 levels work, a list
  // calling itself forever stops with one error.
  const int kLevels = 8;
  std::vector<uint32_t*> lists;
  for (int i = 0; i <= kLevels; ++i) lists.push_back(mem.Alloc<uint32_t>(16));
  for (int i = kLevels; i >= 0; --i) {
    ListWriter w(lists[i]);
    w.Cmd(kMatAlpha, static_cast<uint32_t>(i));
    if (i < kLevels) w.Call(guest::ToGuest(lists[i + 1]));
    if (i == 0) w.End(); else w.Ret();
  }
  EXPECT_EQ(engine.Run(guest::ToGuest(lists[0])).end, RunEnd::kEnd);
  EXPECT_EQ(engine.ErrorCount(GeError::kCallTooDeep), 0u);

  auto* self = mem.Alloc<uint32_t>(8);
  ListWriter ws(self);
  ws.Call(guest::ToGuest(self));
  EXPECT_EQ(engine.Run(ws.Start()).end, RunEnd::kError);
  EXPECT_EQ(engine.ErrorCount(GeError::kCallTooDeep), 1u);
}

TEST_F(GeInterpreterTest, BadListsEndWithOneLoggedError) {
  struct Case {
    const char* name;
    GeError error;
    void (*build)(ListWriter&);
  };
  const Case cases[] = {
      {"jump outside memory", GeError::kBadListAddress, [](ListWriter& w) { w.Cmd(kBase, 0x0F0000), w.Cmd(kJump, 0); }},
      {"unknown command", GeError::kUnknownCommand, [](ListWriter& w) { w.Word(0xEE000000); }},
      {"endless jump loop", GeError::kBudgetExceeded, [](ListWriter& w) { w.Jump(w.Here()); }},
      {"vertices past the end of RAM", GeError::kBadVertexRange,
       [](ListWriter& w) {
         w.Cmd(kVtype, 0x80011C), w.Cmd(kBase, 0x0B0000), w.Cmd(kVaddr, 0xFFFFF0), w.Cmd(kPrim, 3u << 16 | 0xFFFF);
       }},
      {"indices outside memory", GeError::kBadIndexRange,
       [](ListWriter& w) { w.Cmd(kVtype, 0x80091C), w.Cmd(kBase, 0), w.Cmd(kIaddr, 0x100), w.Cmd(kPrim, 3u << 16 | 3); }},
  };
  engine.SetBudget(100000);
  for (const Case& c : cases) {
    Engine e;
    std::vector<std::string> msgs;
    e.SetLog([&](const std::string& m) { msgs.push_back(m); });
    e.SetBudget(100000);
    auto* list = mem.Alloc<uint32_t>(64);
    ListWriter w(list);
    Targets(w);
    c.build(w);
    w.End();
    EXPECT_EQ(e.Run(w.Start()).end, RunEnd::kError) << c.name;
    EXPECT_EQ(e.Run(w.Start()).end, RunEnd::kError) << c.name;
    EXPECT_EQ(e.ErrorCount(c.error), 2u) << c.name;
    EXPECT_EQ(msgs.size(), 1u) << c.name;  // logged once
  }
}

// A matrix's data words come in runs, which the walker takes in one go: a
// run must end where single words would have ended it (another command, the
// command budget, the end of memory, the matrix's last element), so with a
// trace, which takes each word alone, every run gives the same registers,
// end and errors.
TEST_F(GeInterpreterTest, MatrixRunsEndWhereSingleWordsWould) {
  const uint32_t ramEnd = guest::kRamBase + guest::RamSize();
  struct Case {
    const char* name;
    uint8_t select;
    uint32_t first;    // element the run starts at
    uint32_t words;    // data words in the run
    uint8_t then;      // the command after the run (0: the list's end)
    uint32_t budget;   // commands the list may run
    bool atRamEnd;     // the run's last word is RAM's last
  };
  const Case cases[] = {
      {"bones, then the world", kBoneSelect, 0, 96, kWorldData, 1000, false},
      {"world, then the view", kWorldSelect, 0, 12, kViewData, 1000, false},
      {"part of the world, then the view", kWorldSelect, 2, 5, kViewData, 1000, false},
      {"more of the world, then the view", kWorldSelect, 1, 8, kViewData, 1000, false},
      {"projection past its end", kProjSelect, 10, 20, kMatAlpha, 1000, false},
      {"view from its last element", kViewSelect, 11, 3, 0, 1000, false},
      {"texture matrix", kTexSelect, 0, 12, kTexData, 1000, false},
      {"bones stopped by the budget", kBoneSelect, 0, 40, 0, 25, false},
      {"budget at the run's first word", kBoneSelect, 0, 40, 0, 2, false},
      {"budget within four words", kBoneSelect, 1, 40, 0, 19, false},
      {"bones at the end of RAM", kBoneSelect, 4, 30, 0, 1000, true},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> words = {static_cast<uint32_t>(c.select) << 24 | c.first};
    for (uint32_t i = 0; i < c.words; ++i) {
      // Alternately the value held and a new one.
      const float f = i % 3 == 0 ? 1.0f : 0.25f * static_cast<float>(i + 1);
      words.push_back(static_cast<uint32_t>(c.select + 1) << 24 | FloatArg(f));
    }
    if (c.then) words.push_back(static_cast<uint32_t>(c.then) << 24 | FloatArg(7.0f));
    ExpectRunMatchesSingleWords(words, c.budget, c.atRamEnd, c.name);
  }
  // What the runs above must agree on, for two of them.
  Engine e;
  e.SetLog([](const std::string&) {});
  e.SetBudget(25);
  auto* list = mem.Alloc<uint32_t>(64);
  ListWriter w(list);
  w.Cmd(kBoneSelect, 0);
  for (int i = 0; i < 40; ++i) w.Float(kBoneData, static_cast<float>(i));
  w.End();
  EXPECT_EQ(e.Run(w.Start()).end, RunEnd::kError);
  EXPECT_EQ(e.ErrorCount(GeError::kBudgetExceeded), 1u);
  EXPECT_EQ(e.regs().boneIdx, 24u);
  EXPECT_EQ(e.regs().bone[1][11], 23.0f);
  EXPECT_EQ(e.regs().bone[2][0], 1.0f);  // as reset: never reached
  const uint32_t tail = ramEnd - 4 * 4;
  uint32_t* end = guest::FromGuest<uint32_t>(tail, 4);
  end[0] = static_cast<uint32_t>(kWorldSelect) << 24 | 9;
  for (int i = 1; i < 4; ++i) end[i] = static_cast<uint32_t>(kWorldData) << 24 | FloatArg(static_cast<float>(i));
  Engine r;
  r.SetLog([](const std::string&) {});
  EXPECT_EQ(r.Run(tail).end, RunEnd::kError);
  EXPECT_EQ(r.ErrorCount(GeError::kBadListAddress), 1u);
  EXPECT_EQ(r.regs().world[11], 3.0f);
  EXPECT_EQ(r.regs().worldIdx, 12u);
}

// The state words that only store their argument are taken in runs too: a
// run must end where single words would have ended it (a word of another
// kind, the command budget, the end of memory), so with a trace every run
// gives the same registers, end, count and errors.
TEST_F(GeInterpreterTest, StateWordRunsEndWhereSingleWordsWould) {
  // Store-only words, set to what they hold and to new values in turn.
  const uint8_t kStored[] = {kMatAmbient, kMatAlpha, kBlendFixA, kCullOn, kFogOn, kDepthMask, kBlendFixB, kMatDiffuse};
  struct Case {
    const char* name;
    uint32_t words;   // state words in the run
    uint32_t then;    // the word after the run (0: the list's end)
    uint32_t budget;  // commands the list may run
    bool atRamEnd;    // the run's last word is RAM's last
  };
  const Case cases[] = {
      {"a material, then a vertex type", 12, static_cast<uint32_t>(kVtype) << 24 | 0x11C, 1000, false},
      {"a material, then a matrix", 9, static_cast<uint32_t>(kWorldSelect) << 24, 1000, false},
      {"a material, then a vertex address", 5, static_cast<uint32_t>(kVaddr) << 24 | 0x100, 1000, false},
      {"one word, then an unknown command", 1, 0xFF000000u, 1000, false},
      {"a material, then an unknown command", 7, 0xFF000000u, 1000, false},
      {"stopped by the budget", 30, 0, 12, false},
      {"budget at the run's first word", 30, 0, 1, false},
      {"budget at its second", 30, 0, 2, false},
      {"at the end of RAM", 20, 0, 1000, true},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < c.words; ++i) {
      const uint8_t op = kStored[i % std::size(kStored)];
      words.push_back(static_cast<uint32_t>(op) << 24 | (i % 3 == 0 ? 0 : 0x10 * (i + 1)));
    }
    if (c.then) words.push_back(c.then);
    ExpectRunMatchesSingleWords(words, c.budget, c.atRamEnd, c.name);
  }
}

// An indexed draw reads its vertices from its lowest index to its highest,
// wherever in the list those stand: in the first indices, at the end of a
// group of them or among the last few. The vertices sit at an end of RAM, so
// one index too far is an error and one less is not.
TEST_F(GeInterpreterTest, AnIndexedDrawsVerticesRunFromItsLowestToItsHighestIndex) {
  const uint32_t stride = DecodeLayout(0x80011C).stride;  // a colour and a 16-bit position
  const uint32_t ramEnd = guest::kRamBase + guest::RamSize();
  struct Side {
    const char* name;
    uint32_t vaddr;
    uint32_t fill, fine, bad;  // the other indices, and the one that decides
  };
  const Side sides[] = {{"highest", ramEnd - 100 * stride, 3, 99, 100},
                        {"lowest", guest::kRamBase - 10 * stride, 50, 10, 9}};
  for (const Side& side : sides)
    for (uint32_t isz : {1u, 2u})
      for (uint32_t count : {5u, 16u, 37u})
        for (uint32_t at : {0u, 7u, 8u, 15u, 16u, 20u, count - 1})
          for (bool bad : {false, true}) {
            if (at >= count) continue;
            auto* indices = mem.Alloc<uint8_t>(2 * count);
            for (uint32_t i = 0; i < count; ++i) {
              const uint16_t x = static_cast<uint16_t>(i == at ? (bad ? side.bad : side.fine) : side.fill);
              if (isz == 1) indices[i] = static_cast<uint8_t>(x);
              else std::memcpy(indices + 2 * i, &x, 2);
            }
            Engine e;
            e.SetLog([](const std::string&) {});
            auto* list = mem.Alloc<uint32_t>(64);
            ListWriter w(list);
            Targets(w);
            w.Cmd(kVtype, 0x80011C | (isz == 1 ? 0x800u : 0x1000u));
            w.Base(guest::ToGuest(indices)), w.Cmd(kIaddr, guest::ToGuest(indices) & 0xFFFFFF);
            w.Base(side.vaddr), w.Cmd(kVaddr, side.vaddr & 0xFFFFFF);
            w.Cmd(kPrim, count);  // points
            w.End();
            e.Run(w.Start());
            EXPECT_EQ(e.ErrorCount(GeError::kBadVertexRange), bad ? 1u : 0u)
                << side.name << " index " << (bad ? side.bad : side.fine) << " at " << at << " of " << count
                << ", " << isz << "-byte indices";
          }
}

TEST_F(GeInterpreterTest, DrawsPastTheWorkBudgetEndTheList) {
  // A few damaged words can ask for minutes of work: a patch of billions of
  // vertices, or thousands of full-screen sprites. Each ends the list.
  struct V {
    int16_t x, y, z;
  };
  auto* sprites = mem.Alloc<V>(2000);
  for (int i = 0; i < 2000; i += 2) sprites[i] = {0, 0, 0}, sprites[i + 1] = {480, 272, 0};
  auto* grid = mem.Alloc<V>(40 * 40);
  // Long lines that soon leave the scissor still cost a step per pixel.
  auto* lines = mem.Alloc<V>(20000);
  for (int i = 0; i < 20000; i += 2) lines[i] = {0, 0, 0}, lines[i + 1] = {8000, 100, 0};
  struct Case {
    const char* name;
    uint64_t vertices, pixels;
    std::function<void(ListWriter&)> build;
  };
  const Case cases[] = {
      {"spline patch of millions of vertices", 1u << 22, 1u << 24,
       [&](ListWriter& w) {
         w.Cmd(kPatchDiv, 64 | 64 << 8), w.Cmd(kVtype, 0x100), w.Base(guest::ToGuest(grid));
         w.Cmd(kVaddr, guest::ToGuest(grid)), w.Cmd(kSpline, 40 | 40 << 8);
       }},
      {"a thousand full-screen sprites", 1u << 22, 480 * 272 * 3,
       [&](ListWriter& w) { w.Draw(kSprites, 0x800100, 2000, sprites); }},
      {"ten thousand long lines", 1u << 22, 480 * 272 * 2,
       [&](ListWriter& w) { w.Draw(kLines, 0x800100, 20000, lines); }},
      {"more vertices than the budget", 100, 1u << 24,
       [&](ListWriter& w) { w.Draw(kSprites, 0x800100, 2000, sprites); }},
  };
  for (const Case& c : cases) {
    Engine e;
    std::vector<std::string> msgs;
    e.SetLog([&](const std::string& m) { msgs.push_back(m); });
    e.SetWorkBudget(c.vertices, c.pixels);
    auto* list = mem.Alloc<uint32_t>(64);
    ListWriter w(list);
    Targets(w);
    c.build(w);
    w.Draw(kSprites, 0x800100, 2, sprites);  // never reached
    w.End();
    RunResult r = e.Run(w.Start());
    EXPECT_EQ(r.end, RunEnd::kError) << c.name;
    EXPECT_FALSE(r.finished) << c.name;
    EXPECT_EQ(e.ErrorCount(GeError::kWorkExceeded), 1u) << c.name;
    ASSERT_EQ(msgs.size(), 1u) << c.name;
    EXPECT_NE(msgs[0].find("work budget"), std::string::npos) << msgs[0];
    // Stopped within one primitive of the budget.
    EXPECT_LE(e.stats().visited, c.pixels + 480 * 272) << c.name;
    // The budget is per list: the next one starts afresh.
    ListWriter w2(mem.Alloc<uint32_t>(64));
    Targets(w2);
    w2.Draw(kSprites, 0x800100, 2, sprites);
    w2.End();
    EXPECT_EQ(e.Run(w2.Start()).end, RunEnd::kEnd) << c.name;
  }
}

TEST_F(GeInterpreterTest, AddressesTakeTheirUpperBitsFromBase) {
  // VADDR/IADDR use BASE; TBP uses TBW bits 16-19; CBP uses CBPH bits 16-19.
  auto* list = mem.Alloc<uint32_t>(32);
  ListWriter w(list);
  w.Cmd(kBase, 0x08A0BC);  // only bits 16-19 count
  w.Cmd(kVaddr, 0x123456);
  w.Cmd(kIaddr, 0x000010);
  w.End();
  engine.Run(w.Start());
  EXPECT_EQ(engine.regs().vaddr, 0x08123456u);
  EXPECT_EQ(engine.regs().iaddr, 0x08000010u);
}

TEST_F(GeInterpreterTest, SignalPairDoesNotEndTheList) {
  auto* list = mem.Alloc<uint32_t>(16);
  ListWriter w(list);
  w.Cmd(kSignal, 0x010002), w.Cmd(kEnd), w.Cmd(kMatAlpha, 9), w.End();
  engine.Run(w.Start());
  EXPECT_EQ(engine.signals(), 1u);
  EXPECT_EQ(engine.regs().cmd[kMatAlpha], 9u);
}

// The walker takes most words by a short way of its own and the others,
// and every word of a traced or observed list, the long way: both must
// agree for every command, state words whose marks look like other flags
// among them, and an unknown command ends the list either way.
TEST_F(GeInterpreterTest, EveryCommandActsAlikeWalkedPlainTracedOrObserved) {
  struct Reads : ReadObserver {
    void OnRead(uint32_t, uint32_t) override {}
  };
  for (int op = 0; op < 256; ++op) {
    const CommandInfo& ci = Command(static_cast<uint8_t>(op));
    if (ci.flags & (kFlow | kDraw)) continue;
    SCOPED_TRACE(ci.name ? ci.name : "unknown " + std::to_string(op));
    auto* list = mem.Alloc<uint32_t>(64);
    ListWriter w(list);
    w.Word(static_cast<uint32_t>(op) << 24 | 0x3F8001);
    w.Word(static_cast<uint32_t>(op) << 24 | 0x000102);
    w.End();
    Regs plain;
    for (int mode = 0; mode < 3; ++mode) {
      SCOPED_TRACE(mode == 0 ? "plain" : mode == 1 ? "traced" : "observed");
      Engine e;
      e.SetLog([](const std::string&) {});
      std::vector<TraceEntry> trace;
      Reads reads;
      if (mode == 1) e.SetTrace(&trace);
      if (mode == 2) e.SetReadObserver(&reads);
      const RunResult r = e.Run(w.Start());
      EXPECT_EQ(r.end, ci.name ? RunEnd::kEnd : RunEnd::kError);
      EXPECT_EQ(e.ErrorCount(GeError::kUnknownCommand), ci.name ? 0u : 1u);
      if (mode == 0)
        plain = e.regs();
      else
        EXPECT_EQ(std::memcmp(&plain, &e.regs(), sizeof plain), 0);
    }
  }
}

TEST(GeVertexLayout, SizesFollowTheAlignmentRule) {
  struct Case {
    uint32_t vtype, size;
  };
  const Case cases[] = {
      {0x19D, 20},    {0x1E3, 32},    {0x800100, 6},  {0x800102, 10}, {0x80011C, 12}, {0x80011E, 16},
      {0x180, 12},    {0x183, 20},    {0x19C, 16},    {0x19F, 24},    {0x1E0, 24},    {0x1FC, 28},
      {0x1FF, 36},    {0x980, 12},    {0x80099F, 24},
      {0x4000 | 0x200 | 0x180, 16},  // two u8 weights, float position: weights first, padded to 4
      {0x1C0000 | 0x180, 12},        // 8 morph copies of 12 bytes: size of one copy
  };
  for (const Case& c : cases) {
    VertexLayout l = DecodeLayout(c.vtype);
    EXPECT_EQ(l.oneSize, c.size) << std::hex << c.vtype;
  }
  VertexLayout m = DecodeLayout(0x1C0000 | 0x180);
  EXPECT_EQ(m.morphs, 8);
  EXPECT_EQ(m.stride, 96u);
  VertexLayout w = DecodeLayout(0x4000 | 0x200 | 0x180);
  EXPECT_EQ(w.wtOff, 0);
  EXPECT_EQ(w.posOff, 4);
}

TEST(GeDisassemble, NamesCommandsAndArguments) {
  EXPECT_EQ(Disassemble(0x04040004), "PRIM tri_strip 4");
  EXPECT_EQ(Disassemble(0x483F8000), "TEX_SCALE_U 1");
  EXPECT_EQ(Disassemble(0x0B000000), "RET");
  EXPECT_EQ(Disassemble(0xD3000401), "CLEAR_MODE 0x401");
  EXPECT_EQ(Disassemble(0xDC000000), "STENCIL_TEST 0x0");
  EXPECT_EQ(Disassemble(0xEE000000), "UNKNOWN_EE 0x000000");
}

}  // namespace
