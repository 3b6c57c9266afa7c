// The two records of the ad-hoc features: the versus profile (the local side
// of a match: name, shown value, time setting, chosen chains; 64 bytes the
// link exchanges) and the trade offers of an item exchange (8 bytes). The
// ad-hoc link creates and frees them. Game thread only.
#pragma once

#include <cstdint>

inline constexpr uint32_t kVersusProfileSize = 64;
inline constexpr uint32_t kTradeOfferSize = 8;

namespace versusprofile {
inline constexpr uint32_t kName = 0;  // 16 UTF-16 units, the last a terminator
inline constexpr uint32_t kValue = 36;
inline constexpr uint32_t kTimeSetting = 39;  // 0..3
inline constexpr uint32_t kChain = 42;        // global chain of the local player
inline constexpr uint32_t kOpponentChain = 43;
}  // namespace versusprofile

void CreateVersusProfile();
void FreeVersusProfile();
uint8_t* GetVersusProfile();  // null when none
bool SetVersusProfileName(const uint16_t* name);
const uint16_t* GetVersusProfileName();  // its 16 units (little-endian bytes copied out)
bool SetVersusProfileValue(int32_t v);
int32_t GetVersusProfileValue();  // -1 without a profile
// The time limit of the profile's setting in frames, -1 for none (a setting
// above 3, from the peer, counts as none).
int32_t GetVersusTimeLimit();

void CreateTradeOffers();
void FreeTradeOffers();
uint8_t* GetTradeOffers();
bool AddTradeOffer(int32_t side, int32_t item);
bool RemoveTradeOffer(int32_t side, int32_t slot);
int32_t GetTradeOffer(int32_t side, int32_t slot);

// Copies a UTF-16 name into a 32-byte little-endian field: at most 15 units
// and the terminator; a code 4 or 5 keeps its argument unit and is dropped
// when the argument would not fit or the name ends after it. Zeroes the rest.
void CopyNameField(uint8_t* field, const uint16_t* name);
