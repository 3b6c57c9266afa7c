// vosktool ge: replays frame dumps through the graphics engine (run) and
// prints the command stream a dump executes (disasm).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/GuestMemory.h"
#include "platform/ge/GeDump.h"
#include "platform/ge/GeImage.h"
#include "platform/ge/GeInterpreter.h"
#include "tools/Command.h"

namespace {

const char kUsage[] =
    "usage: vosktool ge run DUMP OUT.png   replay a frame dump, write the 480x272 frame buffer\n"
    "       vosktool ge disasm DUMP        print the executed command stream\n";

int Ge(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kUsage)) return 0;
  bool run = args.size() == 3 && args[0] == "run";
  bool disasm = args.size() == 2 && args[0] == "disasm";
  if (!run && !disasm) return vosktool::UsageError(kUsage);
  ge::FrameDump dump;
  std::string err;
  if (!ge::ReadDump(args[1], dump, &err)) return vosktool::Fail("ge", args[1] + ": " + err);
  // This program's own heap lives in guest RAM too (at the top of a larger
  // RAM than the game's, see tools/vosktool.cpp): a record over it would
  // overwrite the tool's data, so such dumps are refused.
  for (const ge::DumpRecord& rec : dump.records) {
    if (guest::OverlapsReserved(rec.addr, static_cast<uint32_t>(rec.bytes.size()))) {
      std::fprintf(stderr, "vosktool ge: %s: record at 0x%08x overlaps memory this tool uses\n", args[1].c_str(),
                   rec.addr);
      return 1;
    }
  }
  ge::Engine engine;
  std::vector<ge::TraceEntry> trace;
  if (disasm) engine.SetTrace(&trace);
  ge::RunResult r = ge::ReplayDump(engine, dump);
  if (disasm) {
    for (const ge::TraceEntry& t : trace)
      std::printf("%08x: %08x  %s\n", t.addr, t.word, ge::Disassemble(t.word).c_str());
    std::printf("; %u commands, %s\n", r.words, r.end == ge::RunEnd::kError ? "ended by an error" : "ended");
    return r.end == ge::RunEnd::kError ? 1 : 0;
  }
  const ge::Regs& regs = engine.regs();
  ge::Image img;
  uint32_t stride = regs.cmd[ge::kFbw] & 0x7FF;
  if (!ge::ReadFrame(regs.cmd[ge::kFbp] & 0x1FFFFF, stride ? stride : 512, regs.cmd[ge::kPsm] & 3, ge::kScreenWidth,
                     ge::kScreenHeight, true, img)) {
    std::fprintf(stderr, "vosktool ge: the dump's frame buffer is outside VRAM\n");
    return 1;
  }
  if (!ge::WritePng(args[2], img, &err)) return vosktool::Fail("ge", err);
  if (r.end == ge::RunEnd::kError) std::fprintf(stderr, "vosktool ge: the list ended with an error\n");
  return 0;
}

}  // namespace

VOSKTOOL_COMMAND("ge", "replay or disassemble graphics-engine frame dumps", Ge);
