/*
 * Turns the command line into a soak configuration, runs the soak and saves its evidence. Options
 * are read as name and value pairs and checked before anything is created. The soak runs between
 * the creation and release of the versus profile, and its result supplies four possessions blocks
 * and the outcome lines. Usage errors return 2; failures of the folder, the soak or a write return
 * 1, as does a finished run whose result is not Ok.
 */
#include "tools/cmd/AdhocSoak.h"

#include <cstdio>
#include <cstdlib>

#include "adhoc/TradeSoak.h"
#include "platform/AtomicFile.h"
#include "rules/CMVersusRecords.h"

const char kAdhocSoakHelp[] =
    "       vosktool adhoc soak --items N --faults SPEC --seed S [--backend air|loopback --port B]\n"
    "                           --out DIR\n"
    "soak trades techniques between two consoles in this process until N have moved\n"
    "in complete exchanges (one to three offers a side, chosen from seed S), each\n"
    "exchange from the connection screen on, over the fake air (default) or the\n"
    "loopback layer at base port B. It writes DIR/a-before.bin, b-before.bin,\n"
    "a-after.bin, b-after.bin (each console's 508-byte possessions block as last\n"
    "saved; technique copies at 11 + id) and DIR/outcomes.txt, one line per exchange\n"
    "and console: exchange K console A|B offers ID,... peer ID,... outcome\n"
    "complete|none|uncertain kept 0|1 ('-' for no ids), then prints the fault\n"
    "counts. Exit 1 when a technique went missing without an uncertain outcome.\n";

// Errors use the comma operator: the message is printed and the number after it is returned. A
// repeated option takes its last value.
int RunAdhocSoak(const std::vector<std::string>& a) {
  TradeSoakConfig config;
  std::string out, backend = "air", faults, error;
  for (size_t i = 0; i < a.size(); i += 2) {
    if (i + 1 >= a.size()) return std::fprintf(stderr, "vosktool adhoc soak: %s needs a value\n", a[i].c_str()), 2;
    const std::string& k = a[i];
    const char* v = a[i + 1].c_str();
    // Stays null for the text options, so the check after the chain applies only to numbers.
    // There, "12x" leaves end at "x" and is refused.
    char* end = nullptr;
    if (k == "--items") {
      config.items = static_cast<int32_t>(std::strtol(v, &end, 10));
    } else if (k == "--seed") {
      config.seed = std::strtoull(v, &end, 10);
    } else if (k == "--port") {
      const long p = std::strtol(v, &end, 10);
      // The highest base port is 65535 - 64 = 65471, which leaves 64 port numbers above it.
      if (p <= 0 || p > 65535 - 64) return std::fprintf(stderr, "vosktool adhoc soak: --port out of range\n"), 2;
      config.basePort = static_cast<uint16_t>(p);
    } else if (k == "--faults") {
      faults = v;
    } else if (k == "--backend") {
      backend = v;
    } else if (k == "--out") {
      out = v;
    } else {
      return std::fprintf(stderr, "vosktool adhoc soak: unknown option %s\n", k.c_str()), 2;
    }
    if (end && *end) return std::fprintf(stderr, "vosktool adhoc soak: bad value for %s\n", k.c_str()), 2;
  }
  if (out.empty()) return std::fprintf(stderr, "vosktool adhoc soak: --out DIR is needed\n"), 2;
  if (config.items < 1 || config.items > 1000000) return std::fprintf(stderr, "vosktool adhoc soak: --items out of range\n"), 2;
  if (backend != "air" && backend != "loopback")
    return std::fprintf(stderr, "vosktool adhoc soak: --backend is air or loopback\n"), 2;
  config.loopback = backend == "loopback";
  // Without --faults the configuration keeps its default fault plan.
  if (!faults.empty() && !hostadhoc::ParseFaults(faults, &config.faults, &error))
    return std::fprintf(stderr, "vosktool adhoc soak: %s\n", error.c_str()), 2;
  if (!hostfs::MakeFolders(out, &error)) return std::fprintf(stderr, "vosktool adhoc soak: %s\n", error.c_str()), 1;
  CreateVersusProfile();
  const TradeSoakResult r = RunTradeSoak(config);
  // Released before the error check, so a failed soak frees the profile too.
  FreeVersusProfile();
  if (!r.error.empty()) return std::fprintf(stderr, "vosktool adhoc soak: %s\n", r.error.c_str()), 1;
  const char* names[4] = {"a-before.bin", "b-before.bin", "a-after.bin", "b-after.bin"};
  // Must stay in the same order as names, since the loop pairs them by index.
  const std::array<uint8_t, kSoakBlockSize>* blocks[4] = {&r.before[0], &r.before[1], &r.after[0], &r.after[1]};
  for (int i = 0; i < 4; ++i)
    if (!hostfs::WriteFileAtomic(out + "/" + names[i], blocks[i]->data(), kSoakBlockSize, &error))
      return std::fprintf(stderr, "vosktool adhoc soak: %s\n", error.c_str()), 1;
  const std::string lines = FormatSoakLines(r.lines);
  if (!hostfs::WriteFileAtomic(out + "/outcomes.txt", lines.data(), lines.size(), &error))
    return std::fprintf(stderr, "vosktool adhoc soak: %s\n", error.c_str()), 1;
  std::printf("exchanges %d moved %d uncertain %d\n%s\n", r.exchanges, r.moved, r.uncertain, r.faults.c_str());
  // Judged only after the files and counts are out, so a run with missing techniques still leaves
  // its evidence in DIR.
  if (!r.Ok()) {
    std::fprintf(stderr, "vosktool adhoc soak: %d silent imbalances, %d saves apart from memory\n", r.silentImbalances,
                 r.saveMismatches);
    return 1;
  }
  return 0;
}
