// Settings: defaults, flag packing, the persistent bits and the settings text.
#include "core/CMSystemConfig.h"

#include "core/CMBitStream.h"
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Gives the raw bits of a float so volumes can be compared exactly with ReadBits(32); 1.0f becomes
// 0x3F800000. memcpy avoids the aliasing violation of a pointer cast.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(CMSystemConfig, FreshObjectHasTheDefaults)
{
    CMSystemConfig c;
    EXPECT_EQ(c.GetFlags(), 0xF9u);
    EXPECT_EQ(c.GetMasterVol(), 1.0f);
    EXPECT_EQ(c.GetSeVol(), 0.79f);
    EXPECT_EQ(c.GetMusicVol(), 0.79f);
    EXPECT_EQ(c.GetEventVoiceVol(), 1.0f);
    EXPECT_EQ(GetSystemConfig(), GetSystemConfig());
}

TEST(CMSystemConfig, FieldsStoreTheirMaskedBits)
{
    CMSystemConfig c;
    // Only the low two bits are kept: 6 is binary 110 and leaves 2. RomKind and OptionE below
    // behave alike.
    c.SetPadMode(6);
    EXPECT_EQ(c.GetPadMode(), 2u);
    c.SetRomKind(5);
    EXPECT_EQ(c.GetRomKind(), 1u);
    c.SetOptionE(7);
    EXPECT_EQ(c.GetOptionE(), 3u);
    // The value lands in bits 11 to 14, yet GetLanguage still answers 1, so its result does not
    // follow the stored field.
    c.SetLanguage(5);
    EXPECT_EQ((c.GetFlags() >> 11) & 15, 5u);
    EXPECT_EQ(c.GetLanguage(), 1);
    c.SetOptionB(0);
    EXPECT_FALSE(c.GetOptionB());
    // The lowest bit of 42 is clear, so this holds only if a nonzero value is turned into 1 before
    // storing; plain masking would give false.
    c.SetOptionB(42);
    EXPECT_TRUE(c.GetOptionB());
    c.SetLoaded(0);
    EXPECT_FALSE(c.IsLoaded());
    // Only bits 1-14 were touched beside the loaded bit.
    EXPECT_EQ(c.GetFlags() & ~0x7FFFu, 0u);
}

TEST(CMSystemConfig, HostLanguageReplacesTheBuildLanguage)
{
    CMSystemConfig c;
    // The host language is static, so c sees it although it was created earlier.
    CMSystemConfig::SetHostLanguage(CMSystemConfig::kKorean);
    EXPECT_EQ(c.GetLanguage(), 3);
    // -1 withdraws the override. Left in place, the static value would carry over into later tests
    // in the same process.
    CMSystemConfig::SetHostLanguage(-1);
    EXPECT_EQ(c.GetLanguage(), 1);
}

TEST(CMSystemConfig, OptionAReachesTheNaviMap)
{
    // The lambda captures nothing, so the variable it writes must be static. Starting at -1 tells
    // a missing call apart from a call with 0.
    static int shown = -1;
    CMSystemConfig::SetNaviMapHook([](int visible) { shown = visible; });
    CMSystemConfig c;
    c.SetOptionA(0);
    EXPECT_EQ(shown, 0);
    c.SetOptionA(1);
    EXPECT_EQ(shown, 1);
    // The hook outlives c, so it is removed before other tests call SetOptionA.
    CMSystemConfig::SetNaviMapHook(nullptr);
}

TEST(CMSystemConfigBits, DefaultsWriteTheDocumentedPattern)
{
    CMSystemConfig c;
    uint8_t buffer[16] = {};
    CMBitWriter w;
    w.Init(buffer, sizeof buffer);
    c.SaveToBits(&w);
    // Six option bits plus three 32-bit volumes, rounded up to whole bytes. MasterVol is not among
    // the saved values.
    EXPECT_EQ(w.Flush(), 13u);     // 102 bits

    CMBitReader r;
    r.Init(buffer, 13);
    EXPECT_EQ(r.ReadBits(6), 0x3Du);     // 1,1,1,1,01
    EXPECT_EQ(r.ReadBits(32), Bits(0.79f));
    EXPECT_EQ(r.ReadBits(32), Bits(0.79f));
    EXPECT_EQ(r.ReadBits(32), Bits(1.0f));
}

