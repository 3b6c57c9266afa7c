// vosktool motion: imports the animations of glTF and Collada files as the
// game's motion files, one per animation.
#include <cstdio>
#include <filesystem>

#include "tools/Command.h"
#include "tools/cmd/ModelCmd.h"

namespace {

// Converts the animations of one scene file into motion files in a folder. Run is a straight line:
// options, argument check, LoadScene, ImportMotions, then one write for each pair of file name and
// bytes that came back. All motions are converted before the folder is made, so a bad source
// leaves the disk as it was.
const char kUsage[] =
    "usage: vosktool motion import IN OUTDIR [--up y|none] [--scale S]\n"
    "writes OUTDIR/<animation>.vtm for every animation of IN (\"sin000\" gives sin000.vtm): one track\n"
    "per animated node, named by the node, with translation, rotation and scale keys; channels keyed at\n"
    "different times are resampled at the union of their times. --up and --scale as for model import,\n"
    "and they must match the model's.\n";

int Fail(const std::string& message) { return vosktool::Fail("motion", message); }

int Usage(const std::string& message) { return vosktool::UsageError("motion", message, kUsage); }

int Run(const std::vector<std::string>& in) {
  if (vosktool::PrintedHelp(in, kUsage)) return 0;
  std::vector<std::string> args = in;
  importer::Options options;
  std::string error;
  // Options are taken out first, because the tests below go by position and by the number of words
  // left.
  if (!vosktool::TakeImportOptions(args, &options, &error)) return Usage(error);
  if (args.empty() || args[0] != "import")
    return Usage(args.empty() ? "a subcommand is needed" : "unknown subcommand " + args[0]);
  if (args.size() != 3) return Usage(args.size() < 3 ? "import needs IN and OUTDIR" : "unknown option " + args[3]);
  importer::Scene scene;
  if (!importer::LoadScene(args[1], options, &scene, &error)) return Fail(args[1] + ": " + error);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  if (!importer::ImportMotions(scene, &files, &error)) return Fail(args[1] + ": " + error);
  std::error_code ec;
  std::filesystem::create_directories(args[2], ec);
  // This test decides, not the error code: a folder that already exists will do, a plain file of
  // that name will not.
  if (!std::filesystem::is_directory(args[2], ec)) return Fail("cannot make the folder " + args[2]);
  // The names arrive complete, so no extension is added. A failed write stops the loop, and the
  // files written before it stay.
  for (const auto& f : files)
    if (!vosktool::WriteWholeFile((std::filesystem::path(args[2]) / f.first).string(), f.second, &error))
      return Fail(error);
  return 0;
}

}  // namespace

VOSKTOOL_COMMAND("motion", "import motions from glTF and Collada animations", Run);
