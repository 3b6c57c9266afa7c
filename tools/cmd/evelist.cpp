// vosktool evelist: the event voice lists built from a manifest, and a list
// shown as the sound manager reads it.
#include <cstdio>
#include <string>
#include <vector>

#include "sound/CMEventLists.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/EventListWriter.h"

namespace {

// Builds event voice lists from a manifest and prints a list as CMEventLists parses it. Build
// reads the manifest into lines and writes the list from them, plus the hold list if asked. Dump
// parses the list, then the holds, and walks every bank and line, with Curve formatting the step
// and value pairs. ReadText and WriteText report their own errors, so their callers just return 1.
const char kHelp[] =
    "usage: vosktool evelist build MANIFEST OUT.txt [--holds OUT2.txt]\n"
    "       vosktool evelist dump LIST.txt [--holds LIST2.txt]\n"
    "build: a per-language event list (\"sdata/evelist_usa.txt\" and its kin)\n"
    "  from a manifest (docs/sound-banks.md), and with --holds the hold list\n"
    "  \"sdata/evelist2.txt\". Lines: \"line EVM_01_01_sui\", then \"expression\",\n"
    "  \"mouth\", \"detail\" (step value pairs), \"marks\" (steps), \"end STEP\",\n"
    "  \"hold STEPS\". A problem names its line and nothing is written.\n"
    "dump: the list as the game reads it (with the holds of --holds): a line\n"
    "  \"banks B lines L values V\", then per voice line\n"
    "  \"BANK/LINE speaker S expression P.. mouth P.. detail P.. marks M.. end E hold H\"\n"
    "  (P a pair \"step:value\" up to the curve's end, \"-\" for none).\n";

int Usage() {
  return vosktool::UsageError(kHelp);
}

bool ReadText(const std::string& path, std::string* text) {
  std::vector<uint8_t> data;
  std::string error;
  if (!writers::ReadWholeFile(path, &data, &error)) {
    std::fprintf(stderr, "vosktool evelist: %s\n", error.c_str());
    return false;
  }
  // CMEventLists::Parse and ParseHolds take the length as int32_t, and Dump casts to it, so a
  // longer file must be refused here.
  if (data.size() > 0x7FFFFFFFu) {
    std::fprintf(stderr, "vosktool evelist: '%s' is too large\n", path.c_str());
    return false;
  }
  text->assign(data.begin(), data.end());
  return true;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::string error;
  if (writers::WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()), &error)) return true;
  std::fprintf(stderr, "vosktool evelist: %s\n", error.c_str());
  return false;
}

int Build(const std::vector<std::string>& args) {
  if (args.size() != 3 && !(args.size() == 5 && args[3] == "--holds")) return Usage();
  std::string manifest, list, error;
  std::vector<writers::EventListLine> lines;
  if (!ReadText(args[1], &manifest)) return 1;
  // The manifest is read and the list is made in memory before the first write, so a bad manifest
  // leaves both output files untouched.
  if (!writers::ReadEventListManifest(manifest, &lines, &error) || !writers::WriteEventList(lines, &list, &error))
    return vosktool::Fail("evelist", args[1] + ": " + error);
  if (!WriteText(args[2], list)) return 1;
  if (args.size() == 5 && !WriteText(args[4], writers::WriteEventHolds(lines))) return 1;
  return 0;
}

// Formats the pairs that begin at start in the shared value array; a negative start means no
// curve. The curve ends at a pair whose value is 0, at the end of the array or after kMaxPairs.
// Values 0 1 5 2 9 0 from start 0 give " 0:1 5:2", as the third pair has value 0.
std::string Curve(const CMEventLists& lists, int32_t start) {
  if (start < 0) return " -";
  std::string out;
  const int16_t* v = lists.GetValues();
  for (int32_t k = 0; k < CMEventLists::kMaxPairs; ++k) {
    // Computed in 64 bits so that a start close to the int32_t limit cannot overflow before the
    // range test.
    const int64_t i = static_cast<int64_t>(start) + 2 * k;
    if (i + 1 >= lists.GetValueCount() || v[i + 1] == 0) break;
    out += " " + std::to_string(v[i]) + ":" + std::to_string(v[i + 1]);
  }
  return out.empty() ? " -" : out;
}

int Dump(const std::vector<std::string>& args) {
  if (args.size() != 2 && !(args.size() == 4 && args[2] == "--holds")) return Usage();
  std::string text, holds;
  if (!ReadText(args[1], &text) || (args.size() == 4 && !ReadText(args[3], &holds))) return 1;
  CMEventLists lists;
  lists.Parse(text.data(), static_cast<int32_t>(text.size()));
  // Without --holds this parses an empty text of length 0.
  lists.ParseHolds(holds.data(), static_cast<int32_t>(holds.size()));
  std::printf("banks %d lines %d values %d\n", lists.GetBankCount(), lists.GetLineCount(), lists.GetValueCount());
  for (int32_t b = 0; b < lists.GetBankCount(); ++b)
    for (int32_t n = 0; n < lists.GetBankLineCount(b); ++n) {
      // b and n stay below the counts the list itself reports, which is why the result of Find is
      // used directly.
      const EventLine& e = *lists.Find(b, n);
      std::string marks;
      // marks is an offset into the same value array that Curve reads. A negative offset prints as
      // "-", and marks past the end of the array are left out.
      for (int32_t k = 0; k < e.markCount && e.marks >= 0 && e.marks + k < lists.GetValueCount(); ++k)
        marks += " " + std::to_string(lists.GetValues()[e.marks + k]);
      std::printf("%d/%d speaker %d expression%s mouth%s detail%s marks%s end %d hold %d\n", b, n, e.speaker,
                  Curve(lists, e.expression).c_str(), Curve(lists, e.mouth).c_str(), Curve(lists, e.detail).c_str(),
                  marks.empty() ? " -" : marks.c_str(), e.mouthEnd, e.hold);
    }
  return 0;
}

// The handlers get the subcommand name as args[0], which is why Build expects three words and Dump
// two, each with two more for --holds.
int Run(const std::vector<std::string>& args) {
  return vosktool::RunSubcommand(args, kHelp, {{"build", Build}, {"dump", Dump}});
}

}  // namespace

VOSKTOOL_COMMAND("evelist", "build and show the event voice lists", Run);
