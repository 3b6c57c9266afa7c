/*
 * Answers where a sound group, a piece of music or an event voice bank is found: an id or index
 * gives the file name, a language gives the folder or list path. Sound groups and music labels are
 * constant tables, while the music and event file names are built from counts when first asked for
 * and then kept until the program ends. A caller with an SE id gets the group number from
 * FindSeGroup and passes it to GetSeGroupRecord.
 */
#include "sound/SoundTables.h"

#include <cstdio>

namespace {

// A row's position is its group number. The two numbers before the file name are the first id and
// the id after the last, and each row starts where the one above ends, so ids 0 to 806 are covered
// without gaps. An id inserted in the middle shifts all later ranges. Two rows may share a file,
// as V_HAL.wfd does for 765 to 779 and 780 to 794.
const SeGroupRecord kSeGroups[kSeGroupCount] = {
    {20, 0, 79, "SE_HUM1.wfd", "Human"},
    {20, 79, 94, "SE_HUM2.wfd", "Human1"},
    {21, 94, 125, "SE_MON1.wfd", "Monster"},
    {21, 125, 141, "SE_MON2.wfd", "MonsDai"},
    {21, 141, 145, "SE_MON3.wfd", "MonsKyoutuu1"},
    {21, 145, 147, "SE_MON4.wfd", "MonsKyoutuu2"},
    {21, 147, 150, "SE_MON5.wfd", "MonsKyoutuu3"},
    {21, 150, 158, "SE_MON6.wfd", "MonsSuzaku"},
    {21, 158, 165, "SE_MON7.wfd", "MonsGenbu"},
    {21, 165, 174, "SE_MON8.wfd", "MonsByakko"},
    {21, 174, 184, "SE_MON9.wfd", "MonsSeiryuu"},
    {21, 184, 202, "SE_MON10.wfd", "MonsBankou"},
    {22, 202, 216, "SE_ENV1.wfd", "KankyouObj"},
    {22, 216, 222, "SE_ENV2.wfd", "KankyouKawa"},
    {22, 222, 226, "SE_ENV3.wfd", "KankyouUmi"},
    {22, 226, 231, "SE_ENV4.wfd", "KankyouByakko"},
    {22, 231, 235, "SE_ENV5.wfd", "KankyouSuzaku"},
    {22, 235, 258, "SE_ENV6.wfd", "KankyouMachi"},
    {23, 258, 280, "SE_EVM01.wfd", "Event01"},
    {23, 280, 294, "SE_EVM02.wfd", "Event02"},
    {23, 294, 303, "SE_EVM03.wfd", "Event03"},
    {23, 303, 322, "SE_EVM04.wfd", "Event04"},
    {23, 322, 324, "SE_EVM05.wfd", "Event05"},
    {23, 324, 325, "SE_EVM06.wfd", "Event06"},
    {23, 325, 328, "SE_EVM07.wfd", "Event07"},
    {23, 328, 341, "SE_EVM12.wfd", "Event12"},
    {23, 341, 343, "SE_EVM13.wfd", "Event13"},
    {23, 343, 349, "SE_EVM14.wfd", "Event14"},
    {23, 349, 356, "SE_EVM15.wfd", "Event15"},
    {23, 356, 367, "SE_EVM18.wfd", "Event18"},
    {24, 367, 384, "SE_MNU1.wfd", "Menu"},
    {24, 384, 389, "SE_MNU2.wfd", "Tuushin"},
    {0, 389, 424, "V_SIN_1.wfd", "Shinbu"},
    {0, 424, 427, "V_SIN_2.wfd", "ShinbuSeiryuu"},
    {0, 427, 430, "V_SIN_3.wfd", "ShinbuGenbu"},
    {0, 430, 433, "V_SIN_4.wfd", "ShinbuByakko"},
    {0, 433, 436, "V_SIN_5.wfd", "ShinbuSuzaku"},
    {0, 436, 439, "V_SIN_6.wfd", "ShinbuKirin"},
    {1, 439, 457, "V_SUI.wfd", "Suirin"},
    {2, 457, 475, "V_ASU.wfd", "DarkSuirin"},
    {3, 475, 497, "V_REI.wfd", "Reigen"},
    {4, 497, 516, "V_EIG.wfd", "Eigen"},
    {5, 516, 539, "V_RII_1.wfd", "Riin"},
    {5, 539, 542, "V_RII_2.wfd", "RiinSeiryuu"},
    {5, 542, 545, "V_RII_3.wfd", "RiinGenbu"},
    {5, 545, 548, "V_RII_4.wfd", "RiinByakko"},
    {5, 548, 551, "V_RII_5.wfd", "RiinSuzaku"},
    {5, 551, 554, "V_RII_6.wfd", "RiinKirin"},
    {6, 554, 573, "V_UZO_1.wfd", "Uzou"},
    {6, 573, 575, "V_UZO_2.wfd", "Uzou2"},
    {6, 575, 577, "V_UZO_3.wfd", "Uzou3"},
    {6, 577, 580, "V_UZO_4.wfd", "Uzou4"},
    {7, 580, 599, "V_MZO_1.wfd", "Muzou"},
    {7, 599, 601, "V_MZO_2.wfd", "Muzou2"},
    {7, 601, 603, "V_MZO_3.wfd", "Muzou3"},
    {7, 603, 606, "V_MZO_4.wfd", "Muzou4"},
    {8, 606, 642, "V_DEN.wfd", "Densei"},
    {9, 642, 672, "V_ENR.wfd", "Enran"},
    {10, 672, 695, "V_GNR_1.wfd", "Genra"},
    {10, 695, 700, "V_GNR_2.wfd", "Genra2"},
    {10, 700, 709, "V_GNR_3.wfd", "Genra3"},
    {11, 709, 729, "V_KSI-O.wfd", "Shihan"},
    {12, 729, 743, "V_KMK.wfd", "Montei"},
    {13, 743, 756, "V_KBO.wfd", "Kyuuhei"},
    {14, 756, 765, "V_KYO.wfd", "Kyojin"},
    {15, 765, 780, "V_HAL.wfd", "Yajin"},
    {15, 780, 795, "V_HAL.wfd", "Yatou"},
    {16, 795, 807, "V_RAT.wfd", "ThiefRat"},
};

// In music index order, which must match the order of the kinds in MusicTable: 0 to 10 MAP, 11 to
// 15 BTL, 16 to 39 EVT, 40 to 43 ETC.
const char* const kMusicLabels[kMusicCount] = {
    "SeiryuuKaidou",   "SeiryuuMonzen", "GenbuKaidou",  "GenbuMonzen",     "ByakkoKaidou",
    "ByakkoMonzen",    "SuzakuKaidou",  "SuzakuMonzen", "KirinMon",        "TukinoUmi",
    "Shuka",           "Battle1",       "Battle2",      "Battle3",         "Battle4",
    "Battle5",         "Opening",       "Hiren",        "ShougekiShirase", "Shishin",
    "GinmeikenGassou", "Ketui",         "Yochou",       "Trouble",         "Yasuragi",
    "Ikari",           "Bougetuken",    "Urei",         "KomikaruGenki",   "KomikaruKoukatu",
    "Kyoufu",          "Aku",           "Kinki",        "Kokuhaku",        "Hisou",
    "Hakkejin",        "KiKi",          "Shuppatu",     "Ending",          "Kinki2",
    "Title",           "Menu",          "ThiefRat",     "Ginmeiken"};

// The music files follow the naming rule: kinds of 11, 5, 24 and 4 tracks.
struct MusicTable {
  // The records point into this array, so a copied table would still refer to the names of the
  // first one; Music() hands out a reference.
  char names[kMusicCount][24];
  MusicRecord records[kMusicCount];
  MusicTable() {
    const struct {
      const char* kind;
      int count;
    } kinds[] = {{"MAP", 11}, {"BTL", 5}, {"EVT", 24}, {"ETC", 4}};
    int i = 0;
    // The index i runs on across the kinds while n restarts at 1: index 11 becomes M_BTL_001.wfd
    // with label Battle1, and index 40 M_ETC_001.wfd with label Title.
    for (const auto& k : kinds)
      for (int n = 1; n <= k.count; ++n, ++i) {
        std::snprintf(names[i], sizeof names[i], "M_%s_%03d.wfd", k.kind, n);
        records[i] = {1.0f, names[i], kMusicLabels[i]};
      }
  }
};

// The event banks: the last bb of each aa (0 = no such aa).
struct EventTable {
  char names[kEventBankCount][32];
  EventTable() {
    // Entry 0 is a filler so that aa can index directly. The counts add up to 107 names, and the
    // loop writes without a bounds check, so they must stay within kEventBankCount.
    const int lastBb[19] = {0, 12, 15, 14, 12, 5, 1, 8, 4, 2, 1, 1, 7, 5, 5, 4, 0, 1, 10};
    int i = 0;
    // Bank 0 is EVM_01_01.wfd and bank 12 is EVM_02_01.wfd. As aa 16 has no banks, bank 95,
    // EVM_15_04.wfd, is followed by bank 96, EVM_17_01.wfd.
    for (int aa = 1; aa <= 18; ++aa)
      for (int bb = 1; bb <= lastBb[aa]; ++bb, ++i)
        std::snprintf(names[i], sizeof names[i], "EVM_%02d_%02d.wfd", aa, bb);
  }
};

// Built on the first call and never destroyed before the program ends, so the name pointers given
// out stay valid.
const MusicTable& Music() {
  static const MusicTable t;
  return t;
}
const EventTable& Events() {
  static const EventTable t;
  return t;
}

bool IsEuropean(int32_t language) { return language >= 4 && language <= 8; }

}  // namespace

