// The effect script database: the file's index and records, the emitters it
// builds and the node table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/CMEffectScriptImp.h"
#include "effects/EffectLog.h"
#include "particles/CTEffectEmitter.h"
#include "tests/common/LogLines.h"
#include "tests/particles/ParticleFixture.h"
#include "tools/writers/ByteAppend.h"
#include "tools/writers/EffectScriptWriter.h"

namespace {

using EffectLogLines = testutil::LogLines<SetEffectLogSink>;
// Handed out by reference, so a test can clear the store and then count just the lines that a
// later step logs.
std::vector<std::string>& Logged() { return EffectLogLines::Lines(); }

class EffectScript : public ptest::Particles {
 protected:
  void SetUp() override {
    Particles::SetUp();
    Make();
    // Caught only after Make(), so lines logged while the particle world is made are not counted
    // with a test's own.
    EffectLogLines::Catch();
  }
  void TearDown() override {
    // Let go before the base tears down, the reverse of SetUp's order, so the sink does not
    // outlive its test.
    EffectLogLines::Release();
    Particles::TearDown();
  }
  // The braced return builds the database directly in the caller's object, so the class needs no
  // copy or move for it.
  static CMEffectScriptImp Db(const std::vector<uint8_t>& image) { return {image.data(), image.size()}; }
};

// Laid out by hand: two entries (kinds 7 and 9), kind 7's record with the
// keys 0x54 (no data) and 0x20 (32 bytes, ignored), kind 9's with none and
// a particle lifetime of 40 half frames.
std::vector<uint8_t> HandDatabase() {
  // The image comes to 246 bytes. The 2-byte count and two 6-byte index entries end at 14; kind
  // 7's record takes 134 (96 header, 2 key count, two 2-byte tags, 32 data); kind 9's takes 98
  // from 148. The bad-file test patches and cuts by these positions, so a change of layout must be
  // carried over there.
  std::vector<uint8_t> b;
  writers::AppendLe16(b, 2);
  writers::AppendLe16(b, 7), writers::AppendLe32(b, 14);
  writers::AppendLe16(b, 9), writers::AppendLe32(b, 14 + 96 + 2 + 2 + 2 + 32);
  // Kind 7 at 14.
  std::vector<uint8_t> header(96, 0);
  header[4 + 3] = 0x3F;  // rate 0.5 (0x3F000000)
  b.insert(b.end(), header.begin(), header.end());
  writers::AppendLe16(b, 2);
  writers::AppendLe16(b, 0x54);
  writers::AppendLe16(b, 0x20);
  for (int i = 0; i < 32; ++i) b.push_back(uint8_t(0xA0 + i));
  // Kind 9.
  std::vector<uint8_t> header9(96, 0);
  // The lifetime is little-endian from header byte 52, and 40 fits its low byte.
  header9[52] = 40;
  b.insert(b.end(), header9.begin(), header9.end());
  writers::AppendLe16(b, 0);
  return b;
}

TEST_F(EffectScript, TheHandLaidFileIsReadAsItsTablesSay) {
  std::vector<uint8_t> image = HandDatabase();
  CMEffectScriptImp db = Db(image);
  ASSERT_EQ(db.GetCount(), 2);
  EffectScriptRecord r;
  ASSERT_EQ(db.FindRecord(7, &r), CMEffectScriptImp::Entry::kFound);
  EXPECT_EQ(r.offset, 14u);
  EXPECT_EQ(r.keyCount, 2);
  // 0x54 is followed directly by the next tag; 0x20 takes its 32 bytes.
  EXPECT_EQ(r.keyBytes, 2u + 2u + 32u);
  // The cursor must stop at the record's own end: kind 9's header follows directly, so a third
  // step would read header bytes as a tag.
  EffectKeyCursor keys(r);
  uint16_t tag;
  const uint8_t* data;
  ASSERT_TRUE(keys.Next(&tag, &data));
  EXPECT_EQ(tag, 0x54);
  EXPECT_EQ(data, nullptr);
  ASSERT_TRUE(keys.Next(&tag, &data));
  EXPECT_EQ(tag, 0x20);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[0], 0xA0);
  EXPECT_FALSE(keys.Next(&tag, &data));

