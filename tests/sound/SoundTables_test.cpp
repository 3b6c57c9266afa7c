// The SE group, music and event-bank tables and the language folders, as
// the sound manager reads them.
#include "sound/SoundTables.h"

#include <gtest/gtest.h>

#include <string>

#include "sound/CMSoundMngImp.h"

namespace {

// The ids sit on group edges. 383 is sound 16 and the last of group 30, 384 is sound 0 of group
// 31, and 806 is the last id there is. 765 and 780 start two different groups that share one file
// and one seqGroup, so a file name does not identify a group.
TEST(SoundTables, SeIdsFindTheirGroupSoundAndFile) {
  const struct {
    int32_t id;
    int32_t group;  // -1 none
    int32_t sound;
    const char* file;
    int32_t seqGroup;
  } cases[] = {{0, 0, 0, "SE_HUM1.wfd", 20},    {806, 67, 11, "V_RAT.wfd", 16},   {807, -1, -1, nullptr, 0},
               {-1, -1, -1, nullptr, 0},        {765, 65, 0, "V_HAL.wfd", 15},    {780, 66, 0, "V_HAL.wfd", 15},
               {384, 31, 0, "SE_MNU2.wfd", 24}, {383, 30, 16, "SE_MNU1.wfd", 24}, {103, 2, 9, "SE_MON1.wfd", 21}};
  for (const auto& c : cases) {
    EXPECT_EQ(FindSeGroup(c.id), c.group) << c.id;
    EXPECT_EQ(CMSoundMngImp::GetSeIndexInGroup(c.id), c.sound) << c.id;
    const char* file = CMSoundMngImp::GetSeGroupFile(c.id);
    // A std::string must not be built from a null pointer, so null becomes "" on both sides. An id
    // without a group therefore matches a null or an empty name.
    EXPECT_EQ(file ? std::string(file) : "", c.file ? c.file : "") << c.id;
    // -1 is no index into the group table; the seqGroup of 0 in those rows is only filler and is
    // not compared.
    if (c.group >= 0) {
      EXPECT_EQ(GetSeGroupRecord(c.group).seqGroup, c.seqGroup) << c.id;
    }
  }
  // The groups cover 0..806 without gaps or overlaps.
  int32_t next = 0;
  for (int32_t g = 0; g < kSeGroupCount; ++g) {
    // endId is one past the group's last id. Group 31 starts at 384, so group 30 must end at 384,
    // with 383 its last sound.
    EXPECT_EQ(GetSeGroupRecord(g).firstId, next) << g;
    next = GetSeGroupRecord(g).endId;
  }
  // Without this check, a table whose groups join up but stop early would pass.
  EXPECT_EQ(next, kSeIdCount);
}

// The number in the name restarts at 001 with each prefix: MAP from index 0, BTL from 11, EVT from
// 16 and ETC from 40. Index 39 is thus 39 - 16 + 1 = 24, M_EVT_024.
TEST(SoundTables, MusicFilesFollowTheNamingRule) {
  const struct {
    int32_t index;
    const char* file;
    const char* label;
  } cases[] = {{0, "M_MAP_001.wfd", "SeiryuuKaidou"}, {10, "M_MAP_011.wfd", "Shuka"},  {11, "M_BTL_001.wfd", "Battle1"},
               {16, "M_EVT_001.wfd", "Opening"},      {39, "M_EVT_024.wfd", "Kinki2"}, {40, "M_ETC_001.wfd", "Title"},
               {43, "M_ETC_004.wfd", "Ginmeiken"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(GetMusicRecord(c.index).file, c.file) << c.index;
    EXPECT_STREQ(CMSoundMngImp::GetMusicLabel(c.index), c.label) << c.index;
    EXPECT_EQ(GetMusicRecord(c.index).volume, 1.0f);
  }
  EXPECT_EQ(CMSoundMngImp::GetMusicLabel(44), nullptr);
}

// One flat index runs through all the ranges. The first holds 12 banks, indexes 0 to 11, so index
// 12 begins the next range at 02_01.
TEST(SoundTables, EventBanksFollowTheRangeList) {
  EXPECT_STREQ(GetEventBankName(0), "EVM_01_01.wfd");
  EXPECT_STREQ(GetEventBankName(11), "EVM_01_12.wfd");
  EXPECT_STREQ(GetEventBankName(12), "EVM_02_01.wfd");
  EXPECT_STREQ(GetEventBankName(96), "EVM_17_01.wfd") << "there is no 16";
  EXPECT_STREQ(GetEventBankName(106), "EVM_18_10.wfd");
  EXPECT_EQ(GetEventBankName(107), nullptr);
  EXPECT_EQ(GetEventBankName(-1), nullptr);
}

// Voice matters for the sound effects and the event list: language 5 gives usa with voice 0 and
// jpn with voice 1, while its music stays eur. The two do not go in step either, as language 2
// pairs the jpn effects with the chi list.
TEST(SoundTables, LanguageFoldersByKindOfFile) {
  const struct {
    int32_t language, voice;
    const char *se, *music, *list;
  } cases[] = {{0, 0, "jpn", "jpn", "sdata/evelist_jpn.txt"}, {1, 1, "usa", "usa", "sdata/evelist_usa.txt"},
               {2, 0, "jpn", "jpn", "sdata/evelist_chi.txt"}, {3, 0, "kor", "kor", "sdata/evelist_kor.txt"},
               {5, 0, "usa", "eur", "sdata/evelist_usa.txt"}, {5, 1, "jpn", "eur", "sdata/evelist_jpn.txt"},
               {4, 0, "usa", "eur", "sdata/evelist_usa.txt"}, {8, 1, "jpn", "eur", "sdata/evelist_jpn.txt"},
               {9, 0, "jpn", "jpn", "sdata/evelist_jpn.txt"}, {9, 1, "jpn", "jpn", "sdata/evelist_jpn.txt"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(GetSeFolder(c.language, c.voice), c.se) << c.language << "/" << c.voice;
    EXPECT_STREQ(GetMusicFolder(c.language), c.music) << c.language;
    EXPECT_STREQ(GetEventListPath(c.language, c.voice), c.list) << c.language << "/" << c.voice;
  }
}

}  // namespace
