// The save image: version fixtures made by vosktool save build, a file laid
// out by hand bit by bit from the layout table that a full save must equal
// byte for byte, the stream budgets, cleared-game saves, the dialog texts and
// the verify pass that refuses broken files without changing anything.
#include "rules/CMSaveImageImp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SaveDouble.h"
#include "core/CMBitStream.h"
#include "core/CMSystemConfig.h"
#include "rules/CMSavedGame.h"
#include "tests/common/RunCommand.h"
#include "tools/writers/MessageWriter.h"
#include "ui/CMMessage.h"

namespace {

using SaveImageTest = SaveTest;

// MSB-first bits into bytes, written here apart from the game's streams.
struct Bits {
  // Grows by one zero byte each time bit reaches a multiple of 8, so unused low bits of the last
  // byte stay 0, just as a padded stream must end.
  std::vector<uint8_t> bytes;
  uint32_t bit = 0;
  // Takes the low n bits of v from the highest down and ignores the bits above them. Put(11, 8),
  // Put(0, 1), Put(3, 8) on an empty object gives 0x0B 0x01 0x80: the single bit pushes the 3 one
  // place to the right, across a byte border.
  void Put(uint32_t v, uint32_t n) {
    for (uint32_t i = n; i-- > 0;) {
      if (bit % 8 == 0) bytes.push_back(0);
      if (v >> i & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (bit % 8));
      ++bit;
    }
  }
  // Writes the float's bit pattern, not a rounded or scaled value: 0.5f is 0x3F000000 and goes out
  // as 32 bits with the sign first, wherever the stream stands, without aligning to a byte.
  void Float(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put(u, 32);
  }
};

// Reads n bits at a bit position of a byte area, MSB first.
uint32_t BitsAt(const uint8_t* p, uint32_t at, uint32_t n) {
  // Bit 17, for example, lies in byte 17 / 8 = 2 and is brought down by a shift of 7 - 1 = 6. The
  // caller keeps n at 32 or less, as higher bits fall out of v, and keeps the range inside the
  // area.
  uint32_t v = 0;
  for (uint32_t i = 0; i < n; ++i) v = v << 1 | (p[(at + i) / 8] >> (7 - (at + i) % 8) & 1);
  return v;
}

// The 888 event bytes hold three runs back to back: n from 0, b from 120 and c from 376. The block
// is copied whole, so both arrays must keep exactly the sizes of the live data.
struct KnownState {
  uint8_t events[888];
  uint8_t block[kSaveBlockSize];
};

// The factors 7 and 13 are odd, so after wrapping to a byte any 256 bytes in a row are all
// different. A field stored one byte off, or two runs swapped, then shows up in a comparison;
// events[37], for example, is 259 - 256 = 3.
KnownState MakeKnown() {
  KnownState k;
  for (int i = 0; i < 888; ++i) k.events[i] = static_cast<uint8_t>(i * 7);
  for (uint32_t i = 0; i < kSaveBlockSize; ++i) k.block[i] = static_cast<uint8_t>(i * 13 + 1);
  return k;
}

// The known state as a version-11 file, field by field from the table.
std::vector<uint8_t> HandFile(const KnownState& k) {
  // The block takes bytes 0 to 1671, its marker byte 1672, and stream A starts at 1792. The gap
  // between them and the tail behind stream A stay zero, and a real save has to match there as
  // well.
  std::vector<uint8_t> file(kSaveDataSize, 0);
  Bits a;
  // The header is 8 + 1 + 8 + 8 = 25 bits, so from the cleared bit onward fields do not start on
  // byte borders. The order of these calls is the file format: moving one changes every bit behind
  // it.
  a.Put(11, 8);                                         // version
  a.Put(0, 1);                                          // cleared
  a.Put(3, 8);                                          // clear count
  a.Put(9, 8);                                          // area id
  a.Put(1, 1), a.Put(0, 1), a.Put(1, 1), a.Put(0, 1);   // settings: options A-D
  a.Put(2, 2);                                          // option E
  a.Float(0.5f), a.Float(0.25f), a.Float(1.0f);         // SE, music, voice volumes
  a.Put(7, 8), a.Put(9, 8), a.Put(12, 8);               // event entry, area, map
  a.Float(1.5f), a.Float(-2.0f), a.Float(3.0f);         // holder: player position
  a.Float(4.0f), a.Float(5.0f), a.Float(6.0f);          // companion position
  a.Put(12, 8), a.Put(2, 8), a.Put(0, 8), a.Put(1, 2);  // map, entry, spare, phase
  for (uint8_t e : k.events) a.Put(e, 8);               // n, b, c
  // 25 header bits, 102 of settings, 24 of entry, area and map, 218 of holder and 7104 of events
  // put this marker at bit 7473, which is bit 1 of byte 934. It ends at bit 7481, so the stream is
  // 936 bytes long with 7 padding bits.
  a.Put(0x55, 8);                                       // end marker
  std::memcpy(file.data() + 1792, a.bytes.data(), a.bytes.size());
  std::memcpy(file.data(), k.block, kSaveBlockSize);  // stream B: the block
  file[kSaveBlockSize] = 0x55;                        // and its marker
  return file;
}

// The values must stay the same as the literals in HandFile, since the two are compared byte for
// byte. The block is created before the copy, which writes through GetSaveBlock().
void SetKnown(const KnownState& k) {
  CMSystemConfig* c = GetSystemConfig();
  c->SetOptionA(1), c->SetOptionB(0), c->SetOptionC(1), c->SetOptionD(0), c->SetOptionE(2);
  c->SetSeVol(0.5f), c->SetMusicVol(0.25f), c->SetEventVoiceVol(1.0f);
  MapDataHolderDouble& h = *HolderDouble();
  h.fields = {{1.5f, -2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 12, 2, 0, 1};
  std::memcpy(KeptEventVariables(), k.events, 888);
  CreateSaveBlock();
  std::memcpy(GetSaveBlock(), k.block, kSaveBlockSize);
}

// Everything a load may change, to compare before and after.
std::vector<uint8_t> Snapshot() {
  // The parts are joined as raw bytes, so one vector comparison covers them all and floats are
  // compared by bit pattern.
  std::vector<uint8_t> s(KeptEventVariables(), KeptEventVariables() + 888);
  // Without a block the snapshot is shorter, so a load that made one where none was would also
  // show as a difference.
  if (GetSaveBlock()) s.insert(s.end(), GetSaveBlock(), GetSaveBlock() + kSaveBlockSize);
  const CMMapDataSaveFields& f = HolderDouble()->fields;
  const uint8_t* fb = reinterpret_cast<const uint8_t*>(&f);
  s.insert(s.end(), fb, fb + sizeof f);
  const CMSystemConfig* c = GetSystemConfig();
  // Volumes come through the getters into a local array first, because the configuration object
  // itself is not copied.
  const float v[3] = {c->GetSeVol(), c->GetMusicVol(), c->GetEventVoiceVol()};
  const uint8_t* vb = reinterpret_cast<const uint8_t*>(v);
  s.insert(s.end(), vb, vb + sizeof v);
  s.push_back(static_cast<uint8_t>(c->GetOptionE()));
  return s;
}

// Puts the state into the live objects, saves, and compares with the file built without the game's
// own writer. An error made alike in the game's writer and reader would pass a round trip but
// fails here.
TEST_F(SaveImageTest, AFullSaveOfAKnownStateEqualsTheHandLaidFile) {
  const KnownState k = MakeKnown();
  SetKnown(k);
  CMSavedGameProc game;
  game.eventEntry = 7, game.areaId = 9, game.mapNo = 12;
  // The count and area set here go into the header; the area in the process is a second field
  // further on. SaveFrom writes the count of 3 as it is, while Save(1) raises it.
  image_->SetClearCount(3);
  image_->SetAreaId(9);
  ASSERT_TRUE(image_->SaveFrom(&game));
  const std::vector<uint8_t> hand = HandFile(k);
  // Stops at the first difference, whose index tells where to look: below 1792 it is the block,
  // its marker or the gap, from 1792 on stream A.
  for (uint32_t i = 0; i < kSaveDataSize; ++i) ASSERT_EQ(image_->GetData()[i], hand[i]) << "byte " << i;
  // The budget of each stream: A holds about 936 of its 1024 bytes, B 1673.
  EXPECT_EQ(image_->GetWrittenA(), 936u);
  EXPECT_EQ(image_->GetWrittenB(), 1673u);
}

// The reverse direction: SetKnown is not called, so the checked values have to come out of the
// file. Only the block is created, as the place the load fills.
TEST_F(SaveImageTest, TheHandLaidFileLoadsIntoEveryPart) {
  const KnownState k = MakeKnown();
  CreateSaveBlock();
  const std::vector<uint8_t> hand = HandFile(k);
  image_->CopyIn(hand.data(), static_cast<uint32_t>(hand.size()));
  CMSavedGameProc game;
  ASSERT_TRUE(image_->LoadInto(&game));
  EXPECT_EQ(image_->GetVersion(), 11);
  EXPECT_EQ(image_->GetClearCount(), 3);
  EXPECT_EQ(image_->GetAreaId(), 9u);
  EXPECT_EQ(game.eventEntry, 7);
  EXPECT_EQ(game.mapNo, 12);
  EXPECT_EQ(GetSystemConfig()->GetOptionE(), 2u);
  EXPECT_EQ(GetSystemConfig()->GetMusicVol(), 0.25f);
  const MapDataHolderDouble& h = *HolderDouble();
  EXPECT_EQ(h.fields.player[1], -2.0f);
  EXPECT_EQ(h.fields.companion[2], 6.0f);
  EXPECT_EQ(h.fields.phase, 1);
  // Besides filling the fields, a load marks the holder as loaded.
  EXPECT_TRUE(h.flags & MapDataHolderDouble::kFlagLoaded);
  EXPECT_EQ(std::memcmp(KeptEventVariables(), k.events, 888), 0);
  EXPECT_EQ(std::memcmp(GetSaveBlock(), k.block, kSaveBlockSize), 0);
}

class VersionFixtures : public SaveImageTest {
 protected:
  // The fixture of a version, made by the tool.
  // A name of this process's own: the suite's tests run in parallel, and so
  // may another checkout's.
  static std::string TempFile(const std::string& name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "-" + name;
  }
  // Runs the tool and returns the bytes it wrote. VOSK_TEST_SOURCE must be set, as a std::string
  // cannot be made from a null pointer. If the tool fails, the run is reported and the result is
  // what the output file holds, empty when there is none, so callers that need a whole file check
  // the size.
  std::vector<uint8_t> Build(int version) {
    const std::string source = std::string(std::getenv("VOSK_TEST_SOURCE")) + "/fixtures/save-fields.txt";
    const std::string out = TempFile("save-fields-v" + std::to_string(version) + ".bin");
    const std::string cmd =
        std::string(VOSKTOOL_PATH) + " save build " + source + " " + out + " --version " + std::to_string(version);
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(out, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
};

// Version 6 has neither the cleared bit nor the clear count, so the entry follows the 8 version
// bits at bit 8. Version 9 adds those 9 bits, giving 17; version 10 moves the settings ahead of
// the entry; version 11 adds 8 bits of header area, giving 25 plus the settings.
TEST_F(VersionFixtures, EveryVersionLoadsWithItsDefaultsAndOrder) {
  struct Case {
    int version;
    uint8_t cleared, clearCount, area;
    bool settings, eventC, holderMap;
    uint32_t entryBit;  // where the process manager's position starts in A
  } cases[] = {
      {6, 0, 0, 0, false, false, false, 17 - 9},
      {9, 1, 4, 0, true, true, true, 17},
      {10, 1, 4, 0, true, true, true, 17 + kSettingsBits},
      {11, 1, 4, 9, true, true, true, 25 + kSettingsBits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    CreateSaveBlock();
    // 0xAB, 77 and a volume of 1.0 differ from what the fixture holds. Where one survives the
    // load, that version has no such field and the load must leave the old value alone.
    std::memset(KeptEventVariables(), 0xAB, kSavedEventBytes);
    HolderDouble()->fields.mapNo = 77;
    GetSystemConfig()->SetMusicVol(1.0f);
    const std::vector<uint8_t> file = Build(c.version);
    ASSERT_EQ(file.size(), kSaveDataSize);
    // Looks at the raw file before any load, so a field the tool put in the wrong place is told
    // apart from one the game reads wrongly.
    EXPECT_EQ(BitsAt(file.data() + 1792, c.entryBit, 8), 21u) << "the event entry's position";
    image_->CopyIn(file.data(), kSaveDataSize);
    CMSavedGameProc game;
    ASSERT_TRUE(image_->LoadInto(&game));
    EXPECT_EQ(image_->GetVersion(), c.version);
    EXPECT_EQ(image_->IsCleared(), c.cleared != 0);
    EXPECT_EQ(image_->GetClearCount(), c.clearCount);
    EXPECT_EQ(image_->GetAreaId(), c.area);
    EXPECT_EQ(game.eventEntry, 21);
    EXPECT_EQ(game.areaId, 9);
    EXPECT_EQ(game.mapNo, 14);
    // Version 9 carries the settings too, only behind the entry, so of these cases version 6 alone
    // keeps the old volume.
    EXPECT_EQ(GetSystemConfig()->GetMusicVol(), c.settings ? 0.25f : 1.0f);
    EXPECT_EQ(KeptEventVariables()[0], 1);
    EXPECT_EQ(KeptEventVariables()[120], 0) << "b loaded";
    EXPECT_EQ(KeptEventVariables()[376], c.eventC ? 0 : 0xAB) << "c only from version 7";
    EXPECT_EQ(HolderDouble()->fields.mapNo, c.holderMap ? 14 : 77);
    EXPECT_EQ(HolderDouble()->fields.companion[1], 5.0f);
    EXPECT_EQ(GetSaveBlock()[saveblock::kLevel], 8);
    EXPECT_TRUE(TestEventFlag(313));
    EXPECT_EQ(GetPlayTime(1), 216000u);
  }
}

// Runs vosktool save dump; {output, exit status}.
std::pair<std::string, int> Dump(const std::string& file) {
  const testutil::CommandResult r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " save dump " + file);
  return {r.out, r.status};
}

TEST_F(VersionFixtures, DumpPrintsTheFieldsByNameAndBrokenFilesWithTheirReason) {
  // Called for the file it leaves behind; the name below must match the one Build puts together.
  // Version 9 has no header area, so header_area prints the default 0 while area, from the entry's
  // part, prints 9. The markers print in decimal: 85 is 0x55.
  Build(9);
  const std::string file = TempFile("save-fields-v9.bin");
  auto [out, status] = Dump(file);
  EXPECT_EQ(status, 0);
  for (const char* line : {"version=9\n",
                           "cleared=1\n",
                           "clear_count=4\n",
                           "header_area=0\n",
                           "entry=21\n",
                           "area=9\n",
                           "map=14\n",
                           "settings.music_vol=0.25\n",
                           "holder.player=1.5,-2,3\n",
                           "holder.map=14\n",
                           "holder.phase=1\n",
                           "name=Mira\n",
                           "level=8\n",
                           "hp=77\n",
                           "money=4321\n",
                           "play_time=216000\n",
                           "defeats=12\n",
                           "event_flags=1,2,313,511\n",
                           "marker_a=85\n",
                           "marker_b=85\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
  std::vector<uint8_t> bytes = Build(11);
  const std::string spoiled = TempFile("save-fields-spoiled.bin");
  // Each case starts from a good version-11 file, is resized, and then gets its version byte. With
  // 100 bytes that byte does not exist and the size alone decides; 2817 bytes is one zero too
  // many.
  struct Case {
    size_t size;
    int version;
    const char* text;
  } cases[] = {{100, 11, "broken: shorter than 2816 bytes\n"},
               {kSaveDataSize, 12, "broken: version outside 6..11\n"},
               {kSaveDataSize + 1, 11, "broken: longer than 2816 bytes\n"}};
  for (const Case& c : cases) {
    std::vector<uint8_t> f = bytes;
    f.resize(c.size);
    // The version is the first 8 bits of stream A and so exactly this byte. The size test keeps
    // the write inside the shortened vector.
    if (f.size() > 1792) f[1792] = static_cast<uint8_t>(c.version);
    // The temporary stream closes at the end of the statement, which flushes the file before the
    // tool opens it.
    std::ofstream(spoiled, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
    auto [text, code] = Dump(spoiled);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(code, 1);
  }
}

TEST_F(SaveImageTest, BrokenFilesAreRefusedAndChangeNothing) {
  const KnownState k = MakeKnown();
  SetKnown(k);
  CMSavedGameProc saved;
  ASSERT_TRUE(image_->SaveFrom(&saved));
  // A copy is needed because CopyIn below overwrites the image's own buffer.
  const std::vector<uint8_t> good(image_->GetData(), image_->GetData() + kSaveDataSize);
  // Memory is filled with values unlike the file's, so even a load that stops halfway would leave
  // visible traces.
  for (int i = 0; i < 888; ++i) KeptEventVariables()[i] = 0x11;
  std::memset(GetSaveBlock(), 0x22, kSaveBlockSize);
  struct Case {
    const char* name;
    void (*spoil)(std::vector<uint8_t>&);
    const char* reason;
  } cases[] = {
      {"truncated", [](std::vector<uint8_t>& f) { std::fill(f.begin() + 1000, f.end(), 0); }, "version outside 6..11"},
      {"garbage",
       [](std::vector<uint8_t>& f) {
         // Byte 1792 becomes 1792 * 31 + 7, which is 7 after wrapping: a version inside the range.
         // The refusal must therefore come from a later check, and the block marker, 0x7F here, is
         // already wrong. No exact reason is pinned for this case.
         for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 31 + 7);
       },
       nullptr},
      {"version 5", [](std::vector<uint8_t>& f) { f[1792] = 5; }, "version outside 6..11"},
      {"version 12", [](std::vector<uint8_t>& f) { f[1792] = 12; }, "version outside 6..11"},
      {"marker B", [](std::vector<uint8_t>& f) { f[kSaveBlockSize] = 0x54; }, "stream B end marker is not 0x55"},
      {"marker A", [](std::vector<uint8_t>& f) { f[1792 + 934] ^= 0x01; }, "stream A end marker is not 0x55"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = good;
    c.spoil(file);
    image_->CopyIn(file.data(), kSaveDataSize);
    // Taken after CopyIn, so it measures the loads alone. One comparison at the end covers both
    // ways in, LoadInto and Load(0).
    const std::vector<uint8_t> before = Snapshot();
    CMSavedGameProc game;
    EXPECT_FALSE(image_->LoadInto(&game));
    EXPECT_FALSE(image_->Load(0));
    if (c.reason) {
      // For marker A the spoiled bit is the last one of byte 934, which holds seven of the
      // marker's eight bits, so 0x55 reads as 0x57.
      EXPECT_STREQ(image_->GetBrokenReason(), c.reason);
    }
    EXPECT_STRNE(image_->GetBrokenReason(), "");
    EXPECT_EQ(Snapshot(), before);
  }
  // The block-only load looks at the marker behind the block first.
  std::vector<uint8_t> file = good;
  file[kSaveBlockSize] = 0;
  image_->CopyIn(file.data(), kSaveDataSize);
  EXPECT_FALSE(image_->Load(2));
  // The block still has its fill value; had it been copied before the marker check, this byte
  // would be 1.
  EXPECT_EQ(GetSaveBlock()[0], 0x22);
  image_->CopyIn(good.data(), kSaveDataSize);
  EXPECT_TRUE(image_->Load(2));
  EXPECT_EQ(std::memcmp(GetSaveBlock(), k.block, kSaveBlockSize), 0);
}

// A game state bigger than stream A's region.
class Oversized final : public CMProc {
 public:
  uint32_t Exec() override { return 0; }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
  // 1100 bytes exceed the 1024 of stream A on their own, whatever the header takes before them.
  void SaveState(CMBitWriter* a, CMBitWriter*) override {
    static const uint8_t kBytes[1100] = {};
    a->WriteBytes(kBytes, sizeof kBytes);
  }
};

TEST_F(SaveImageTest, ASaveThatDoesNotFitItsStreamFails) {
  Oversized big;
  EXPECT_FALSE(image_->SaveFrom(&big));
  CMSavedGameProc game;
  CreateSaveBlock();
  // The same image object saves a normal state right after, so a failed save leaves no lasting
  // error in it.
  EXPECT_TRUE(image_->SaveFrom(&game));
}

// Save(1) counts up the clears, but 255 is the top of the 8-bit field and stays, where one more
// would wrap to 0. From 4 the count goes to 5. The flags and kept variables are cleared in live
// memory, not just in the file, and flag 313 ends up set.
TEST_F(SaveImageTest, AClearedGameSaveKeepsCount255AndClearsTheFlagsButOne) {
  CreateSaveBlock();
  SetEventFlag(5);
  KeptEventVariables()[3] = 9;
  image_->SetClearCount(255);
  ASSERT_TRUE(image_->Save(1));
  EXPECT_EQ(image_->GetClearCount(), 255);
  EXPECT_TRUE(image_->IsCleared());
  EXPECT_FALSE(TestEventFlag(5));
  EXPECT_TRUE(TestEventFlag(313));
  EXPECT_EQ(KeptEventVariables()[3], 0);
  // Starts as "x" so that an untouched buffer is not taken for the empty text a cleared save
  // gives.
  char detail[256] = "x";
  image_->MakeDetailText(detail, sizeof detail);
  EXPECT_STREQ(detail, "");
  EXPECT_TRUE(image_->ReadHeader());
  image_->SetClearCount(4);
  ASSERT_TRUE(image_->Save(1));
  EXPECT_EQ(image_->GetClearCount(), 5);
  ASSERT_TRUE(image_->Save(0));
  // ReadHeader answers whether the save is a cleared one, so it turns false after an ordinary
  // Save(0).
  EXPECT_FALSE(image_->ReadHeader());
}

TEST_F(SaveImageTest, ExtraWordsKeepTwelve) {
  uint32_t words[20];
  for (uint32_t i = 0; i < 20; ++i) words[i] = 100 + i;
  // Twenty words are offered and the first twelve kept: the last one out is 100 + 11 = 111.
  image_->SetExtraWords(words, 20);
  uint32_t out[12] = {};
  EXPECT_EQ(image_->GetExtraWords(out), 12);
  EXPECT_EQ(out[11], 111u);
}

class SaveTexts : public SaveImageTest {
 protected:
  // Group 5 holds the patterns, where \x0001 takes a number and \x0002 a text; group 130 holds the
  // area names, indexed by area id. The vector has 131 groups so that index 130 exists.
  void SetUp() override {
    SaveImageTest::SetUp();
    writers::MessageGroups groups(131);
    groups[5] = {u"Title", u"\x0002 Lv \x0001 \x0002", u"CLEAR", u"\x0001:\x0001 \x0001% \x0001 \x0002"};
    groups[130] = {u"Field", u"Plain", u"\x6A2E"};
    const std::vector<uint8_t> file = writers::BuildMessageFile(groups);
    messages_.LoadFromMemory(file.data(), static_cast<uint32_t>(file.size()));
    SetSaveTextMessages(&messages_);
  }
  // The text code keeps a plain pointer to messages_, so it is cleared before this object goes
  // away.
  void TearDown() override {
    SetSaveTextMessages(nullptr);
    SaveImageTest::TearDown();
  }
  CMMessageImp messages_;
};

TEST_F(SaveTexts, TheDetailShowsHoursAndMinutesWithFullWidthZeros) {
  CreateSaveBlock();
  CountDefeat();
  // An hour is 108000 frames and a minute 1800, which is 30 frames a second. 107999999 frames are
  // 999 hours and 107999 left over, so 59 minutes; one frame more would make 1000 hours. Short
  // numbers are padded to two digits.
  struct Case {
    uint32_t frames;
    const char* text;
  } cases[] = {
      {107999999, "９９９:５９ ０% １ Plain"},
      {108000 + 1800 * 5, "０１:０５ ０% １ Plain"},
      {0, "００:００ ０% １ Plain"},
  };
  image_->CopyIn(nullptr, 0);
  image_->SetAreaId(1);
  for (const Case& c : cases) {
    // Written straight into the live block, which is where the text takes the play time from.
    BlockSet32(GetSaveBlock(), saveblock::kPlayTime, c.frames);
    char detail[256];
    image_->MakeDetailText(detail, sizeof detail);
    EXPECT_STREQ(detail, c.text);
  }
}

TEST_F(SaveTexts, TheTitlesNameThePlayerAndTheCapacityCutsAtACharacter) {
  CreateSaveBlock();
  const uint16_t name[] = {'R', 'e', 'n', 0};
  SetPlayerName(name);
  char text[256];
  image_->MakeTitleText(text, sizeof text);
  EXPECT_STREQ(text, "Title");
  image_->MakeSavedataTitleText(text, sizeof text);
  // The last placeholder is empty while the clear count is 0, which leaves the space before it at
  // the end. A count above 0 is enough to fill in CLEAR.
  EXPECT_STREQ(text, "Ren Lv ０１ ");
  image_->SetClearCount(2);
  image_->MakeSavedataTitleText(text, sizeof text);
  EXPECT_STREQ(text, "Ren Lv ０１ CLEAR");
  // A name from a file that fills all 32 bytes is ended inside them.
  for (uint32_t i = 0; i < 16; ++i) BlockSet16(GetSaveBlock(), saveblock::kName + 2 * i, 'B');
  image_->MakeSavedataTitleText(text, sizeof text);
  EXPECT_STREQ(text, "BBBBBBBBBBBBBBB Lv ０１ CLEAR");
  // Area 2's name is one three-byte character: four bytes of room hold none
  // of it after "０１:" is cut.
  image_->SetAreaId(2);
  // Room for four bytes and the terminator. A full-width digit takes three bytes, so the first
  // fits and the second, ending at six, is dropped whole.
  char small[5];
  image_->MakeDetailText(small, sizeof small);
  EXPECT_STREQ(small, "０");
}

// Without a player object the answer is yes even while the event manager is busy, as the first row
// shows. With one, the manager must be idle and bit 0x80000 of the player's word set; the last two
// rows each break one of these conditions.
TEST_F(SaveImageTest, CanSaveNowAsksThePlayerObjectAndTheEventManager) {
  struct Case {
    bool object;
    int32_t busy;
    uint32_t word;
    bool can;
  } cases[] = {{false, 1, 0, true}, {true, 0, 0x80000, true}, {true, 1, 0x80000, false}, {true, 0, 0, false}};
  for (const Case& c : cases) {
    Saves().playerObject = c.object;
    Saves().busy = c.busy;
    Saves().playerWord = c.word;
    EXPECT_EQ(image_->CanSaveNow(), c.can);
  }
}

}  // namespace