  // The caller owns what BuildEmitter returns, hence a delete before each reuse of e.
  CTEffectEmitter* e = db.BuildEmitter(7);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(db.GetLastKeyCount(), 2);
  EXPECT_FLOAT_EQ(e->m_cHeader.rate, 0.5f);
  EXPECT_EQ(e->m_bActive, 1);
  delete e;
  e = db.BuildEmitter(9);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m_cHeader.particleLifetime, 20u);
  EXPECT_EQ(e->m_cSequencer.TrackLength(0), 0);  // K = 0: no commands
  delete e;
  // The image is left as it was: a second build halves from 40 again.
  e = db.BuildEmitter(9);
  EXPECT_EQ(e->m_cHeader.particleLifetime, 20u);
  delete e;
  // Kind 8 falls between the two indexed kinds, so a lookup settling for the nearest entry would
  // fail here.
  EXPECT_EQ(db.BuildEmitter(8), nullptr);
}

writers::EffectScriptEntry Entry(uint16_t kind) {
  writers::EffectScriptEntry e;
  e.kind = kind;
  return e;
}

TEST_F(EffectScript, LifetimesAreHalvedThenCutTo16Bits) {
  // The pair 0x30000 fixes the order of the steps: halved first it is 0x18000, which cuts to
  // 0x8000, while cut first it would be 0. A lifetime of 1 stays 1 instead of halving to 0, and 3
  // rounds down to 1.
  const uint32_t cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {40, 20}, {0x30000, 0x8000}, {0x2FFFE, 0x7FFF}};
  std::vector<writers::EffectScriptEntry> entries;
  // The row number doubles as the kind, so the loop below finds each row's record by its index.
  for (uint16_t i = 0; i < std::size(cases); ++i) {
    entries.push_back(Entry(i));
    entries.back().record.header.particleLifetime = cases[i][0];
    entries.back().record.header.emitterLifetime = cases[i][0];
  }
  std::vector<uint8_t> image = writers::WriteEffectScript(entries);
  CMEffectScriptImp db = Db(image);
  for (uint16_t i = 0; i < std::size(cases); ++i) {
    CTEffectEmitter* e = db.BuildEmitter(i);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_cHeader.particleLifetime, cases[i][1]) << cases[i][0];
    EXPECT_EQ(e->m_cHeader.emitterLifetime, cases[i][1]) << cases[i][0];
    delete e;
  }
}

TEST_F(EffectScript, AnAngleOf270TurnsTheDirectionAsMinus90) {
  std::vector<writers::EffectScriptEntry> entries = {Entry(1), Entry(2), Entry(3)};
  entries[0].record.header.spread = 270.0f;
  entries[1].record.header.spread = -90.0f;
  entries[2].record.header.spread = 90.0f;
  std::vector<uint8_t> image = writers::WriteEffectScript(entries);
  CMEffectScriptImp db = Db(image);
  CTEffectEmitter* a = db.BuildEmitter(1);
  CTEffectEmitter* b = db.BuildEmitter(2);
  CTEffectEmitter* c = db.BuildEmitter(3);
  EXPECT_NEAR(a->m_vSpreadDir.x, b->m_vSpreadDir.x, 1e-5f);
  EXPECT_NEAR(a->m_vSpreadDir.y, b->m_vSpreadDir.y, 1e-5f);
  // Without this, two directions that both ignored the angle could still agree with each other; a
  // quarter turn has to put the whole length on x.
  EXPECT_NEAR(std::fabs(a->m_vSpreadDir.x), 1.0f, 1e-5f);
  EXPECT_NEAR(a->m_vSpreadDir.x, -c->m_vSpreadDir.x, 1e-5f);
  delete a, delete b, delete c;
}

