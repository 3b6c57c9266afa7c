// 16-bit PCM WAV reading and writing.
#include "tools/writers/WavFile.h"

#include <cstring>

#include "core/ByteOrder.h"
#include "tools/writers/ImageBuilder.h"

namespace writers {

// Walks the chunks until the first data chunk and ignores whatever follows it. The size in the
// RIFF header is not checked, and out changes only on success.
bool ParseWav(const uint8_t* data, size_t size, WavAudio* out, std::string* error) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    *error = "not a RIFF WAVE file";
    return false;
  }
  bool haveFmt = false;
  uint16_t tag = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  for (size_t at = 12; at + 8 <= size;) {
    const uint32_t len = ReadLe32(data + at + 4);
    const uint8_t* body = data + at + 8;
    const size_t avail = size - at - 8;
    if (std::memcmp(data + at, "fmt ", 4) == 0) {
      // The fields below reach body + 16, so a shorter or cut chunk ends the walk and is reported
      // as a missing one.
      if (len < 16 || len > avail) break;
      tag = ReadLe16(body);
      channels = ReadLe16(body + 2);
      rate = ReadLe32(body + 4);
      bits = ReadLe16(body + 14);
      // Extensible: the sub-format's first two bytes are the real tag.
      if (tag == 0xFFFE && len >= 26) tag = ReadLe16(body + 24);
      haveFmt = true;
    } else if (std::memcmp(data + at, "data", 4) == 0) {
      if (!haveFmt) {
        *error = "data chunk before the fmt chunk";
        return false;
      }
      if (tag != 1 || bits != 16) {
        *error = "only 16-bit integer PCM is read (format " + std::to_string(tag) + ", " + std::to_string(bits) +
                 " bits)";
        return false;
      }
      if (channels < 1 || rate == 0) {
        *error = "no channels or no sample rate";
        return false;
      }
      // A data chunk cut by the file's end keeps the whole frames it has.
      const size_t n = (len < avail ? len : avail) / (2u * channels) * channels;
      out->rate = rate;
      out->channels = channels;
      // n counts samples over all channels: 10 bytes of stereo give 10 / 4 * 2 = 4, and the last 2
      // bytes are dropped.
      out->samples.resize(n);
      for (size_t i = 0; i < n; ++i) out->samples[i] = static_cast<int16_t>(ReadLe16(body + 2 * i));
      return true;
    }
    // Checked before the step, so at passes the end by no more than a pad byte.
    if (len > avail) break;
    // Chunks start at even offsets: a 5-byte body moves at by 8 + 5 + 1 = 14.
    at += 8 + len + (len & 1);
  }
  *error = haveFmt ? "no data chunk" : "no fmt chunk";
  return false;
}

// Writes a 44-byte header and then the interleaved samples; 16-bit samples make the data length
// even, so no pad byte is needed.
std::vector<uint8_t> BuildWav(const WavAudio& a) {
  const uint32_t dataBytes = static_cast<uint32_t>(a.samples.size() * 2);
  std::vector<uint8_t> b(44 + dataBytes);
  std::memcpy(b.data(), "RIFF", 4);
  // The RIFF size leaves out its own 8-byte chunk header: 44 - 8 = 36.
  Put32(b, 4, 36 + dataBytes);
  std::memcpy(b.data() + 8, "WAVEfmt ", 8);
  Put32(b, 16, 16);
  Put16(b, 20, 1);
  Put16(b, 22, a.channels);
  Put32(b, 24, a.rate);
  // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
  Put32(b, 28, a.rate * a.channels * 2);
  Put16(b, 32, static_cast<uint16_t>(a.channels * 2));
  Put16(b, 34, 16);
  std::memcpy(b.data() + 36, "data", 4);
  Put32(b, 40, dataBytes);
  for (size_t i = 0; i < a.samples.size(); ++i) Put16(b, static_cast<uint32_t>(44 + 2 * i), static_cast<uint16_t>(a.samples[i]));
  return b;
}

}  // namespace writers