TEST(CMSystemConfigBits, VersionEightRestoresAndSevenReadsNothing)
{
    CMSystemConfig saved;
    saved.SetOptionA(0);
    saved.SetOptionC(0);
    saved.SetOptionE(2);
    // Three different volumes make a swapped order show up after loading.
    saved.SetSeVol(0.25f);
    saved.SetMusicVol(0.5f);
    saved.SetEventVoiceVol(0.125f);
    uint8_t buffer[16] = {};
    CMBitWriter w;
    w.Init(buffer, sizeof buffer);
    saved.SaveToBits(&w);
    uint32_t size = w.Flush();

    CMSystemConfig loaded;
    CMBitReader r;
    r.Init(buffer, size);
    loaded.LoadFromBits(8, &r);
    // Only six option bits travel in the save. The whole flag words match because the other fields
    // hold their defaults in both objects.
    EXPECT_EQ(loaded.GetFlags(), saved.GetFlags());
    EXPECT_EQ(loaded.GetSeVol(), 0.25f);
    EXPECT_EQ(loaded.GetMusicVol(), 0.5f);
    EXPECT_EQ(loaded.GetEventVoiceVol(), 0.125f);

    CMSystemConfig old;
    CMBitReader r7;
    r7.Init(buffer, size);
    old.LoadFromBits(7, &r7);
    EXPECT_EQ(r7.ReadBits(6), 0x16u);     // 0,1,0,1,10: still at the first bit
    EXPECT_EQ(old.GetFlags(), 0xF9u);
}

