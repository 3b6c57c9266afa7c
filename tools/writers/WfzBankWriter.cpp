// The sound bank writer.
#include "tools/writers/WfzBankWriter.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "tools/writers/AdpcmEncoder.h"
#include "tools/writers/ImageBuilder.h"
#include "tools/writers/WavFile.h"

namespace writers {
namespace {

// Encodes PCM into waves and lays a whole bank out as bytes. BuildWfzBank fills one buffer per
// chunk with offsets counted from that chunk's start, and collects every name with a lookup key on
// the way. Once the chunk sizes are known it works out where each chunk's contents will lie in the
// image, places the name strings, and patches the offset fields. Only then are the chunks copied
// behind the header, so a patch has to come before that copy. The wave data gathers in a separate
// body, which goes behind the header or to the caller.
constexpr uint32_t kWaveRecord = 56, kRegionRecord = 56, kSeqHeader = 20;

void Tag(std::vector<uint8_t>& b, uint32_t at, const char* tag) {
  if (b.size() < at + 4) b.resize(at + 4);
  std::memcpy(b.data() + at, tag, 4);
}

// Rounds up by division, so any non-zero step works, not just powers of two: Align(13, 4) = 16 / 4
// * 4 = 16.
uint32_t Align(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// The key tells what a name leads to: the kind from bit 28, the wave, set or group number from bit
// 16, and a region's key or a sequence's number in the low 16 bits. Wave 5 gives 0x30050000; key
// 60 in region set 2 gives 0x1002003C.
struct NameEntry {
  std::string name;
  uint32_t key;
};

}  // namespace

// Parses the file, splits its frames into one buffer per channel and encodes each on its own. The
// result is built in a local and moved out at the end, so a failure leaves *out unchanged. A
// negative loopStart skips the loop check.
bool WaveFromWav(const std::vector<uint8_t>& wav, const std::string& name, int64_t loopStart, int64_t loopEnd,
                 WfzBankWave* out, std::string* error) {
  WavAudio a;
  if (!ParseWav(wav.data(), wav.size(), &a, error)) return false;
  if (a.channels > 2) {
    *error = "a wave holds one or two channels, not " + std::to_string(a.channels);
    return false;
  }
  WfzBankWave w;
  w.name = name;
  w.rate = a.rate;
  // ParseWav refuses a file with zero channels, so the divisor is at least 1.
  const size_t frames = a.samples.size() / a.channels;
  if (loopStart >= 0 && (loopEnd <= loopStart || static_cast<size_t>(loopStart) >= frames)) {
    *error = "loop " + std::to_string(loopStart) + ".." + std::to_string(loopEnd) + " is not inside the " +
             std::to_string(frames) + " samples";
    return false;
  }
  for (uint16_t c = 0; c < a.channels; ++c) {
    std::vector<int16_t> mono(frames);
    // Picks one channel out of the interleaved samples: in stereo, frame 3 of channel 1 is
    // samples[7].
    for (size_t i = 0; i < frames; ++i) mono[i] = a.samples[i * a.channels + c];
    AdpcmEncoded e = EncodeAdpcm(mono.data(), mono.size(), loopStart, loopEnd);
    // Each channel is encoded with the same length and loop, and the wave has one pair of block
    // numbers, so the last channel's pair is kept.
    w.loopStartBlock = e.loopStartBlock;
    w.loopEndBlock = e.loopEndBlock;
    w.channels.push_back(std::move(e.data));
  }
  *out = std::move(w);
  return true;
}

// The wave has no channels, so BuildWfzBank gives it no body data and writes its data start and
// end as 0.
WfzBankWave NoiseWave(const std::string& name, uint32_t clock) {
  WfzBankWave w;
  w.name = name;
  w.format = 2;
  w.param = clock;
  return w;
}

bool BuildWfzBank(const WfzBank& bank, bool inlineBody, std::vector<uint8_t>* image, std::vector<uint8_t>* bodyOut,
                  std::string* error) {
  // The number sits in the 12 bits between bit 16 and bit 28 of a name's key; a larger one would
  // run into the kind bits.
  if (bank.waves.size() > 0xFFF || bank.regionSets.size() > 0xFFF || bank.groups.size() > 0xFFF) {
    *error = "more than 4095 waves, region sets or groups";
    return false;
  }
  std::vector<NameEntry> names;
  // Body: each wave's channels one after the other.
  std::vector<uint8_t> body;
  std::vector<uint8_t> waveChunk(8);
  Put32(waveChunk, 4, static_cast<uint32_t>(bank.waves.size()));
  for (size_t i = 0; i < bank.waves.size(); ++i) {
    const WfzBankWave& w = bank.waves[i];
    const uint32_t rec = static_cast<uint32_t>(waveChunk.size());
    waveChunk.resize(rec + kWaveRecord);
    const uint32_t chans = static_cast<uint32_t>(w.channels.size());
    const uint32_t chanSize = chans ? static_cast<uint32_t>(w.channels[0].size()) : 0;
    for (const auto& c : w.channels) {
      if (c.size() != chanSize) {
        *error = "wave " + std::to_string(i) + ": channels of different sizes";
        return false;
      }
    }
    if (chans > 2) {
      *error = "wave " + std::to_string(i) + ": more than two channels";
      return false;
    }
    // Padding goes in before the wave, so start is already a multiple of the alignment: a body of
    // 40 bytes grows to 48 for an alignment of 16. The max keeps an alignment of 0 from dividing
    // by zero.
    body.resize(Align(static_cast<uint32_t>(body.size()), std::max(1u, bank.bodyAlign)));
    const uint32_t start = chans ? static_cast<uint32_t>(body.size()) : 0;
    for (const auto& c : w.channels) body.insert(body.end(), c.begin(), c.end());
    const uint32_t end = start + chans * chanSize;
    Put32(waveChunk, rec + 0, chans == 2 && w.format != 4 ? 1u : 0u);
    waveChunk[rec + 8] = w.format;
    // A wave without channel data, such as noise, still counts as one channel in its record.
    waveChunk[rec + 9] = static_cast<uint8_t>(chans ? chans : 1);
    Put32(waveChunk, rec + 12, w.rate);
    Put32(waveChunk, rec + 16, w.param);
    Put32(waveChunk, rec + 20, chans * chanSize);
    Put16(waveChunk, rec + 24, static_cast<uint16_t>(w.leftGain));
    Put16(waveChunk, rec + 26, static_cast<uint16_t>(w.rightGain));
    Put32(waveChunk, rec + 28, start);
    Put32(waveChunk, rec + 32, end);
    const bool loop = w.loopStartBlock >= 0 && w.loopEndBlock >= w.loopStartBlock;
    if (w.format == 4) {
      // Format 4 keeps its loop start as a sample number, not as a body offset, and its end field
      // is the data end whether it loops or not.
      Put32(waveChunk, rec + 36, w.loopStartSample >= 0 ? static_cast<uint32_t>(w.loopStartSample) : 0xFFFFFFFFu);
      Put32(waveChunk, rec + 40, end);
    } else {
      // With start 48 and loop blocks 2 to 5, the loop runs from 48 + 32 = 80 to 48 + 16 * 6 =
      // 144. Without a loop the start is all ones and the end is the data end.
      Put32(waveChunk, rec + 36, loop ? start + 16u * w.loopStartBlock : 0xFFFFFFFFu);
      Put32(waveChunk, rec + 40, loop ? start + 16u * (w.loopEndBlock + 1) : end);
    }
    Put32(waveChunk, rec + 44, chanSize);
    Put32(waveChunk, rec + 48, start);
    Put32(waveChunk, rec + 52, chans == 2 ? start + chanSize : 0);
    if (!w.name.empty()) names.push_back({w.name, 3u << 28 | static_cast<uint32_t>(i) << 16});
  }

  // Region sets: the table, then every set's records in order.
  std::vector<uint8_t> rgnd(8 + 8 * bank.regionSets.size());
  Put32(rgnd, 4, static_cast<uint32_t>(bank.regionSets.size()));
  std::vector<std::pair<uint32_t, const std::string*>> regionNames;  // (offset in chunk, name)
  std::vector<uint32_t> setStart(bank.regionSets.size());
  for (size_t s = 0; s < bank.regionSets.size(); ++s) {
    const auto& set = bank.regionSets[s];
    // Counted from the chunk's start, because the chunk's place in the image is not known yet. The
    // table entry gets its image offset further down.
    setStart[s] = static_cast<uint32_t>(rgnd.size());
    Put32(rgnd, static_cast<uint32_t>(8 + 8 * s), static_cast<uint32_t>(set.size()));
    for (size_t j = 0; j < set.size(); ++j) {
      const WfzBankRegion& r = set[j];
      const uint32_t at = static_cast<uint32_t>(rgnd.size());
      // The record's size field must cover the padded extra bytes, since readers step by it: 5
      // extra bytes make 56 + 8 = 64.
      const uint32_t size = kRegionRecord + Align(r.extraBytes, 4);
      rgnd.resize(at + size);
      Put32(rgnd, at + 0, r.flags);
      Put32(rgnd, at + 8, size);
      rgnd[at + 12] = static_cast<uint8_t>(r.priority);
      rgnd[at + 13] = static_cast<uint8_t>(r.exclusive);
      rgnd[at + 24] = static_cast<uint8_t>(r.lowKey);
      rgnd[at + 25] = static_cast<uint8_t>(r.highKey);
      rgnd[at + 28] = r.rootKey;
      rgnd[at + 29] = static_cast<uint8_t>(r.fineTune);
      Put16(rgnd, at + 30, static_cast<uint16_t>(r.pitchScale));
      Put16(rgnd, at + 32, static_cast<uint16_t>(r.level));
      Put16(rgnd, at + 34, static_cast<uint16_t>(r.pan));
      Put16(rgnd, at + 36, static_cast<uint16_t>(r.dry));
      Put16(rgnd, at + 38, static_cast<uint16_t>(r.wet));
      Put32(rgnd, at + 40, r.envelope1);
      Put32(rgnd, at + 44, r.envelope2);
      rgnd[at + 48] = r.levelCurve;
      rgnd[at + 49] = r.panLaw;
      rgnd[at + 50] = r.bendDown;
      rgnd[at + 51] = r.bendUp;
      Put32(rgnd, at + 52, r.wave);
      if (r.name.empty()) continue;
      // The name's key: the lowest of its range that no earlier named region takes.
      int key = -1;
      // Unnamed regions hide nothing. If an earlier named region covers 0 to 59 and this one
      // covers 48 to 72, keys 48 to 59 are taken and the name gets key 60.
      for (int k = r.lowKey; k <= r.highKey && key < 0; ++k) {
        bool taken = false;
        for (size_t e = 0; e < j && !taken; ++e)
          taken = !set[e].name.empty() && set[e].lowKey <= k && k <= set[e].highKey;
        if (!taken) key = k;
      }
      if (key < 0) {
        *error = "region '" + r.name + "' is hidden by earlier named regions of its set";
        return false;
      }
      names.push_back({r.name, 1u << 28 | static_cast<uint32_t>(s) << 16 | static_cast<uint32_t>(key & 0xFFFF)});
      // The string has no offset until the NAME chunk is laid out, so the field to patch is
      // remembered with a pointer to the name.
      regionNames.push_back({at + 4, &r.name});
    }
  }

  // Sequence groups: the table, each group's header and list, the records.
  std::vector<uint8_t> seqd(8 + 4 * bank.groups.size());
  Put32(seqd, 4, static_cast<uint32_t>(bank.groups.size()));
  std::vector<std::pair<uint32_t, const std::string*>> seqNames;
  std::vector<std::pair<uint32_t, uint32_t>> seqFix;  // (field in chunk, target in chunk)
  for (size_t g = 0; g < bank.groups.size(); ++g) {
    const auto& group = bank.groups[g];
    if (group.size() > 0xFFFF) {
      *error = "group " + std::to_string(g) + " holds more than 65535 sequences";
      return false;
    }
    const uint32_t gat = static_cast<uint32_t>(seqd.size());
    seqFix.push_back({static_cast<uint32_t>(8 + 4 * g), gat});
    seqd.resize(gat + 8 + 4 * group.size());
    Put32(seqd, gat + 4, static_cast<uint32_t>(group.size()));
    for (size_t m = 0; m < group.size(); ++m) {
      const WfzBankSequence& q = group[m];
      // The number m is still used up: its list entry keeps the zero from the resize, and no fix
      // is recorded for it.
      if (q.gap) continue;
      const uint32_t at = static_cast<uint32_t>(seqd.size());
      seqFix.push_back({static_cast<uint32_t>(gat + 8 + 4 * m), at});
      seqd.resize(at + kSeqHeader);
      Put16(seqd, at + 8, static_cast<uint16_t>(q.format));
      Put16(seqd, at + 10, static_cast<uint16_t>(q.timeBase));
      Put32(seqd, at + 16, static_cast<uint32_t>(q.data.size()));
      seqd.insert(seqd.end(), q.data.begin(), q.data.end());
      // Keeps the next record on a multiple of 4. The size field written above counts the data
      // without this padding.
      seqd.resize(Align(static_cast<uint32_t>(seqd.size()), 4));
      if (q.name.empty()) continue;
      names.push_back({q.name, 2u << 28 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(m)});
      seqNames.push_back({at + 4, &q.name});
    }
  }

  // Sorting brings equal names side by side, so comparing neighbours is enough to find a
  // duplicate. The NAME entries are later written in this order.
  std::sort(names.begin(), names.end(), [](const NameEntry& a, const NameEntry& b) { return a.name < b.name; });
  for (size_t i = 1; i < names.size(); ++i) {
    if (names[i].name == names[i - 1].name) {
      *error = "name '" + names[i].name + "' is used twice";
      return false;
    }
  }
  // The strings are stored with a closing zero, so a zero inside a name would cut it short.
  for (const auto& n : names) {
    if (n.name.find('\0') != std::string::npos) {
      *error = "a name holds a zero byte";
      return false;
    }
  }

  // Chunk positions: the header, then WAVE, RGND, SEQD and NAME.
  const uint32_t waveData = 16 + 8;
  const uint32_t rgndData = waveData + static_cast<uint32_t>(waveChunk.size()) + 8;
  const uint32_t seqdData = rgndData + static_cast<uint32_t>(rgnd.size()) + 8;
  const uint32_t nameData = seqdData + static_cast<uint32_t>(seqd.size()) + 8;
  std::vector<uint8_t> nameChunk(8 + 8 * names.size());
  Put32(nameChunk, 4, static_cast<uint32_t>(names.size()));
  std::map<std::string, uint32_t> stringAt;  // image offsets
  for (size_t i = 0; i < names.size(); ++i) {
    const uint32_t at = nameData + static_cast<uint32_t>(nameChunk.size());
    stringAt[names[i].name] = at;
    nameChunk.insert(nameChunk.end(), names[i].name.begin(), names[i].name.end());
    nameChunk.push_back(0);
    Put32(nameChunk, static_cast<uint32_t>(8 + 8 * i), names[i].key);
    Put32(nameChunk, static_cast<uint32_t>(12 + 8 * i), at);
  }
  // NAME is the last chunk, so padding its end to a multiple of 16 in the image pads the whole
  // header.
  nameChunk.resize(Align(nameData + static_cast<uint32_t>(nameChunk.size()), 16) - nameData);
  for (size_t i = 0; i < bank.waves.size(); ++i)
    if (!bank.waves[i].name.empty())
      Put32(waveChunk, static_cast<uint32_t>(8 + kWaveRecord * i + 4), stringAt[bank.waves[i].name]);
  for (size_t s = 0; s < bank.regionSets.size(); ++s)
    Put32(rgnd, static_cast<uint32_t>(12 + 8 * s), rgndData + setStart[s]);
  for (const auto& [at, name] : regionNames) Put32(rgnd, at, stringAt[*name]);
  for (const auto& [at, target] : seqFix) Put32(seqd, at, seqdData + target);
  for (const auto& [at, name] : seqNames) Put32(seqd, at, stringAt[*name]);

  std::vector<uint8_t> img(16);
  std::memcpy(img.data(), "WFZD", 4);
  auto addChunk = [&](const char* tag, const std::vector<uint8_t>& data) {
    const uint32_t at = static_cast<uint32_t>(img.size());
    Tag(img, at, tag);
    Put32(img, at + 4, static_cast<uint32_t>(data.size()));
    img.insert(img.end(), data.begin(), data.end());
  };
  addChunk("WAVE", waveChunk);
  addChunk("RGND", rgnd);
  addChunk("SEQD", seqd);
  addChunk("NAME", nameChunk);
  const uint32_t headerSize = static_cast<uint32_t>(img.size());
  if (body.size() > kWfzMaxBodyBytes) {
    *error = "body larger than 2 GB";
    return false;
  }
  Put32(img, 8, headerSize);
  // The top bit says that the body follows in the same image, which leaves 31 bits for the size.
  Put32(img, 12, static_cast<uint32_t>(body.size()) | (inlineBody ? 0x80000000u : 0u));
  if (inlineBody) {
    img.insert(img.end(), body.begin(), body.end());
    // Once the body is inline, the caller's separate body comes back empty.
    body.clear();
  }
  *image = std::move(img);
  if (bodyOut) *bodyOut = std::move(body);
  return true;
}

}  // namespace writers
