/*
 * Turns an id word into a filled description of the character or prop to make. DecodeNpcId strips
 * the look bit, folds crowd ids onto two numbers, then picks a branch by id range; names, motion
 * counts and slot tables go through FieldNpc, or through FaceCharacter for close-up figures and
 * their walking twins. No state is kept: model and prefix text is copied into the description's
 * own buffers, while motion tables stay pointers into constant data. ValidMotionTable stands apart
 * and checks a slot table against a motion count.
 */
#include "actors/CTNpcTables.h"

#include <cstdio>
#include <cstring>

#include "actors/CTMotionSlots.h"

namespace actors {

namespace {

struct CharacterRow {
  const char* code;  // model "<code>_00.vtr", prefix
  uint32_t count;
  const StoryTables* tables;  // the field figure plays the second one
};

// Ids 1..21 (index id - 1): the story characters.
constexpr CharacterRow kStory[21] = {
    {"sin", 82, &kSinTables}, {"sui", 39, &kSuiTables}, {"yui", 31, &kYuiTables}, {"sou", 35, &kSouTables},
    {"gnm", 1, &kGnmTables},  {"eig", 40, &kEigTables}, {"enr", 39, &kEnrTables}, {"gnr", 39, &kGnrTables},
    {"den", 33, &kDenTables}, {"rii", 39, &kRiiTables}, {"hou", 35, &kHouTables}, {"sei", 31, &kSeiTables},
    {"rei", 38, &kReiTables}, {"uzo", 35, &kUzoTables}, {"muz", 33, &kMuzTables}, {"syu", 3, &kSyuTables},
    {"kai", 4, &kKaiTables},  {"jok", 2, &kJokTables},  {"gin", 2, &kGinTables},  {"gik", 3, &kGikTables},
    {"ruy", 4, &kRuyTables},
};

// Rows keep the order of kStory, because FaceCharacter uses one row number for both arrays; moving
// a row in one alone would pair a face with another character's motions.
struct FaceRow {
  const char* code;
  uint32_t count;
  const char* eyeMaterial;
  int32_t eyeFrames;
};

// Ids 102..122 (index id - 102), and their walking twins 124..144.
constexpr FaceRow kFaces[21] = {
    {"sin", 82, "Material0003", 2}, {"sui", 39, "Material0003", 2}, {"yui", 31, "Material0004", 1},
    {"sou", 35, "Material0004", 1}, {"gnm", 1, "Material0004", 1},  {"eig", 40, "Material0003", 2},
    {"enr", 39, "Material0003", 2}, {"gnr", 39, "Material0003", 2}, {"den", 33, "Material0003", 1},
    {"rii", 39, "Material0003", 2}, {"hou", 35, "Material0002", 1}, {"sei", 31, "Material0003", 1},
    {"rei", 38, "Material0003", 1}, {"uzo", 35, "Material0003", 1}, {"muz", 33, "Material0003", 1},
    {"syu", 3, "Material0004", 1},  {"kai", 4, "Material0003", 2},  {"jok", 2, "Material0003", 2},
    {"gin", 2, "Material0004", 1},  {"gik", 3, "Material0003", 2},  {"ruy", 4, "Material0004", 2},
};

// Position decides the ids: each group owns fifty consecutive ids from 145 on, so a moved row
// changes which ids make which townspeople.
constexpr TownGroup kGroups[kTownGroups] = {
    {"ozi", 18, 0.07f, kOziTable.slot}, {"fem", 30, 1.0f, kFemTable.slot}, {"oba", 18, 0.07f, kObaTable.slot},
    {"boy", 22, 1.0f, kBoyTable.slot},  {"gal", 21, 1.0f, kGalTable.slot}, {"mal", 18, 1.0f, kMalTable.slot},
    {"mfe", 23, 0.7f, kMfeTable.slot},  {"mma", 19, 1.0f, kMmaTable.slot},
};

void Set(char* out, size_t size, const char* format, const char* code) { std::snprintf(out, size, format, code); }

template <size_t N>
void Copy(char (&out)[N], const char* text) {
  std::snprintf(out, N, "%s", text);
}

// Fills only the part common to ordinary figures; callers set flags such as visible afterwards,
// and the rest keeps the defaults DecodeNpcId put there.
void FieldNpc(NpcDesc* s, const char* model, const char* prefix, uint32_t count, const uint8_t* table) {
  s->family = NpcFamily::kFieldNpc;
  Copy(s->model, model);
  Copy(s->prefix, prefix);
  s->count = count;
  s->motionTable = table;
}

void FaceCharacter(NpcDesc* s, int32_t id, bool alt) {
  // Both ranges fold onto rows 0..20: id 108 gives row 6, and so does its twin, 130 - 124.
  const int32_t row = id <= 122 ? id - 102 : id - 124;
  const FaceRow& f = kFaces[row];
  // Ids 108/130 and 110/132 have another look: "end" for the names of 108,
  // "dde" for the whole of 110.
  const char* code = f.code;
  const char* prefix = f.code;
  uint32_t count = f.count;
  const StoryTables* tables = kStory[row].tables;  // the same character as story id row + 1
  if (alt && row == 6) code = "end";
  // Only names, count and tables change here; the eye material and frame count below still come
  // from the row of the usual look.
  if (alt && row == 8) code = prefix = "dde", count = 46, tables = &kDdeTables;
  char model[32];
  Set(model, sizeof model, "%s_01.vtr", code);
  FieldNpc(s, model, prefix, count, tables->scene.slot);
  s->face = true;
  Set(s->faceMotion, sizeof s->faceMotion, "%s_face.vtm", code);
  Set(s->eyeTextures, sizeof s->eyeTextures, "%s_01_f", code);
  s->eyeMaterial = f.eyeMaterial;
  s->eyeFrames = f.eyeFrames;
  s->visible = true;
  s->closeUp = id <= 123;
  if (row == 4) s->alphaTest = 0.8f;
  if (row == 5) s->eyeTexturesFirst = true, s->swordNo = 29;
  if (row == 6) s->hair = true;
  if (row == 18) s->hiddenNode = "gin_bamboo";
}

}  // namespace

const TownGroup& GetTownGroup(int32_t group) {
  // Out-of-range numbers clamp to the first or last group, so -1 gives group 0 and 8 gives group
  // 7.
  return kGroups[group < 0 ? 0 : (group >= kTownGroups ? kTownGroups - 1 : group)];
}

// The ending 255 has to lie within the 56 slots, and each entry before it has to be below count. A
// table that starts with 255 passes as empty; one with no 255 fails even if its entries are in
// range.
bool ValidMotionTable(const uint8_t* table, uint32_t count) {
  if (!table) return false;
  for (int32_t s = 0; s < kNpcMotionSlots; ++s) {
    if (table[s] == 255) return true;
    if (table[s] >= count) return false;
  }
  return false;
}

bool DecodeNpcId(uint32_t idWord, NpcDesc* out) {
  *out = NpcDesc{};
  NpcDesc* s = out;
  const bool alt = (idWord & kNpcAltLook) != 0;
  const uint32_t word = idWord & ~kNpcAltLook;
  // Tested before the conversion to a signed id, so a word with other high bits set fails here
  // too; out was already cleared.
  if (word > 658) return false;
  int32_t id = int32_t(word);
  // Thirty crowd ids share one figure, and s->id reports the folded number: 600 comes out as 23.
  if (id >= 595 && id <= 624) id = 23;
  if (id >= 625 && id <= 654) id = 22;
  s->id = id;
  char model[32];
  if (id >= 1 && id <= 21) {
    const CharacterRow& c = kStory[id - 1];
    if (id == 9 && alt) {
      FieldNpc(s, "dde_00.vtr", "dde", 46, kDdeTables.scene.slot);
    } else {
      Set(model, sizeof model, "%s_00.vtr", c.code);
      FieldNpc(s, model, c.code, c.count, c.tables->scene.slot);
    }
    s->visible = true;
  } else if (id == 22) {
    FieldNpc(s, "smo_00.vtr", "smo", 4, kSmoTable.slot);
  } else if (id == 23) {
    FieldNpc(s, "bmo_00_00.vtr", "bmo", 4, kBmoTable.slot);
  } else if (id == 62) {
    FieldNpc(s, "sen_00.vtr", "sen", 5, kSenTable.slot);
  } else if (id == 89 || id == 90) {
    s->family = NpcFamily::kPropWithMotions;
    Copy(s->model, "sas_01.vtr");
    Copy(s->prefix, "sas");
    s->count = 24, s->propMotion = 6, s->propScale = 0.5f;
  } else if (id == 95) {
    s->family = NpcFamily::kPropWithMotions;
    Copy(s->model, "ryu_00.vtr");
    Copy(s->prefix, "ryu");
    s->count = 35, s->propMotion = 23, s->groundShadow = true;
  } else if ((id >= 102 && id <= 122) || (id >= 124 && id <= 144)) {
    FaceCharacter(s, id, alt);
  } else if (id >= 145 && id <= 544) {
    // Fifty ids to a group, cycling through five looks: id 297 is offset 152, so group 3 and look
    // 2, which names boy_02.vtr.
    const int32_t group = (id - 145) / 50, look = (id - 145) % 5;
    const TownGroup& g = kGroups[group];
    char name[32];
    std::snprintf(name, sizeof name, "%s_%02d.vtr", g.prefix, look);
    FieldNpc(s, name, g.prefix, g.count, g.motionTable);
    s->maxSpeed = g.maxSpeed, s->setMaxSpeed = true;
  } else if (id >= 545 && id <= 554) {
    FieldNpc(s, "cow_00.vtr", "cow", 10, kCowTable.slot);
    s->actionLock = true, s->setMaxSpeed = true;
  } else if (id >= 555 && id <= 574) {
    s->family = NpcFamily::kAnimal;
    Copy(s->model, id <= 564 ? "brd_00.vtr" : "chk_00.vtr");
    Copy(s->prefix, id <= 564 ? "brd" : "chk");
    s->count = 8;
  } else if (id >= 575 && id <= 584) {
    FieldNpc(s, "dog_00.vtr", "dog", 11, kDogTable.slot);
    s->actionLock = true, s->setMaxSpeed = true;
  } else if (id >= 585 && id <= 594) {
    s->family = NpcFamily::kPropStill;
    Copy(s->model, "gul_00.vtr");
  } else if (id >= 655 && id <= 658) {
    FieldNpc(s, "kaj_00.vtr", "mal", 18, kMalTable.slot);  // the townsperson table of group "mal"
    s->setMaxSpeed = true;
  } else {
    *out = NpcDesc{};
    // Ids that no branch takes, such as 0 or 24, end here; the second clearing removes the id
    // stored above.
    return false;
  }
  return true;
}

}  // namespace actors
