// vosktool adpcm: the synthesiser's 4-bit ADPCM to and from 16-bit WAV.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sound/wfz/WfzAdpcm.h"
#include "tools/Command.h"
#include "tools/writers/AdpcmEncoder.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/WavFile.h"

namespace {

const char kHelp[] =
    "usage: vosktool adpcm encode IN.wav OUT [--loop A B]\n"
    "       vosktool adpcm decode IN OUT.wav [--rate R]\n"
    "encode: a mono 16-bit PCM WAV to raw 16-byte ADPCM blocks of 28 samples.\n"
    "  --loop A B  loop from sample A to sample B (exclusive), widened to whole\n"
    "              blocks; the data ends with the loop's last block.\n"
    "  Without a loop the last block carries the end flag.\n"
    "decode: raw ADPCM blocks (flags ignored) to a mono 16-bit WAV.\n"
    "  --rate R    the WAV's sample rate (default 44100)\n";

// Base 10, and the whole string has to be used: "12x" leaves end at the x and is refused. The
// empty string needs its own test, because strtoll then leaves end on the terminating zero, which
// looks like a full parse. A number too large for long long comes back clamped and still counts as
// parsed, so ranges are the caller's to check.
bool ParseInt(const std::string& s, long long* out) {
  char* end = nullptr;
  *out = std::strtoll(s.c_str(), &end, 10);
  return !s.empty() && end && *end == '\0';
}

int Fail(const std::string& msg) { return vosktool::Fail("adpcm", msg); }

int Encode(const std::vector<std::string>& args) {
  // -1 in both means no loop and goes to EncodeAdpcm unchanged.
  long long loopStart = -1, loopEnd = -1;
  // args[0] is the subcommand's own name, so IN and OUT make three words and "--loop A B" makes
  // six.
  if (args.size() == 6 && args[3] == "--loop") {
    // B is exclusive, so A equal to B would be an empty loop and is refused. "--loop 28 56" covers
    // samples 28 to 55, exactly the second block.
    if (!ParseInt(args[4], &loopStart) || !ParseInt(args[5], &loopEnd) || loopStart < 0 || loopEnd <= loopStart)
      return Fail("--loop wants two sample positions A < B");
  } else if (args.size() != 3) {
    return vosktool::UsageError(kHelp);
  }
  std::vector<uint8_t> in;
  std::string err;
  if (!writers::ReadWholeFile(args[1], &in, &err)) return Fail(err);
  writers::WavAudio wav;
  if (!writers::ParseWav(in.data(), in.size(), &wav, &err)) return Fail("'" + args[1] + "': " + err);
  if (wav.channels != 1) return Fail("'" + args[1] + "' has " + std::to_string(wav.channels) + " channels; encode mono");
  // The sign is tested first: cast to size_t, the -1 for no loop would become a huge number and
  // fail here for a file without a loop.
  if (loopStart >= 0 && static_cast<size_t>(loopStart) >= wav.samples.size())
    return Fail("the loop starts after the last sample");
  const writers::AdpcmEncoded e = writers::EncodeAdpcm(wav.samples.data(), wav.samples.size(), loopStart, loopEnd);
  if (!writers::WriteWholeFile(args[2], e.data, &err)) return Fail(err);
  std::printf("%zu samples, %zu blocks", wav.samples.size(), e.data.size() / kWfzAdpcmBlockBytes);
  // A negative start block means the encoder set no loop.
  if (e.loopStartBlock >= 0) std::printf(", loop blocks %d..%d", e.loopStartBlock, e.loopEndBlock);
  std::printf("\n");
  return 0;
}

int Decode(const std::vector<std::string>& args) {
  long long rate = 44100;
  if (args.size() == 5 && args[3] == "--rate") {
    // The upper bound also keeps the later cast to uint32_t from losing bits.
    if (!ParseInt(args[4], &rate) || rate < 1 || rate > 1000000) return Fail("--rate wants a sample rate in Hz");
  } else if (args.size() != 3) {
    return vosktool::UsageError(kHelp);
  }
  std::vector<uint8_t> in;
  std::string err;
  if (!writers::ReadWholeFile(args[1], &in, &err)) return Fail(err);
  if (in.size() % kWfzAdpcmBlockBytes)
    return Fail("'" + args[1] + "' is " + std::to_string(in.size()) + " bytes, not whole 16-byte blocks");
  writers::WavAudio wav;
  wav.rate = static_cast<uint32_t>(rate);
  wav.channels = 1;
  // The decoder writes through a bare pointer, so the samples must have their full size before the
  // call. 32 bytes are 2 blocks and give 56 samples.
  wav.samples.resize(in.size() / kWfzAdpcmBlockBytes * kWfzAdpcmBlockSamples);
  WfzAdpcmState st;
  wfzAdpcmDecode(in.data(), in.size() / kWfzAdpcmBlockBytes, wav.samples.data(), &st);
  if (!writers::WriteWholeFile(args[2], writers::BuildWav(wav), &err)) return Fail(err);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  return vosktool::RunSubcommand(args, kHelp, {{"encode", Encode}, {"decode", Decode}});
}

}  // namespace

VOSKTOOL_COMMAND("adpcm", "encode or decode the synthesiser's ADPCM", Run);
