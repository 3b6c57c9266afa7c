// The link's record: 25 little-endian words a frame each way. The window of
// numbered messages rides in it; the pair table matches message n of both
// consoles. Plain data and pure functions, so the fuzz target and the tests
// reach them without a session.
#pragma once

#include <array>
#include <cstdint>

namespace adhoc {

inline constexpr int kLinkRecordSize = 100;
inline constexpr int kLinkRecordWords = 25;
inline constexpr int kLinkWindow = 10;
inline constexpr int kLinkPairs = 20;
inline constexpr uint16_t kLinkAbsent = 0xFFFF;

struct LinkMessage {
  uint32_t value = 0;
  uint16_t buttons = kLinkAbsent;
  int8_t x = 0, y = 0;
  bool Present() const { return buttons != kLinkAbsent; }
  bool operator==(const LinkMessage&) const = default;
};

// Word 0 ack, 1 base, 2 count, 3..22 ten slots of two words, 23 sequence,
// 24 check.
struct LinkRecord {
  std::array<uint32_t, kLinkRecordWords> w{};

  uint32_t& Ack() { return w[0]; }
  uint32_t& Base() { return w[1]; }
  uint32_t& Count() { return w[2]; }
  uint32_t& Sequence() { return w[23]; }
  uint32_t& Check() { return w[24]; }
  uint32_t Ack() const { return w[0]; }
  uint32_t Base() const { return w[1]; }
  uint32_t Count() const { return w[2]; }
  uint32_t Sequence() const { return w[23]; }
  uint32_t Check() const { return w[24]; }
  LinkMessage Slot(int i) const;
  void SetSlot(int i, const LinkMessage& m);

  void ToBytes(uint8_t* out) const;  // kLinkRecordSize bytes
  static LinkRecord FromBytes(const uint8_t* in);
};

struct LinkPair {
  uint32_t number = 0;  // 0: free
  LinkMessage own, other;
  bool Whole() const { return own.Present() && other.Present(); }
};
using LinkPairTable = std::array<LinkPair, kLinkPairs>;

// 1 bits of words 0..23.
int32_t CountRecordBits(const LinkRecord& r);
bool RecordChecks(const LinkRecord& r);
void ClearPairs(LinkPairTable* t);
// The entry numbered n takes the message, else the first free one becomes
// n; false when neither exists.
bool StorePair(LinkPairTable* t, uint32_t n, bool other, const LinkMessage& m);
int32_t CountWholePairs(const LinkPairTable& t);

// Takes the peer window's messages numbered from *nextIn on into the table,
// sets the local ack and trims the local window by the peer's ack. The peer
// record is not trusted: its count is cut to the window and an ack outside
// the unacknowledged range trims nothing. Messages taken.
int32_t ReceiveMessages(LinkPairTable* t, LinkRecord* local, const LinkRecord& peer, int32_t* nextIn);

}  // namespace adhoc
