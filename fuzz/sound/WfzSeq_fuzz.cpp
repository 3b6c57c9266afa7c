// Sequence data: after a first byte that chooses the format and the source,
// the input plays as a sequence from a bank whose sequence record ends the
// image (so a read past the data is a read past the allocation, ASan), or
// through a stream sound fed in small pieces. Every track is updated a bounded number of times; afterwards
// no track, port or resource use may be left over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/wfz/WfzPort.h"
#include "sound/wfz/WfzRecorder.h"
#include "sound/wfz/WfzRes.h"
#include "sound/wfz/WfzSeq.h"
#include "sound/wfz/WfzSnd.h"
#include "sound/wfz/WfzSys.h"

namespace {

void Silent(const char*) {}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// One wave, one region over every key, one sequence holding `data` last.
std::vector<uint8_t> Bank(const uint8_t* data, size_t size, int16_t format, int16_t timeBase) {
  std::vector<uint8_t> b(220 + size, 0);
  std::memcpy(b.data(), "WFZD", 4);
  Put32(b, 8, static_cast<uint32_t>(b.size()));  // header size: the chunks fill the image
  Put32(b, 12, 16);                              // a 16-byte body, kept apart
  std::memcpy(b.data() + 16, "WAVE", 4);
  Put32(b, 20, 64);
  Put32(b, 28, 1);
  b[41] = 1;  // mono ADPCM
  Put32(b, 44, 44100);
  Put32(b, 52, 16);
  Put16(b, 56, 4096);
  Put16(b, 58, 4096);
  Put32(b, 64, 16);          // data end
  Put32(b, 68, 0xFFFFFFFF);  // no loop
  Put32(b, 72, 16);
  Put32(b, 76, 16);
  std::memcpy(b.data() + 88, "RGND", 4);
  Put32(b, 92, 72);
  Put32(b, 100, 1);
  Put32(b, 104, 1);
  Put32(b, 108, 112);
  Put32(b, 112, 1);  // level and pan
  Put32(b, 120, 56);
  b[137] = 127;  // keys 0..127
  b[140] = 60;
  Put16(b, 142, 4096);
  Put16(b, 144, 4096);
  Put16(b, 148, 4096);
  Put16(b, 150, 4096);
  b[162] = b[163] = 12;
  std::memcpy(b.data() + 168, "SEQD", 4);
  Put32(b, 172, static_cast<uint32_t>(44 + size));
  Put32(b, 180, 1);
  Put32(b, 184, 188);
  Put32(b, 192, 1);
  Put32(b, 196, 200);
  Put16(b, 208, static_cast<uint16_t>(format));
  Put16(b, 210, static_cast<uint16_t>(timeBase));
  Put32(b, 216, static_cast<uint32_t>(size));
  if (size) std::memcpy(b.data() + 220, data, size);
  return b;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void Settle() {
  wfzSndStopAll(0);
  wfzSysUpdate(0.0f);
  Check(wfzSeqCountUnitUsed() == 0 && wfzSeqCountUsed(nullptr, 0) == 0);
  Check(wfzPortCountUsed(nullptr, 0) == 0 && wfzPortCountUnitUsed() == 0);
}

void Reset() {
  wfzSeqSetRandomSeed(1);
  for (int r = 0; r < 32; ++r) wfzSndSetGlobalReg(r, 0);
  wfzRecClear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    wfzSysSetPrintHook(Silent);
    // Few track units: a sequence that keeps restarting its sub-tracks costs
    // 16,384 messages a unit and update.
    const bool ok = wfzSysInit("wfz-seq-nunit=3") == 1 && wfzRecOpen(8) == 1;
    // Messages are not formatted at all: a bad sequence prints on every loop.
    wfzSysSetDebugFlags(0);
    return ok;
  }();
  if (!ready || size < 1 || size > (1u << 14)) return 0;
  // The first byte chooses the format and the source.
  const int16_t format = data[0] & 1;
  const bool stream = (data[0] & 2) != 0;
  ++data;
  --size;
  static uint8_t body[16];
  constexpr int kUpdates = 6;
  Reset();
  if (!stream) {
    const std::vector<uint8_t> bank = Bank(data, size, format, format == 0 ? 1000 : 96);
    // An allocation of exactly the image's size.
    std::vector<uint8_t> image(bank.begin(), bank.end());
    const int32_t res = wfzResOpen(image.data(), static_cast<uint32_t>(image.size()));
    Check(res >= 0);
    wfzResAttachBody(res, body, sizeof body);
    wfzSndPlaySeq(res, 0, 0, 0);
    for (int u = 0; u < kUpdates; ++u) wfzSysUpdate(1.0f / 30.0f);
    Settle();
    wfzResClose(res);
    Check(wfzResCountUsed(nullptr, 0) == 0);
    return 0;
  }
  const int32_t id = wfzSndPlayStr(format, format == 0 ? 1000 : 96, 0);
  wfzSndSetStrBuf(id, nullptr, 256);
  size_t at = 0;
  for (int u = 0; u < 3 * kUpdates; ++u) {
    if (at < size) {
      const size_t piece = size - at < 37 ? size - at : 37;
      at += static_cast<size_t>(wfzSndWriteStrData(id, data + at, static_cast<int32_t>(piece)));
    }
    if (at == size) wfzSndWriteStrTerm(id);
    wfzSysUpdate(1.0f / 30.0f);
  }
  Settle();
  return 0;
}
