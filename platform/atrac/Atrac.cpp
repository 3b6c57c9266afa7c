// The decoder service over a frame codec. The stream is kept as the bytes of
// whole frames not yet decoded; the input buffer is only where the caller
// puts the next piece.
#include "platform/atrac/Atrac.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace atrac {
namespace {

// Keeps a fixed table of decoder slots that turn a streamed RIFF WAVE file into 16-bit samples.
// GetId reserves a slot, and SetData parses the header at the start of the caller's buffer, makes
// the codec and queues the frame bytes that came along. From then on the caller alternates Decode,
// which consumes one queued frame, with StreamInfo and AddStreamData, which name the next file
// piece and queue it. Loops are played by moving the fetch position back, so the caller has to
// follow the file position StreamInfo reports. One mutex guards the table and the codec factory.
constexpr int kIds = 2 * kIdsPerCodec;
constexpr uint16_t kTagAt3 = 0x0270;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr uint8_t kAt3PlusGuid[16] = {0xBF, 0xAA, 0x23, 0xE9, 0x58, 0xCB, 0x71, 0x44,
                                      0xA1, 0x19, 0xFF, 0xFA, 0x01, 0xE4, 0xCE, 0x62};
constexpr uint32_t kAt3Rates[] = {66, 105, 132};
constexpr uint32_t kAt3PlusRates[] = {32, 48, 64, 96, 128, 192, 256};

// Reads byte by byte, so the address needs no alignment and host byte order does not matter. The
// top byte is cast first because shifting it as a signed int could reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The listed rate the byte rate gives, 0 for none; the tables round their
// frames' rates, so one kbit/s either side is the same rate.
uint32_t ListedRate(int codec, uint32_t bytesPerSecond) {
  // Widened to 64 bits so the multiplication cannot overflow. For example 13092 bytes/s gives
  // 104736 / 1000 = 104, which the tolerance below matches to the listed 105.
  const uint32_t k = static_cast<uint32_t>(uint64_t{bytesPerSecond} * 8 / 1000);
  const uint32_t* begin = codec == kCodecAt3 ? kAt3Rates : kAt3PlusRates;
  const uint32_t* end = codec == kCodecAt3 ? std::end(kAt3Rates) : std::end(kAt3PlusRates);
  for (const uint32_t* r = begin; r != end; ++r)
    if (k + 1 >= *r && k <= *r + 1) return *r;
  return 0;
}

// State of one id. Assigning a fresh Decoder{} frees the codec and the queued bytes, but not the
// input buffer, which belongs to the caller.
struct Decoder {
  bool used = false;
  int codec = 0;
  bool ready = false;
  // The caller's memory: AddStreamData copies from it, so it must stay valid as long as the stream
  // is fed.
  uint8_t* buffer = nullptr;
  uint32_t bufferSize = 0;
  RiffInfo info;
  std::unique_ptr<FrameCodec> frames;
  std::vector<uint8_t> pending;  // undecoded bytes from the frame at `frame` on
  uint32_t nextPos = 0;          // file position of the next byte to fetch
  // File position just past the last whole frame; a partial block at the end of the data chunk is
  // never requested.
  uint32_t dataEnd = 0;
  uint32_t frame = 0;  // next frame to decode
  uint32_t skip = 0;   // samples of that frame to drop
  int loops = 0;       // -1 for ever
  bool ended = false;
  // Upper limit for the next AddStreamData, which sets it back to 0.
  uint32_t asked = 0;  // bytes of the last StreamInfo
};

// Not recursive: code running under it must not call the public functions that take it again.
std::mutex g_mutex;
Decoder g_dec[kIds];
CodecFactory g_factory = nullptr;

// Call with g_mutex held; the pointer leads into the shared table.
Decoder* Find(int id) {
  if (id < 0 || id >= kIds || !g_dec[id].used) return nullptr;
  return &g_dec[id];
}

// Frames wholly in `pending`, up to the end of the data.
uint32_t HeldFrames(const Decoder& d) {
  // Divides by blockAlign, so this is only for decoders that are ready: ParseRiff refuses a block
  // align of 0.
  const uint32_t held = static_cast<uint32_t>(d.pending.size()) / d.info.blockAlign;
  return std::min(held, d.info.frameCount > d.frame ? d.info.frameCount - d.frame : 0u);
}

// The stream sample where decoding stops or jumps. loopEnd is the last sample inside the loop,
// hence the + 1. Once the loops are used up the limit becomes the full sample count, so the part
// after the loop plays too.
uint32_t Limit(const Decoder& d) { return d.info.hasLoop && d.loops != 0 ? d.info.loopEnd + 1 : d.info.sampleCount; }

}  // namespace