TEST_F(EffectScript, TheFirstEntryOfAKindWins) {
  std::vector<writers::EffectScriptEntry> entries = {Entry(5), Entry(5)};
  // Duplicate kinds are legal in the index. The two rates differ only to show which record was
  // taken: 1 for the first, 3 for the second.
  entries[0].record.header.rate = 1.0f;
  entries[1].record.header.rate = 3.0f;
  std::vector<uint8_t> image = writers::WriteEffectScript(entries);
  CMEffectScriptImp db = Db(image);
  CTEffectEmitter* e = db.BuildEmitter(5);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->m_cHeader.rate, 1.0f);
  delete e;
}

TEST_F(EffectScript, ABadFileGivesNoEmitterAndNeverAReadPastTheImage) {
  const std::vector<uint8_t> good = HandDatabase();
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    int kind;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, 7});
  cases.push_back({"one byte", {2}, 7});
  {
    std::vector<uint8_t> b = good;
    // Added to the 96-byte header in 32 bits, this offset wraps round to 80, which is inside the
    // image, so a check of the record's end alone would let it through.
    b[4] = 0xF0, b[5] = 0xFF, b[6] = 0xFF, b[7] = 0xFF;  // kind 7 at 0xFFFFFFF0
    cases.push_back({"offset outside", b, 7});
  }
  {
    std::vector<uint8_t> b = good;
    // Leaves 111 bytes: the header is whole, but just one of the key count's two bytes is there.
    b.resize(14 + 96 + 1);  // kind 7's key count cut
    cases.push_back({"cut header", b, 7});
  }
  {
    std::vector<uint8_t> b = good;
    // The count goes from 2 to 255. The tags alone would then need 510 bytes, more than the whole
    // image, so the walk must run out whatever it reads.
    b[14 + 96] = 0xFF;  // a key count running past the end
    cases.push_back({"long keys", b, 7});
  }
  {
    std::vector<uint8_t> b = good;
    // Kind 9's record is the last in the image, so losing one byte splits its key count at 244.
    b.resize(b.size() - 1);  // kind 9's key count half there
    cases.push_back({"crossing the end", b, 9});
  }
  for (const Case& c : cases) {
    // The copy is exactly as long as the image: a read past it is caught.
    CMEffectScriptImp db(c.image.data(), c.image.size());
    EXPECT_EQ(db.BuildEmitter(c.kind), nullptr) << c.what;
  }
  // A count whose index passes the end keeps the entries that fit.
  std::vector<uint8_t> longIndex = good;
  // The declared count becomes 65535, but after the count's 2 bytes only 244 remain, room for 40
  // entries of 6. Entries past the real two are record bytes read as index, which is harmless to
  // the count checked here.
  longIndex[0] = 0xFF, longIndex[1] = 0xFF;
  CMEffectScriptImp db(longIndex.data(), longIndex.size());
  EXPECT_LT(db.GetCount(), db.GetDeclaredCount());
  EXPECT_EQ(db.GetCount(), (longIndex.size() - 2) / 6);
  // The cases above may have logged too, so the store is emptied to count this database alone.
  // cases[2] is the offset case, picked because its kind 9 is still whole.
  Logged().clear();
  CMEffectScriptImp bad(cases[2].image.data(), cases[2].image.size());
  EXPECT_EQ(bad.BuildEmitter(7), nullptr);
  // One line covers both opening the database and the failed build.
  EXPECT_EQ(Logged().size(), 1u);
  CTEffectEmitter* e = bad.BuildEmitter(9);  // the good record still builds
  EXPECT_NE(e, nullptr);
  delete e;
}

TEST_F(EffectScript, AMissingFileGivesNothingForEveryKind) {
  CMEffectScriptImp db("tesselar/NoSuchFile.dat");
  // Runs to 408, one past the last kind in the node table, so a kind out of range is asked for as
  // well.
  for (int k = 0; k < 409; ++k) ASSERT_EQ(db.BuildEmitter(k), nullptr) << k;
  EXPECT_STREQ(db.GetNode(0), "ROOTNODE");
}

