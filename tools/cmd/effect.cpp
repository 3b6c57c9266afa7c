// vosktool effect emitter: decodes one emitter record of the effect script
// (header, key count, keys) and prints its header, the fields its keys set
// and the command program they record, as the emitter builds it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "particles/CTEffectEmitter.h"
#include "particles/EmitterRecord.h"
#include "particles/ParticleLog.h"
#include "tools/Command.h"

namespace {

const char kHelp[] =
    "usage: vosktool effect emitter FILE\n"
    "Decodes the emitter record at the start of FILE (the 96-byte header, a u16\n"
    "key count and the keys) and prints:\n"
    "  header NAME VALUE...            each header field as stored (lifetimes in\n"
    "                                  half frames, as in the file)\n"
    "  set NAME VALUE...               each key that sets an emitter field\n"
    "  cmd TRACK INDEX NAME DURATION ARG...\n"
    "                                  each recorded command after the key's\n"
    "                                  conversions (frames, doubled rates,\n"
    "                                  radians); instant commands show 0\n"
    "  log TEXT                        each limit the record breaks (the excess\n"
    "                                  is dropped)\n"
    "A record that runs past the end of the file prints 'error OFFSET ...' with\n"
    "the offset of the field that does not fit, and exits 1.\n";

void Log(const char* text) { std::printf("log %s\n", text); }

void PrintHeader(const CTEmitterHeader& h, size_t keys) {
  auto v4 = [](const char* name, const VtgVector& v) {
    std::printf("header %s %g %g %g %g\n", name, double(v.x), double(v.y), double(v.z), double(v.w));
  };
  std::printf("header flags 0x%08x\n", h.flags);
  std::printf("header rate %g\n", double(h.rate));
  std::printf("header interval %g\n", double(h.interval));
  std::printf("header scale %g\n", double(h.scale));
  std::printf("header rise %g\n", double(h.rise));
  std::printf("header velocityFactor %g\n", double(h.velocityFactor));
  std::printf("header radius %g\n", double(h.radius));
  std::printf("header spread %g\n", double(h.spread));
  std::printf("header extent %g %g %g\n", double(h.extent[0]), double(h.extent[1]), double(h.extent[2]));
  std::printf("header emitterLifetime %u\n", h.emitterLifetime);
  std::printf("header particleLifetime %u\n", h.particleLifetime);
  std::printf("header textureSet %u\n", unsigned(h.textureSet));
  v4("position", h.position);
  v4("direction", h.direction);
  std::printf("header keys %zu\n", keys);
}

int DecodeEmitter(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vosktool effect: cannot open %s\n", path.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CTEmitterRecord record;
  size_t error = 0;
  if (!ReadEmitterRecord(bytes.data(), bytes.size(), 0, &record, &error)) {
    std::printf("error %zu the record runs past the end of the file\n", error);
    return 1;
  }
  PrintHeader(record.header, record.keys.size());
  SetParticleLogSink(Log);
  const CTEffectEmitter emitter(record.header, record.keys);
  SetParticleLogSink(nullptr);
  for (const CTEmitterKey& key : record.keys) {
    if (key.tag != 27 && key.tag != 28) continue;
    CTEffectEmitter one;
    one.DecodeCommand(key.tag, key.data);
    const VtgVector& o = one.m_vParticleOffset;
    std::printf("set particleOffset %g %g %g\n", double(o.x), double(o.y), double(o.z));
    std::printf("set flags |0x%06x\n", unsigned(EMF_FACETARGET));
    if (key.tag == 28) {
      const VtgVector& t = one.m_vParticleTilt;
      std::printf("set particleTilt %g %g %g\n", double(t.x), double(t.y), double(t.z));
    }
  }
  for (int32_t t = 0; t < CTEmitterSequencer::kTracks; ++t)
    for (int32_t i = 0; i < emitter.m_cSequencer.TrackLength(t); ++i)
      std::printf("cmd %d %d %s\n", t, i, emitter.m_cSequencer.Describe(t, i).c_str());
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (vosktool::WantsHelp(args)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (args.size() == 2 && args[0] == "emitter") return DecodeEmitter(args[1]);
  std::fputs(kHelp, stderr);
  return 2;
}

}  // namespace

VOSKTOOL_COMMAND("effect", "decode an emitter record of the effect script", Run);