// Walks the chunks up to "data" and writes *out only when every check has passed. Chunks after the
// data are not read, so fact and smpl count only when they come before it.
int ParseRiff(const uint8_t* data, uint32_t size, RiffInfo* out, const char** why) {
  const char* dummy = nullptr;
  const char*& reason = why ? *why : dummy;
  auto fail = [&reason](const char* text) {
    reason = text;
    return kErrFormat;
  };
  if (!data || !out || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return fail("not a RIFF WAVE file");
  RiffInfo r;
  // The RIFF size may claim more than the bytes at hand: the data chunk's
  // body usually lies beyond them.
  const uint64_t riffEnd = std::min<uint64_t>(uint64_t{U32(data + 4)} + 8, 0xFFFFFFFFu);
  bool fmt = false, fact = false, smpl = false;
  uint64_t pos = 12;
  while (pos + 8 <= riffEnd && pos + 8 <= size) {
    const uint8_t* c = data + pos;
    const uint32_t len = U32(c + 4);
    const uint64_t body = pos + 8;
    if (std::memcmp(c, "data", 4) == 0) {
      // Checked against the RIFF end only, not against size, because the caller may hold just the
      // first piece of the body.
      if (!fmt || body + len > riffEnd)
        return fail(fmt ? "data chunk past the RIFF end" : "no fmt chunk before the data");
      r.dataOffset = static_cast<uint32_t>(body);
      r.dataSize = len;
      break;
    }
    if (body + len > size || body + len > riffEnd) return fail("chunk past the end of the data");
    const uint8_t* b = data + body;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      if (len < 16) return fail("fmt chunk too short");
      const uint16_t tag = U16(b);
      const uint16_t cb = len >= 18 ? U16(b + 16) : 0;
      if (len >= 18 && 18u + cb > len) return fail("fmt extension past its chunk");
      if (tag == kTagAt3) {
        r.codec = kCodecAt3;
        r.extraOffset = static_cast<uint32_t>(body + 18);
        // The check above guarantees 18 + cb bytes in the chunk, so with cb of at least 22 the 16
        // bytes compared at offset 24 lie inside it.
        r.extraSize = cb;
      } else if (tag == kTagExtensible && cb >= 22 && std::memcmp(b + 24, kAt3PlusGuid, 16) == 0) {
        r.codec = kCodecAt3Plus;
        r.extraOffset = static_cast<uint32_t>(body + 40);
        r.extraSize = cb - 22u;
      } else {
        return fail(kNotAtrac);
      }
      r.channels = U16(b + 2);
      r.rate = U32(b + 4);
      r.bytesPerSecond = U32(b + 8);
      r.blockAlign = U16(b + 12);
      fmt = true;
    } else if (std::memcmp(c, "fact", 4) == 0) {
      if (len < 4) return fail("fact chunk too short");
      r.sampleCount = U32(b);
      // The delay is the last word of the chunk: the second one of 8 bytes, the third one of 12.
      if (len >= 8) r.delay = U32(b + len - 4);
      fact = true;
    } else if (std::memcmp(c, "smpl", 4) == 0) {
      if (len < 36) return fail("smpl chunk too short");
      const uint32_t loops = U32(b + 28);
      // Dividing instead of multiplying keeps a huge loop count from overflowing. Only the first
      // loop is used.
      if (loops > (len - 36) / 24) return fail("smpl loops past their chunk");
      if (loops > 0) {
        r.hasLoop = true;
        r.loopStart = U32(b + 36 + 8);
        r.loopEnd = U32(b + 36 + 12);
      }
      smpl = true;
    }
    // Chunks are padded to an even length: a body of 5 bytes moves on by 6.
    pos = body + len + (len & 1);
  }
  if (!fmt || r.dataOffset == 0) return fail(fmt ? "no data chunk" : "no fmt chunk");
  if (r.channels < 1 || r.channels > 2) return fail("channels other than 1 or 2");
  if (r.blockAlign == 0) return fail("block align 0");
  if (r.rate == 0) return fail("sample rate 0");
  r.kbps = ListedRate(r.codec, r.bytesPerSecond);
  if (r.kbps == 0) return fail("bit rate not one of the codec's");
  r.frameSamples = r.codec == kCodecAt3 ? 1024 : 2048;
  r.frameCount = r.dataSize / r.blockAlign;
  const uint64_t whole = uint64_t{r.frameCount} * r.frameSamples;
  if (!fact) r.sampleCount = static_cast<uint32_t>(whole > r.delay ? whole - r.delay : 0);
  // Keeps every stream sample, shifted by the delay, inside a whole frame of the data.
  if (uint64_t{r.sampleCount} + r.delay > whole) return fail("fact sample count past the data");
  if (smpl && r.hasLoop && (r.loopStart > r.loopEnd || r.loopEnd >= r.sampleCount))
    return fail("loop outside the samples");
  *out = r;
  return 0;
}