TEST_F(EffectScript, TheNodeTableHoldsKinds0To407) {
  CMEffectScriptImp db(nullptr, 0);
  EXPECT_STREQ(db.GetNode(407), "ROOTNODE");
  EXPECT_EQ(db.GetNode(408), nullptr);
  EXPECT_EQ(db.GetNode(-1), nullptr);
  // The second number picks a name from a fixed list; the first is the kind whose entry changes.
  db.SetNode(12, 16);
  EXPECT_STREQ(db.GetNode(12), "Bip01 R Hand");
  db.SetNode(12, 35);
  EXPECT_STREQ(db.GetNode(12), "");
}

// Needs no particle world, as it reads records back through FindRecord and builds no emitter.
TEST(EffectScriptText, FieldsAndKeysBuildTheRecordsTheReaderLists) {
  const char* text =
      "# two records\n"
      "record 0\n"
      "  flags 0x40000\n"
      "  rate 2.5\n"
      "  particle_lifetime 60\n"
      "  position 1 2 3 0\n"
      "  key 0x54\n"
      "  key 67 1.0 1.0 1.0 0.5 30\n"
      "record 154\n";
  std::vector<writers::EffectScriptEntry> entries;
  std::string err;
  ASSERT_TRUE(writers::ParseEffectScriptText(text, &entries, &err)) << err;
  ASSERT_EQ(entries.size(), 2u);
  std::vector<uint8_t> image = writers::WriteEffectScript(entries);
  CMEffectScriptImp db(image.data(), image.size());
  EffectScriptRecord r;
  ASSERT_EQ(db.FindRecord(0, &r), CMEffectScriptImp::Entry::kFound);
  EXPECT_EQ(r.keyCount, 2);
  // The flags are the header's first field, low byte first, so 0x40000 shows as a 4 in byte 2.
  EXPECT_EQ(r.header[0] | r.header[1] << 8 | r.header[2] << 16, 0x40000);
  ASSERT_EQ(db.FindRecord(154, &r), CMEffectScriptImp::Entry::kFound);
  EXPECT_EQ(r.keyCount, 0);

  std::string records, keys = "record 1\n";
  for (int i = 0; i < 65536; ++i) records += "record " + std::to_string(i % 408) + "\n";
  for (int i = 0; i < 65536; ++i) keys += "key 67 1.0 1.0 1.0 0.0 60\n";
  const struct {
    std::string text;
    const char* error;
  } bad[] = {
      // What the file's fields cannot hold is refused, never wrapped.
      {records, "line 65536: more than 65535 records, all the index can count"},
      {keys, "line 65537: more than 65535 keys in one record, all it can count"},
      {"record 1\nflags 1e300\n", "line 2: 'flags' does not hold 1e+300"},
      {"record 1\nemitter_lifetime -5\n", "line 2: 'emitter_lifetime' does not hold -5"},
      {"record 1\ntexture_set 262143\n", "line 2: 'texture_set' does not hold 262143"},
      {"record 1\nrate 1e39\n", "line 2: 'rate' does not hold 1e+39"},
      {"record 1\nkey 67 0x100000000\n", "line 2: '0x100000000' does not fit a data word"},
      {"rate 1\n", "line 1: 'rate' before the first record"},
      {"record 1\nsize 3\n", "line 2: unknown field or wrong value count: 'size'"},
      {"record 1\nposition 1 2\n", "line 2: unknown field or wrong value count: 'position'"},
      {"record 1\nkey 0x54 1\n", "line 2: tag 0x54 takes no data"},
      {"record x\n", "line 1: bad number 'x'"},
  };
  // The whole message is compared, line number included, so rewording an error in the parser means
  // changing this table.
  for (const auto& c : bad) {
    std::vector<writers::EffectScriptEntry> out;
    EXPECT_FALSE(writers::ParseEffectScriptText(c.text, &out, &err));
    EXPECT_EQ(err, c.error);
  }
}

}  // namespace
