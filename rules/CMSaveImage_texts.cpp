// The three texts of the save dialog, from the messages of the current
// language, in UTF-8 cut at a character boundary.
#include "core/CMMessageArg.h"
#include "core/CMWString.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMSaveImageImp.h"
#include "rules/CTCharStatus.h"
#include "ui/CMMessage.h"
#include "ui/CMTextResource.h"

namespace {

// Builds the save dialog's texts from message templates in group 5. Message looks a template up,
// Fill puts the arguments into it and Put writes the result to the caller's buffer. Name, level,
// play time and defeats come from the live game state, while the clear mark, clear count and area
// come from the image's members, so those must be current before a text is made.
const uint16_t kEmpty[1] = {0};
CMMessage* g_messages = nullptr;

const uint16_t* Message(uint32_t group, uint32_t index) {
  CMTextResource* text = GetTextResource();
  CMMessage* messages = g_messages ? g_messages : text ? text->GetMessage() : nullptr;
  const uint16_t* m = messages ? messages->GetMessage(group, index) : nullptr;
  // A message that is not found becomes an empty text, so the callers need no null test.
  return m ? m : kEmpty;
}

void Put(const CMWString& s, char* out, uint32_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  s.ToUtf8(out, size);
}

void Fill(const uint16_t* templ, const CMMessageArg* args, int32_t n, char* out, uint32_t size) {
  CMWString s;
  s.Format(templ, args, n);
  Put(s, out, size);
}

}  // namespace

void SetSaveTextMessages(CMMessage* messages) { g_messages = messages; }

void CMSaveImageImp::MakeTitleText(char* out, uint32_t size) { Fill(Message(5, 0), nullptr, 0, out, size); }

void CMSaveImageImp::MakeSavedataTitleText(char* out, uint32_t size) {
  // The name from the block, ended inside its 32 bytes whatever the file held.
  uint16_t name[saveblock::kNameUnits] = {};
  if (const uint8_t* block = GetSaveBlock())
    for (uint32_t i = 0; i + 1 < saveblock::kNameUnits; ++i) name[i] = BlockGet16(block, saveblock::kName + 2 * i);
  const CTCharStatus* player = GetPlayerStatus();
  CMMessageArg args[3];
  for (CMMessageArg& a : args) a.Init();
  args[0].SetText(name);
  args[1].SetNumber(player ? player->level : 1, /*minDigits=*/2);
  // U+FF10 is the full-width zero, which fills a one-digit level up to two places.
  args[1].SetPadChar(0xFF10);
  args[2].SetText(GetClearCount() != 0 ? Message(5, 2) : kEmpty);
  Fill(Message(5, 1), args, 3, out, size);
}

void CMSaveImageImp::MakeDetailText(char* out, uint32_t size) {
  // A cleared save gets an empty detail text.
  if (IsCleared()) {
    if (out && size) out[0] = 0;
    return;
  }
  const uint32_t frames = GetPlayTime(1);
  const int32_t hours = static_cast<int32_t>(frames / 108000);
  // An hour is 108000 frames and a minute 1800, that is 30 frames a second. 200000 frames give 1
  // hour and 111 whole minutes, less 60, so 51 minutes are shown.
  const int32_t minutes = static_cast<int32_t>(frames / 1800) - hours * 60;
  const CTCharStatus* player = GetPlayerStatus();
  CMMessageArg args[5];
  for (CMMessageArg& a : args) a.Init();
  args[0].SetNumber(hours, /*minDigits=*/2);
  args[0].SetPadChar(0xFF10);
  args[1].SetNumber(minutes, /*minDigits=*/2);
  args[1].SetPadChar(0xFF10);
  args[2].SetNumber(player && player->possessions ? player->possessions->GetCollectionPercent() : 0, 0);
  args[3].SetNumber(static_cast<int32_t>(GetDefeatCounter()), 0);
  args[4].SetText(Message(130, GetAreaId()));
  Fill(Message(5, 3), args, 5, out, size);
}