// Maps a stream sample to its frame and the offset within it. With 1024-sample frames and a delay
// of 100, sample 2000 sits at 2100, which is frame 2 with 52 samples to skip.
uint32_t FrameOfSample(const RiffInfo& info, uint32_t sample, uint32_t* skip) {
  if (info.frameSamples == 0) return 0;
  const uint64_t at = uint64_t{sample} + info.delay;
  if (skip) *skip = static_cast<uint32_t>(at % info.frameSamples);
  return static_cast<uint32_t>(at / info.frameSamples);
}

void SetCodecFactory(CodecFactory factory) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_factory = factory;
}

std::unique_ptr<FrameCodec> MakeCodec(const RiffInfo& info, const uint8_t* header, uint32_t size) {
  CodecFactory factory = nullptr;
  {
    // The lock covers only the copy of the pointer, so the factory itself runs without it here.
    std::lock_guard<std::mutex> lock(g_mutex);
    factory = g_factory;
  }
  return factory ? factory(info, header, size) : MakeAvCodec(info, header, size);
}

int GetId(int codec) {
  if (codec != kCodecAt3 && codec != kCodecAt3Plus) return kErrArgument;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Each codec has its own range of ids, so one running out does not affect the other. The lowest
  // free id is handed out.
  const int first = codec == kCodecAt3Plus ? 0 : kIdsPerCodec;
  for (int i = first; i < first + kIdsPerCodec; ++i) {
    if (g_dec[i].used) continue;
    g_dec[i] = Decoder{};
    g_dec[i].used = true;
    g_dec[i].codec = codec;
    return i;
  }
  return kErrNoId;
}

int ReleaseId(int id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Decoder* d = Find(id);
  if (!d) return kErrBadId;
  *d = Decoder{};
  return 0;
}

int IdsInUse(int codec) {
  std::lock_guard<std::mutex> lock(g_mutex);
  int n = 0;
  for (const Decoder& d : g_dec) n += d.used && d.codec == codec;
  return n;
}

void ResetAll() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (Decoder& d : g_dec) d = Decoder{};
}

int SetData(int id, uint8_t* buffer, uint32_t bufferSize, uint32_t bytes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Decoder* d = Find(id);
  if (!d) return kErrBadId;
  if (!buffer || bytes > bufferSize || bufferSize == 0) return kErrArgument;
  RiffInfo info;
  // Everything that can fail comes before the first change to the decoder, so a refused call
  // leaves an earlier stream as it was.
  if (ParseRiff(buffer, bytes, &info) < 0 || info.codec != d->codec) return kErrFormat;
  if (info.dataOffset > bytes || info.extraSize > bytes - std::min(bytes, info.extraOffset)) return kErrFormat;
  // Chosen here rather than through MakeCodec, which would lock g_mutex a second time. A factory
  // called from here runs with the lock held.
  std::unique_ptr<FrameCodec> codec = g_factory ? g_factory(info, buffer, bytes) : MakeAvCodec(info, buffer, bytes);
  if (!codec) return kErrFormat;
  d->info = info;
  d->frames = std::move(codec);
  d->buffer = buffer;
  d->bufferSize = bufferSize;
  d->dataEnd = info.dataOffset + std::min(info.dataSize, info.frameCount * info.blockAlign);
  const uint32_t held = std::min(bytes, d->dataEnd);
  d->pending.assign(buffer + info.dataOffset, buffer + std::max(held, info.dataOffset));
  d->nextPos = std::max(held, info.dataOffset);
  d->frame = FrameOfSample(info, 0, &d->skip);
  d->loops = 0;
  d->ended = info.sampleCount == 0;
  d->ready = true;
  return 0;
}

const RiffInfo* GetInfo(int id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Decoder* d = Find(id);
  return d && d->ready ? &d->info : nullptr;
}

// Call after SetData, which sets the count to 0. A count of 2 plays the loop section three times:
// the first pass and two jumps back.
int SetLoopNum(int id, int loops) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Decoder* d = Find(id);
  if (!d) return kErrBadId;
  if (!d->ready || !d->info.hasLoop || loops < -1) return kErrState;
  d->loops = loops;
  return 0;
}

