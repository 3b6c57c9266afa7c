// Learned chains and the opening of special-chain steps.
#include "rules/CTChainList.h"

#include <cstring>

#include "rules/TechniqueTable.h"

// Stores learned chains in a flat byte array where a length byte of 0 marks a free entry. Chains
// are added first, then read and changed through Find, which turns category and index into the
// entry number. AdvanceSpecial collects points and opens steps both in the chain table's working
// copy and in the learned entry. The chain table is attached here and released in the destructor.
CTChainList::CTChainList() : entries_(new uint8_t[kChainListEntries * kChainEntrySize]) {
  AttachChainTable();
  std::memset(entries_, 0, kChainListEntries * kChainEntrySize);
}

CTChainList::~CTChainList() {
  delete[] entries_;
  DetachChainTable();
}

int32_t CTChainList::Find(int32_t category, int32_t index) const {
  // Category 3, index 2 gives key 50. The index must stay below 16 or it runs into the next
  // category's keys.
  const int32_t key = category * 16 + index;
  for (int32_t e = 0; e < kChainListEntries; ++e)
    if (Entry(e)[0] != 0 && Entry(e)[1] == key) return e;
  return kChainListEntries;
}

int32_t CTChainList::AddChain(int32_t category, int32_t index) {
  // Does not look for an existing entry. Find returns the first match, so a duplicate would stay
  // hidden behind it; call this after GetLength has returned 0.
  for (int32_t e = 0; e < kChainListEntries; ++e) {
    uint8_t* entry = Entry(e);
    if (entry[0] != 0) continue;
    std::memset(entry, 0, kChainEntrySize);
    entry[0] = static_cast<uint8_t>(GetChainLength(category, index));
    entry[1] = static_cast<uint8_t>(category * 16 + index);
    return e;
  }
  return kChainListEntries;
}

int32_t CTChainList::SetStep(int32_t category, int32_t index, int32_t step, int32_t id) {
  const int32_t e = Find(category, index);
  if (e == kChainListEntries || step < 0 || step >= kChainSteps) return 0;
  Entry(e)[2 + step] = static_cast<uint8_t>(id);
  return 1;
}

int32_t CTChainList::GetStep(int32_t category, int32_t index, int32_t step) const {
  const int32_t e = Find(category, index);
  if (e == kChainListEntries || step < 0 || step >= kChainSteps) return 0;
  return Entry(e)[2 + step];
}

int32_t CTChainList::GetLength(int32_t category, int32_t index) const {
  const int32_t e = Find(category, index);
  return e == kChainListEntries ? 0 : Entry(e)[0];
}

void CTChainList::SetLength(int32_t category, int32_t index, int32_t length) {
  const int32_t e = Find(category, index);
  // Length 0 is refused because it would turn the entry into a free one.
  if (e != kChainListEntries && length > 0 && length <= kChainSteps) Entry(e)[0] = static_cast<uint8_t>(length);
}

int32_t CTChainList::CountTechnique(int32_t id) const {
  int32_t n = 0;
  for (int32_t e = 0; e < kChainListEntries; ++e) {
    if (Entry(e)[0] == 0) continue;
    // Looks at all ten steps, whatever the length, and counts a repeated technique each time.
    for (int32_t s = 0; s < kChainSteps; ++s) n += Entry(e)[2 + s] == id;
  }
  return n;
}

int32_t CTChainList::AdvanceSpecial(int32_t k, int32_t points) {
  uint8_t* chain = GetSpecialChainCopy(k);
  if (!chain) return 0;
  // p becomes the first closed step, and its number selects the threshold.
  int32_t p = 0;
  while (p < kChainSteps && chain[p] != 0) ++p;
  if (p == kChainSteps) return 0;
  progress[k] = static_cast<uint16_t>(progress[k] + points);
  const int32_t threshold = GetSpecialThreshold(p);
  if (progress[k] < threshold) return 0;
  chain[p] = kFreeStep;
  // A special chain not learned yet opens in the working copy only.
  SetStep(kSpecialCategory, k, p, kFreeStep);
  SetLength(kSpecialCategory, k, p + 1);
  // The surplus carries over: 80 points plus 50 against a threshold of 100 opens one step and
  // leaves 30. One call opens at most one step.
  progress[k] = static_cast<uint16_t>(progress[k] - threshold);
  return 1;
}
