// The versus profile and the trade offers.
#include "rules/CMVersusRecords.h"

#include <cstring>

#include "core/CMWString.h"
#include "ui/CMMessage.h"
#include "ui/CMTextResource.h"

namespace {

// Keeps two raw byte records, the profile and the offers, each in one heap block behind a
// file-wide pointer that is null until its create function runs and again after its free function.
// Setters report false and readers give a fallback while the block is absent. Raw pointers handed
// out by the getters die with the block. A name goes in as little-endian bytes and comes back
// through a shared copy buffer.
uint8_t* g_profile = nullptr;
uint8_t* g_offers = nullptr;
uint16_t g_nameCopy[16] = {};

}  // namespace

void CopyNameField(uint8_t* field, const uint16_t* name) {
  std::memset(field, 0, 32);
  if (!name) return;
  constexpr int32_t kUnits = 15;
  int32_t n = 0;
  for (int32_t i = 0; name[i] != 0 && n < kUnits; ++i) {
    const uint16_t u = name[i];
    const bool takesArgument = u == CMWString::kCodeNameBreak || u == CMWString::kCodeParam;
    if (takesArgument) {
      // The argument may be 0 itself; a code with no room for it, or at the
      // end of the text, is left out.
      if (n + 2 > kUnits || name[i + 1] == 0) break;
      field[2 * n] = static_cast<uint8_t>(u);
      field[2 * n + 1] = static_cast<uint8_t>(u >> 8);
      ++n;
      ++i;
    }
    // After a code, i already points at its argument, so the argument is copied unexamined and is
    // not taken for a code itself. With n at 14 a plain unit still fits, but a code with its
    // argument would need 16 units and ends the copy.
    field[2 * n] = static_cast<uint8_t>(name[i]);
    field[2 * n + 1] = static_cast<uint8_t>(name[i] >> 8);
    ++n;
  }
}

void CreateVersusProfile() {
  if (g_profile) return;
  g_profile = new uint8_t[kVersusProfileSize]();
  // Stays null without a text resource, which leaves the name field all zero.
  const uint16_t* name = nullptr;
  if (CMTextResource* text = GetTextResource()) name = text->GetMessage()->GetMessage(102, 2);
  CopyNameField(g_profile + versusprofile::kName, name);
  g_profile[versusprofile::kValue] = 99;
}

void FreeVersusProfile() {
  delete[] g_profile;
  g_profile = nullptr;
}

uint8_t* GetVersusProfile() { return g_profile; }

bool SetVersusProfileName(const uint16_t* name) {
  // An empty name is refused, so the earlier one stays.
  if (!name || name[0] == 0 || !g_profile) return false;
  CopyNameField(g_profile + versusprofile::kName, name);
  return true;
}

const uint16_t* GetVersusProfileName() {
  // The buffer is shared: the next call overwrites what an earlier caller still points to.
  std::memset(g_nameCopy, 0, sizeof g_nameCopy);
  if (g_profile)
    for (int i = 0; i < 16; ++i) g_nameCopy[i] = static_cast<uint16_t>(g_profile[2 * i] | g_profile[2 * i + 1] << 8);
  return g_nameCopy;
}

bool SetVersusProfileValue(int32_t v) {
  if (!g_profile) return false;
  g_profile[versusprofile::kValue] = static_cast<uint8_t>(v);
  return true;
}

// The byte is read back as signed, so values from -128 to 127 survive the round trip.
int32_t GetVersusProfileValue() { return g_profile ? static_cast<int8_t>(g_profile[versusprofile::kValue]) : -1; }

int32_t GetVersusTimeLimit() {
  static constexpr int32_t kLimits[4] = {9000, 5400, 1800, -1};
  if (!g_profile) return -1;
  const uint8_t setting = g_profile[versusprofile::kTimeSetting];
  return setting < 4 ? kLimits[setting] : -1;
}

void CreateTradeOffers() {
  if (!g_offers) g_offers = new uint8_t[kTradeOfferSize];
  // Runs on an existing block too, so a second create empties the offers, while a second profile
  // create changes nothing.
  std::memset(g_offers, 0, kTradeOfferSize);
}

void FreeTradeOffers() {
  delete[] g_offers;
  g_offers = nullptr;
}

uint8_t* GetTradeOffers() { return g_offers; }

namespace {
// Side 0 owns bytes 2 to 4, any other side value bytes 5 to 7. Callers check g_offers first.
uint8_t* Side(int32_t side) { return g_offers + (side == 0 ? 2 : 5); }
}  // namespace

bool AddTradeOffer(int32_t side, int32_t item) {
  if (!g_offers) return false;
  uint8_t* s = Side(side);
  for (int i = 0; i < 3; ++i)
    if (s[i] == 0) {
      s[i] = static_cast<uint8_t>(item);
      return true;
    }
  return false;
}

bool RemoveTradeOffer(int32_t side, int32_t slot) {
  if (!g_offers || slot < 0 || slot > 2) return false;
  uint8_t* s = Side(side);
  if (s[slot] == 0) return false;
  // Closes the gap so that items stay packed from slot 0: {7, 8, 9} without slot 0 becomes {8, 9,
  // 0}. Later slots therefore change number.
  for (int i = slot; i < 2; ++i) s[i] = s[i + 1];
  s[2] = 0;
  return true;
}

int32_t GetTradeOffer(int32_t side, int32_t slot) {
  if (!g_offers || slot < 0 || slot > 2) return 0;
  return Side(side)[slot];
}