// The group is not checked: a -1 from FindSeGroup must be caught by the caller.
const SeGroupRecord& GetSeGroupRecord(int32_t group) { return kSeGroups[group]; }

// The end id is exclusive: 78 gives group 0, 79 gives group 1, and 807 or a negative id gives -1.
int32_t FindSeGroup(int32_t id) {
  for (int32_t g = 0; g < kSeGroupCount; ++g)
    if (kSeGroups[g].firstId <= id && id < kSeGroups[g].endId) return g;
  return -1;
}

// The index is not checked here; CMBgmStackImp tests it against kMusicCount before it asks for a
// load.
const MusicRecord& GetMusicRecord(int32_t index) { return Music().records[index]; }

const char* GetEventBankName(int32_t bank) {
  return bank >= 0 && bank < kEventBankCount ? Events().names[bank] : nullptr;
}

// Languages 4 to 8 have no sound folder of their own and take the Japanese or the American one by
// voiceChoice, which the other languages ignore. Language 2 ends up with "jpn".
const char* GetSeFolder(int32_t language, int32_t voiceChoice) {
  if (language == 1) return "usa";
  if (language == 3) return "kor";
  if (IsEuropean(language)) return voiceChoice == 1 ? "jpn" : "usa";
  return "jpn";
}

// Unlike the sound effects, music has a folder for languages 4 to 8, so no voice choice is needed.
const char* GetMusicFolder(int32_t language) {
  if (language == 1) return "usa";
  if (language == 3) return "kor";
  if (IsEuropean(language)) return "eur";
  return "jpn";
}

// Follows the same voice rule as GetSeFolder, except that language 2 has a list of its own
// although its sound folder is "jpn".
const char* GetEventListPath(int32_t language, int32_t voiceChoice) {
  switch (language) {
    case 1:
      return "sdata/evelist_usa.txt";
    case 2:
      return "sdata/evelist_chi.txt";
    case 3:
      return "sdata/evelist_kor.txt";
    default:
      if (IsEuropean(language)) return voiceChoice == 1 ? "sdata/evelist_jpn.txt" : "sdata/evelist_usa.txt";
      return "sdata/evelist_jpn.txt";
  }
}