namespace {
// *out = read(the decoder of id): kErrBadId for no such decoder, kErrState
// before its data is set or without out.
template <class T, class Read>
int ReadReady(int id, T* out, Read read) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Decoder* d = Find(id);
  if (!d) return kErrBadId;
  if (!d->ready || !out) return kErrState;
  *out = read(*d);
  return 0;
}
}  // namespace

int GetNextSample(int id, uint32_t* samples) {
  return ReadReady(id, samples, [](const Decoder& d) { return d.info.frameSamples; });
}

int GetRemainFrame(int id, int32_t* frames) {
  return ReadReady(id, frames, [](const Decoder& d) {
    const uint32_t held = HeldFrames(d);
    // -1 means the rest of the stream is already queued and no loop jump is due; otherwise the
    // number of whole frames held.
    return d.nextPos >= d.dataEnd && !(d.info.hasLoop && d.loops != 0) && held > 0 ? -1 : static_cast<int32_t>(held);
  });
}

int Decode(int id, int16_t* out, uint32_t* samples, int* end) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Decoder* d = Find(id);
  if (!d) return kErrBadId;
  if (!d->ready || !out || !samples || !end) return kErrArgument;
  *samples = 0;
  *end = d->ended;
  if (d->ended) return 0;
  // No whole frame is queued, so the caller must add data first.
  if (HeldFrames(*d) == 0) return kErrState;
  const RiffInfo& in = d->info;
  int16_t tmp[2 * kMaxFrameSamples];
  uint32_t n = 0;
  // On failure the frame stays queued and the position does not move.
  if (d->frames->Decode(d->pending.data(), in.blockAlign, tmp, &n) < 0) return kErrDecode;
  n = std::min(n, in.frameSamples);
  d->pending.erase(d->pending.begin(), d->pending.begin() + in.blockAlign);
  // Stream sample of the frame's first sample.
  const int64_t first = int64_t{d->frame} * in.frameSamples - in.delay;
  ++d->frame;
  const int64_t limit = Limit(*d);
  // In the first frame the delay makes `first` negative: with a delay of 100 it is -100, the skip
  // of 100 brings `from` to 0, and a 1024-sample frame yields 924 samples.
  const int64_t from = first + d->skip;
  const int64_t to = std::min<int64_t>(first + n, limit);
  d->skip = 0;
  if (to > from) {
    const uint32_t count = static_cast<uint32_t>(to - from);
    // Each sample is a pair of 16-bit values, so 4 bytes.
    std::memcpy(out, tmp + 2 * (from - first), count * 4);
    *samples = count;
  }
  // Tested with the nominal frame length, so a codec that returned fewer samples still reaches the
  // end.
  if (first + in.frameSamples >= limit) {
    if (in.hasLoop && d->loops != 0) {
      if (d->loops > 0) --d->loops;
      d->frame = FrameOfSample(in, in.loopStart, &d->skip);
      // The queued bytes follow the loop end and are useless after the jump. The queue is now
      // empty, so Decode reports kErrState until data from the new position is added.
      d->pending.clear();
      d->nextPos = in.dataOffset + d->frame * in.blockAlign;
    } else {
      d->ended = true;
    }
  }
  *end = d->ended;
  return 0;
}

int StreamInfo(int id, uint8_t** write, uint32_t* bytes, uint32_t* filePos) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Decoder* d = Find(id);
  if (!d) return kErrBadId;
  if (!d->ready || !write || !bytes || !filePos) return kErrArgument;
  *write = d->buffer;
  *filePos = d->nextPos;
  *bytes = 0;
  // One buffer's worth is held ahead at most.
  if (!d->ended && d->nextPos < d->dataEnd && d->pending.size() < d->bufferSize)
    *bytes = std::min(d->bufferSize, d->dataEnd - d->nextPos);
  d->asked = *bytes;
  return 0;
}

int AddStreamData(int id, uint32_t bytes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Decoder* d = Find(id);
  if (!d) return kErrBadId;
  // Adding fewer bytes than asked is allowed: the next StreamInfo continues where they stopped,
  // and a partial frame waits in the queue. A second add without a new StreamInfo is refused
  // unless it is empty.
  if (!d->ready || bytes > d->asked) return kErrArgument;
  d->pending.insert(d->pending.end(), d->buffer, d->buffer + bytes);
  d->nextPos += bytes;
  d->asked = 0;
  return 0;
}

}  // namespace atrac
