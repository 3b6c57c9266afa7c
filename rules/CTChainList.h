// The player's learned chains: 60 entries of 12 bytes {length, key =
// category x 16 + index, ten learned steps} kept raw for the save block, and
// the progress of the five special chains. Holds the chain table while it
// exists.
#pragma once

#include <cstdint>

inline constexpr int32_t kChainListEntries = 60;
inline constexpr int32_t kChainEntrySize = 12;

class CTChainList {
 public:
  CTChainList();
  ~CTChainList();
  CTChainList(const CTChainList&) = delete;
  CTChainList& operator=(const CTChainList&) = delete;

  // The entry number, 60 when the list is full.
  int32_t AddChain(int32_t category, int32_t index);
  int32_t SetStep(int32_t category, int32_t index, int32_t step, int32_t id);
  int32_t GetStep(int32_t category, int32_t index, int32_t step) const;
  int32_t GetLength(int32_t category, int32_t index) const;
  void SetLength(int32_t category, int32_t index, int32_t length);
  int32_t CountTechnique(int32_t id) const;
  // The entry number, or 60 when absent.
  int32_t Find(int32_t category, int32_t index) const;
  int32_t AdvanceSpecial(int32_t k, int32_t points);

  uint8_t* Entry(int32_t e) { return entries_ + kChainEntrySize * e; }
  const uint8_t* Entry(int32_t e) const { return entries_ + kChainEntrySize * e; }
  uint8_t* Entries() { return entries_; }  // 720 bytes
  uint16_t progress[5] = {};

 private:
  uint8_t* entries_;
};
