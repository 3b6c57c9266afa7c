/*
 * Packs numbered messages into a fixed array of words, turns that array into bytes and back, and
 * pairs both consoles' messages by number. A received record goes through FromBytes, then
 * RecordChecks, which the caller must run itself because ReceiveMessages does not. ReceiveMessages
 * then files the peer's messages through StorePair and slides the local window.
 */
#include "adhoc/AdhocLinkRecord.h"

#include <bit>
#include <cstring>

namespace adhoc {

LinkMessage LinkRecord::Slot(int i) const {
  // Slot i takes words 3+2i and 4+2i, so slot 9 ends at word 22, just before the sequence. i is
  // not checked and must be 0 to 9.
  const uint32_t v = w[static_cast<size_t>(3 + 2 * i)], b = w[static_cast<size_t>(4 + 2 * i)];
  LinkMessage m;
  m.value = v;
  m.buttons = static_cast<uint16_t>(b & 0xFFFF);
  m.x = static_cast<int8_t>(static_cast<uint8_t>(b >> 16));
  m.y = static_cast<int8_t>(static_cast<uint8_t>(b >> 24));
  return m;
}

void LinkRecord::SetSlot(int i, const LinkMessage& m) {
  w[static_cast<size_t>(3 + 2 * i)] = m.value;
  // Going through uint8_t stops sign extension: an x of -1 must fill only bits 16 to 23, not spill
  // into y's byte.
  w[static_cast<size_t>(4 + 2 * i)] = static_cast<uint32_t>(m.buttons) |
                                      static_cast<uint32_t>(static_cast<uint8_t>(m.x)) << 16 |
                                      static_cast<uint32_t>(static_cast<uint8_t>(m.y)) << 24;
}

void LinkRecord::ToBytes(uint8_t* out) const {
  for (int i = 0; i < kLinkRecordWords; ++i)
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(w[static_cast<size_t>(i)] >> (8 * b));
}

LinkRecord LinkRecord::FromBytes(const uint8_t* in) {
  LinkRecord r;
  for (int i = 0; i < kLinkRecordWords; ++i) {
    uint32_t v = 0;
    // Starts at the highest byte, so bytes 01 02 00 00 give 0x201 whatever the host's byte order.
    for (int b = 3; b >= 0; --b) v = v << 8 | in[4 * i + b];
    r.w[static_cast<size_t>(i)] = v;
  }
  return r;
}

int32_t CountRecordBits(const LinkRecord& r) {
  int32_t n = 0;
  // Stops before word 24, as the check cannot count its own bits.
  for (int i = 0; i < 24; ++i) n += std::popcount(r.w[static_cast<size_t>(i)]);
  return n;
}

bool RecordChecks(const LinkRecord& r) { return static_cast<uint32_t>(CountRecordBits(r)) == r.Check(); }

void ClearPairs(LinkPairTable* t) { t->fill(LinkPair{}); }

bool StorePair(LinkPairTable* t, uint32_t n, bool other, const LinkMessage& m) {
  LinkPair* at = nullptr;
  // The whole table is searched for n before a free entry is used, so a repeated message
  // overwrites its own half instead of taking a second entry. n must not be 0, which marks a free
  // entry.
  for (LinkPair& p : *t)
    if (p.number == n) at = &p;
  if (!at)
    for (LinkPair& p : *t)
      if (p.number == 0) {
        at = &p;
        break;
      }
  if (!at) return false;
  at->number = n;
  (other ? at->other : at->own) = m;
  return true;
}

int32_t CountWholePairs(const LinkPairTable& t) {
  int32_t n = 0;
  for (const LinkPair& p : t) n += p.number != 0 && p.Whole();
  return n;
}

int32_t ReceiveMessages(LinkPairTable* t, LinkRecord* local, const LinkRecord& peer, int32_t* nextIn) {
  if (*nextIn <= 0) return 0;
  int32_t taken = 0;
  const int count = static_cast<int>(peer.Count() > kLinkWindow ? kLinkWindow : peer.Count());
  for (int i = 0; i < count; ++i) {
    // Only the next expected number is taken, which skips repeats and keeps order. With base 5,
    // count 3 and *nextIn 6, slot 0 is passed over, 6 and 7 are stored, and the ack becomes 7.
    if (static_cast<int32_t>(peer.Base() + static_cast<uint32_t>(i)) != *nextIn) continue;
    // With the table full, *nextIn stays put, so the ack does not cover this message.
    if (!StorePair(t, static_cast<uint32_t>(*nextIn), true, peer.Slot(i))) break;
    ++*nextIn, ++taken;
  }
  local->Ack() = static_cast<uint32_t>(*nextIn - 1);
  // Only an ack inside what is still unacknowledged moves the window; a late,
  // reordered record carries an older one.
  const int64_t base = static_cast<int32_t>(local->Base()), have = local->Count() > kLinkWindow ? kLinkWindow : local->Count();
  const int64_t ack = static_cast<int32_t>(peer.Ack());
  if (ack < base - 1 || ack > base + have - 1) return taken;
  // n is how many messages stay unacknowledged. With base 5, 4 held and ack 6, n is 2: slots 2 and
  // 3 move to 0 and 1, and base becomes 7.
  const int n = static_cast<int>(base + have - ack - 1);
  if (n > 0 && n < have)
    for (int i = 0; i < n; ++i) local->SetSlot(i, local->Slot(static_cast<int>(have) - n + i));
  for (int i = n; i < have; ++i) local->SetSlot(i, LinkMessage{0, 0, 0, 0});
  local->Base() = static_cast<uint32_t>(ack + 1);
  local->Count() = static_cast<uint32_t>(n);
  return taken;
}

}  // namespace adhoc
