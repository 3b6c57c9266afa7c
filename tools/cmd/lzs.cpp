// vosktool lzs: compresses files into ".lzs" and decompresses them.
#include <cstdio>

#include "core/Lzs.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/LzsWriter.h"

namespace {

// Packs or unpacks one whole file in memory. The output is written only at the end, so a refused
// or damaged input leaves the output path untouched.
const char kHelp[] =
    "usage: vosktool lzs compress IN OUT\n"
    "       vosktool lzs decompress IN OUT\n"
    "An .lzs file is the decoded size (32-bit little-endian) and an LZSS stream.\n";

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  if (args.size() != 3 || (args[0] != "compress" && args[0] != "decompress")) return vosktool::UsageError(kHelp);
  std::vector<uint8_t> in, out;
  std::string err;
  if (!writers::ReadWholeFile(args[1], &in, &err)) return vosktool::Fail("lzs", err);
  if (args[0] == "compress") {
    // Keeps the size plus kLzsInPlaceSlack within 32 bits.
    if (in.size() > UINT32_MAX - kLzsInPlaceSlack) {
      std::fprintf(stderr, "vosktool lzs: '%s' is too large\n", args[1].c_str());
      return 1;
    }
    out = writers::LzsEncode(in.data(), static_cast<uint32_t>(in.size()));
  } else {
    uint32_t size = in.size() <= UINT32_MAX ? LzsDecodedSize(in.data(), static_cast<uint32_t>(in.size())) : kLzsError;
    // The size comes from the file itself, so it is tested before memory is taken for it; the
    // second test also keeps the sum below from wrapping.
    if (size == kLzsError || size > UINT32_MAX - kLzsMaxMatch || !LzsSizePlausible(size, static_cast<uint32_t>(in.size()))) {
      std::fprintf(stderr, "vosktool lzs: '%s' is not an .lzs file\n", args[1].c_str());
      return 1;
    }
    // Leaves kLzsMaxMatch - 1 spare bytes, as far as a longest match beginning on the last wanted
    // byte could run over. They are cut off after decoding.
    out.resize(size + kLzsMaxMatch - 1);
    if (LzsDecode(in.data(), static_cast<uint32_t>(in.size()), out.data(), static_cast<uint32_t>(out.size())) != size) {
      std::fprintf(stderr, "vosktool lzs: '%s' is damaged or truncated\n", args[1].c_str());
      return 1;
    }
    out.resize(size);
  }
  if (!writers::WriteWholeFile(args[2], out, &err)) return vosktool::Fail("lzs", err);
  return 0;
}

}  // namespace

VOSKTOOL_COMMAND("lzs", "compress or decompress .lzs files", Run);