TEST(CMSystemConfigBits, BadVolumesAreMendedAndShortSavesIgnored)
{
    struct Case { float stored; float expected; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Non-finite values fall back to the default 0.79, while finite ones are clamped to 0..1. NaN
    // compares false with everything, so a clamp made of plain comparisons would let it through.
    const Case cases[] = {{nan, 0.79f}, {inf, 0.79f}, {-inf, 0.79f}, {-0.5f, 0.0f}, {7.0f, 1.0f}, {0.3f, 0.3f}};
    for (const Case &c : cases) {
        uint8_t buffer[16] = {};
        CMBitWriter w;
        w.Init(buffer, sizeof buffer);
        w.WriteBits(0x3D, 6);
        w.WriteFloat(c.stored);
        w.WriteFloat(c.stored);
        w.WriteFloat(0.5f);
        uint32_t size = w.Flush();
        CMSystemConfig cfg;
        CMBitReader r;
        r.Init(buffer, size);
        cfg.LoadFromBits(9, &r);
        EXPECT_EQ(cfg.GetSeVol(), c.expected) << c.stored;
        EXPECT_EQ(cfg.GetMusicVol(), c.expected) << c.stored;
        EXPECT_EQ(cfg.GetEventVoiceVol(), 0.5f);
    }

    // The options and the first volume are complete here (6 + 32 = 38 bits), so a loader that
    // stored values while reading would change the flags and SeVol. The checks require all or
    // nothing.
    const uint8_t cut[5] = {0x00, 0x3F, 0x80, 0x00, 0x00};     // 40 of 102 bits
    CMSystemConfig cfg;
    CMBitReader r;
    r.Init(cut, sizeof cut);
    cfg.LoadFromBits(8, &r);
    EXPECT_TRUE(r.Overrun());
    EXPECT_EQ(cfg.GetFlags(), 0xF9u);
    EXPECT_EQ(cfg.GetSeVol(), 0.79f);
}

TEST(CMSystemConfigText, ParsesKeysAndSkipsTheRest)
{
    // Keys match in either case, and tabs separate words as spaces do. RomKind 6 is masked to 2,
    // and parsing goes on to MusicVol after the bad SeVol value. The last key has no value at all.
    const std::string text =
        "# development settings\n"
        "padmode 1\tROMKIND 6  Language 12\n"
        "MasterVol 0.5 SeVol x 0.25 MusicVol 0.75\n"
        "EventVoiceVol # 0.1\n"
        "Unknown 3 SeVol";
    CMSystemConfig c;
    c.ParseText(text.data(), text.size());
    EXPECT_EQ(c.GetPadMode(), 1u);
    EXPECT_EQ(c.GetRomKind(), 2u);
    EXPECT_EQ(c.GetStoredLanguage(), 12);
    EXPECT_EQ(c.GetMasterVol(), 0.5f);
    EXPECT_EQ(c.GetSeVol(), 0.79f);     // "x" is not a number
    EXPECT_EQ(c.GetMusicVol(), 0.75f);
    EXPECT_EQ(c.GetEventVoiceVol(), 1.0f);
}

TEST(CMSystemConfigText, ParsesOnlyTheBytesGiven)
{
    // The value of the last key lies beyond the given size.
    const char text[] = "PadMode 1 RomKind 3";
    CMSystemConfig c;
    // sizeof counts the terminator, so 20 - 3 = 17 bytes end right after "RomKind".
    c.ParseText(text, sizeof text - 3);
    EXPECT_EQ(c.GetPadMode(), 1u);
    EXPECT_EQ(c.GetRomKind(), 0u);
}

TEST(CMSystemConfigText, LoadsAFileAndRefusesAMissingOne)
{
    const std::string name = "settings_test-" + std::to_string(::getpid()) + ".txt";
    std::string file = testing::TempDir() + name;
    std::FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string big(5000, ' ');
    big.replace(0, 9, "PadMode 2");
    // Only "Ro", at offsets 4094 and 4095, lies inside the limit, so the key is not recognised and
    // RomKind stays 0.
    big.replace(4094, 9, "RomKind 1");     // straddles the 4096-byte limit
    std::fwrite(big.data(), 1, big.size(), f);
    std::fclose(f);

    hostfs::SetHostRoot(testing::TempDir());
    const std::string path = "host0:" + name;
    CMSystemConfig c;
    // Cleared first, so that a true result below can only come from LoadTextFile.
    c.SetLoaded(0);
    EXPECT_TRUE(c.LoadTextFile(path.c_str()));
    EXPECT_TRUE(c.IsLoaded());
    EXPECT_EQ(c.GetPadMode(), 2u);
    EXPECT_EQ(c.GetRomKind(), 0u);
    std::remove(file.c_str());

    CMSystemConfig missing;
    missing.SetLoaded(0);
    EXPECT_FALSE(missing.LoadTextFile((path + ".absent").c_str()));
    EXPECT_FALSE(missing.IsLoaded());
}

TEST(CMSystemConfigLayout, WesternLanguagesWidenParts24And25)
{
    for (int language = 0; language <= 8; ++language) {
        CMUiPartRecord table[30] = {};
        table[24] = {7, 100, 20, 140.5f, 10.0f, 240.0f, 33.75f};
        table[25] = {7, 1, 1, 1.0f, 1.0f, 2.0f, 2.0f};
        CMSystemConfig c;
        CMSystemConfig::SetHostLanguage(language);
        ApplyLanguageLayout(&c, table, 30);
        bool western = language == 1 || language >= 4;
        // The sizes follow from the edges with the fraction cut off: 248 - 140.5 = 107.5 gives
        // 107, and 33.75 - 10 = 23.75 gives 23.
        EXPECT_EQ(table[24].right, western ? 248.0f : 240.0f) << language;
        EXPECT_EQ(table[24].width, western ? 107 : 100) << language;
        EXPECT_EQ(table[24].height, western ? 23 : 20) << language;
        EXPECT_EQ(table[24].picture, 7u);
        EXPECT_EQ(table[25].left, western ? 224.0f : 1.0f) << language;
        if (western) {
            EXPECT_EQ(table[25].top, 0.0f);
            EXPECT_EQ(table[25].right, 256.0f);
            EXPECT_EQ(table[25].bottom, 16.0f);
            EXPECT_EQ(table[25].width, 32);
            EXPECT_EQ(table[25].height, 16);
        }
    }
    // The language set in the loop is static and must not leak into other tests.
    CMSystemConfig::SetHostLanguage(-1);
}

}  // namespace
