// The ATRAC3 / ATRAC3plus decoder service: decoder ids (two per codec),
// a RIFF WAVE parser and a stream fed in pieces through one input buffer,
// decoded frame by frame into 16-bit stereo. The frame codec behind it is
// libavcodec; tests put their own in its place.
#pragma once

#include <cstdint>
#include <memory>

namespace atrac {

inline constexpr int kCodecAt3Plus = 0x1000;
inline constexpr int kCodecAt3 = 0x1001;
inline constexpr int kIdsPerCodec = 2;
inline constexpr uint32_t kMaxFrameSamples = 2048;

// Results: >= 0 succeeds.
inline constexpr int kErrBadId = -1;
inline constexpr int kErrFormat = -2;  // the RIFF header is malformed or refused
inline constexpr int kErrNoId = -3;    // both ids of the codec are taken
inline constexpr int kErrState = -4;   // no data set, or the call does not fit now
inline constexpr int kErrDecode = -5;  // the frame codec failed
inline constexpr int kErrArgument = -6;

struct RiffInfo {
  int codec = 0;  // kCodecAt3 or kCodecAt3Plus
  int channels = 0;
  uint32_t rate = 0;
  uint32_t bytesPerSecond = 0;
  uint32_t kbps = 0;  // bytesPerSecond * 8 / 1000, rounded
  uint32_t blockAlign = 0;
  uint32_t extraOffset = 0, extraSize = 0;  // the codec's set-up bytes in the file
  uint32_t sampleCount = 0;                 // from "fact"; whole data when absent
  uint32_t delay = 0;                       // encoder delay from "fact"
  bool hasLoop = false;
  uint32_t loopStart = 0, loopEnd = 0;  // samples, from "smpl"
  uint32_t dataOffset = 0, dataSize = 0;
  uint32_t frameSamples = 0;  // 1024 for ATRAC3, 2048 for ATRAC3plus
  uint32_t frameCount = 0;    // whole frames in the data
};

// Parses a RIFF WAVE header; `size` may stop anywhere after the "data"
// chunk's header. Every chunk is bounded by the bytes and by its parent.
// `why`, when given, gets a short reason on failure; kNotAtrac names a
// header that is sound WAVE of another codec.
inline constexpr char kNotAtrac[] = "not ATRAC3 or ATRAC3plus data";
int ParseRiff(const uint8_t* data, uint32_t size, RiffInfo* out, const char** why = nullptr);
// The frame holding sample s and the samples to drop before it.
uint32_t FrameOfSample(const RiffInfo& info, uint32_t sample, uint32_t* skip);

// One codec instance: decodes one frame of blockAlign bytes into up to
// kMaxFrameSamples stereo 16-bit frames.
class FrameCodec {
 public:
  virtual ~FrameCodec() = default;
  virtual int Decode(const uint8_t* frame, uint32_t size, int16_t* out, uint32_t* samples) = 0;
};
// Makes a codec for a parsed header (the whole header is in `header`), or null.
using CodecFactory = std::unique_ptr<FrameCodec> (*)(const RiffInfo& info, const uint8_t* header, uint32_t size);
// Null puts libavcodec back.
void SetCodecFactory(CodecFactory factory);
std::unique_ptr<FrameCodec> MakeAvCodec(const RiffInfo& info, const uint8_t* header, uint32_t size);
// A codec from the factory in force (libavcodec unless a test set one), for
// frames that come without a RIFF file around them; null when none fits.
std::unique_ptr<FrameCodec> MakeCodec(const RiffInfo& info, const uint8_t* header, uint32_t size);

// The service. GetId gives an id for the codec, or kErrNoId.
int GetId(int codec);
int ReleaseId(int id);
int IdsInUse(int codec);
// The buffer holds the first `bytes` of the file, the RIFF header among
// them; the decoder later asks for the rest through StreamInfo, always into
// this buffer.
int SetData(int id, uint8_t* buffer, uint32_t bufferSize, uint32_t bytes);
const RiffInfo* GetInfo(int id);
// Loops left at the loop end: -1 for ever, 0 none.
int SetLoopNum(int id, int loops);
int GetNextSample(int id, uint32_t* samples);
int GetRemainFrame(int id, int32_t* frames);  // -1 when the whole rest is held
// Decodes one frame into `out` (stereo frames); `end` set after the last.
int Decode(int id, int16_t* out, uint32_t* samples, int* end);
// Where the decoder wants its next bytes: the buffer to write, how many, and
// the position in the file to read them from (0 bytes: nothing wanted).
int StreamInfo(int id, uint8_t** write, uint32_t* bytes, uint32_t* filePos);
int AddStreamData(int id, uint32_t bytes);
void ResetAll();  // for tests: every id released

}  // namespace atrac
