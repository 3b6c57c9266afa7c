// vosktool archive: builds, lists and unpacks the archive "REZOZIZ.ODO".
#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"

namespace {

const char kHelp[] =
    "usage: vosktool archive create DIR OUT.ODO   the tree under DIR becomes the archive\n"
    "       vosktool archive list ODO             one line per entry: sector, size, path\n"
    "       vosktool archive extract ODO DIR      writes every file under DIR\n";

int Fail(const std::string& err) { return vosktool::Fail("archive", err); }

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  // list takes just the archive; the other two also need a second path. An unknown word gets 3
  // here and is refused by name in the next test.
  size_t want = !args.empty() && args[0] == "list" ? 2 : 3;
  if (args.empty() || args.size() != want || (args[0] != "create" && args[0] != "list" && args[0] != "extract"))
    return vosktool::UsageError(kHelp);
  std::string err;
  if (args[0] == "create") {
    std::vector<writers::ArchiveFile> files;
    std::vector<uint8_t> img;
    // The steps run left to right and stop at the first failure, so OUT.ODO is not touched unless
    // the whole image was built. err then holds the message of the step that failed.
    if (!writers::CollectFiles(args[1], &files, &err) || !writers::BuildArchive(files, &img, &err) ||
        !writers::WriteWholeFile(args[2], img, &err))
      return Fail(err);
    return 0;
  }
  std::vector<uint8_t> img;
  std::vector<writers::ArchiveListing> items;
  if (!writers::ReadWholeFile(args[1], &img, &err) || !writers::ListArchive(img, &items, &err)) return Fail(err);
  namespace fs = std::filesystem;
  for (const auto& it : items) {
    if (args[0] == "list") {
      // Directories print dashes, as they have no sector or size to show.
      if (it.isDir) std::printf("%8s %10s %s/\n", "-", "-", it.path.c_str());
      else std::printf("%8" PRIu32 " %10" PRIu32 " %s\n", it.sector, it.size, it.path.c_str());
      continue;
    }
    // Names come from the file: keep them inside DIR.
    fs::path rel(it.path);
    // The path is judged by component: "a/../b" splits into a, .. and b and is refused, while a
    // name such as "a..b" passes. An absolute path must go too, because joining one to DIR with /
    // would drop DIR altogether.
    for (const auto& part : rel) {
      if (part == ".." || part == "." || rel.is_absolute()) return Fail("unsafe path '" + it.path + "' in archive");
    }
    fs::path dst = fs::path(args[2]) / rel;
    std::error_code ec;
    // A file's parent directories are made here as well, so extraction does not depend on a
    // directory's entry coming before its files. The call returns false for a directory that
    // already exists, hence the test of ec and not of the result.
    fs::create_directories(it.isDir ? dst : dst.parent_path(), ec);
    if (ec) return Fail("cannot create '" + dst.string() + "': " + ec.message());
    if (it.isDir) continue;
    // Sectors are 2048 bytes, so sector 3 starts at byte 6144. The product is taken in 64 bits,
    // since sector 2097152 would already wrap to 0 in 32.
    auto from = img.begin() + static_cast<std::ptrdiff_t>(uint64_t{it.sector} * 2048);
    if (!writers::WriteWholeFile(dst.string(), std::vector<uint8_t>(from, from + it.size), &err)) return Fail(err);
  }
  return 0;
}

}  // namespace

VOSKTOOL_COMMAND("archive", "create, list or extract an .ODO archive", Run);
