// Sequences on the recording back end: a bank of two waves and one region set
// over every key, with the sequences a test writes byte by byte, and what a
// test reads back (key-ons by update, the track, its port's notes).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "WfzRig.h"
#include "sound/wfz/WfzPort.h"
#include "sound/wfz/WfzSeq.h"
#include "sound/wfz/WfzSnd.h"

namespace wfztest {

inline constexpr float kSeqStep = 1.0f / 30.0f;
using Bytes = std::vector<uint8_t>;

inline writers::WfzBankSequence Seq(int16_t format, int16_t timeBase, Bytes data) {
  writers::WfzBankSequence s;
  s.format = format;
  s.timeBase = timeBase;
  s.data = std::move(data);
  return s;
}
// The library's language at 1000 ticks a second (a tick is a millisecond).
inline writers::WfzBankSequence Lang(Bytes data) { return Seq(0, 1000, std::move(data)); }
inline writers::WfzBankSequence Midi(Bytes data, int16_t timeBase = 480) { return Seq(1, timeBase, std::move(data)); }

// Waves 0 and 1, region set 0 over every key on wave 0, and group 0.
inline writers::WfzBank SeqBank(std::vector<writers::WfzBankSequence> group) {
  writers::WfzBank bank;
  bank.waves.push_back(Wave("w0"));
  bank.waves.push_back(Wave("w1"));
  bank.regionSets.push_back({Region(0)});
  bank.groups.push_back(std::move(group));
  return bank;
}

// The voices keyed on, with their update, since the last Take of the rig.
inline std::vector<std::pair<uint32_t, int32_t>> KeyOns() {
  std::vector<std::pair<uint32_t, int32_t>> out;
  for (const WfzRecCall& c : wfzRecCalls())
    if (c.op == WfzRecOp::kCommand && c.code == kWfzVoiceStart) out.push_back({c.update, c.voice});
  return out;
}
inline int Count(int32_t code) {
  int n = 0;
  for (const WfzRecCall& c : wfzRecCalls()) n += c.op == WfzRecOp::kCommand && c.code == code;
  return n;
}

// The first track of a sound's sequence; false when there is none.
inline bool Track(int32_t sound, WfzSeqTrackInfo* info, int32_t n = 0) {
  return wfzSeqGetTrack(wfzSndGetHandlerHandle(sound), n, info) == 1;
}
inline int32_t PortOf(int32_t sound) {
  WfzSeqTrackInfo t{};
  return Track(sound, &t) ? t.port : -1;
}
inline std::vector<WfzNoteInfo> Notes(int32_t port) {
  std::vector<WfzNoteInfo> out;
  WfzNoteInfo n{};
  for (int32_t i = 0; wfzPortGetNote(port, i, &n); ++i) out.push_back(n);
  return out;
}

inline void Updates(int n) {
  for (int i = 0; i < n; ++i) wfzSysUpdate(kSeqStep);
}

}  // namespace wfztest
