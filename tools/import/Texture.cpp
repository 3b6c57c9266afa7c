// Textures from the pictures that modelling tools leave beside their files or
// inside them. PNG goes through libpng as it always has, so the pictures of
// models that imported before come out the same; every other format through
// stb_image. Sizes are checked before any texel is decoded.
#include "tools/import/Texture.h"

#include <png.h>
#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/writers/PictureWriter.h"

namespace importer {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMaxSide = 512;  // what the game's textures take
// Pictures read before resampling; past these a texture is refused.
constexpr uint32_t kMaxReadSide = 16384;
constexpr uint64_t kMaxReadTexels = 8192u * 8192u;
constexpr uintmax_t kMaxFileBytes = 64u << 20;

struct Rgba {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> texels;
};

std::string Sides(uint64_t w, uint64_t h) { return std::to_string(w) + "x" + std::to_string(h); }

bool TooLarge(const std::string& what, uint64_t w, uint64_t h, std::string* error) {
  if (w && h && w <= kMaxReadSide && h <= kMaxReadSide && w * h <= kMaxReadTexels) return false;
  *error = what + " is " + Sides(w, h) + "; the importer reads pictures of up to 16384 on a side and 8192x8192 in all";
  return true;
}

bool DecodePng(const std::string& what, const uint8_t* bytes, size_t size, Rgba* out, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes, size)) {
    *error = what + ": " + png.message;
    return false;
  }
  if (TooLarge(what, png.width, png.height, error)) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  out->texels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, out->texels.data(), 0, nullptr)) {
    *error = what + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  out->width = png.width, out->height = png.height;
  return true;
}

bool Decode(const std::string& what, const uint8_t* bytes, size_t size, Rgba* out, std::string* error) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && std::equal(kPng, kPng + 8, bytes)) return DecodePng(what, bytes, size, out, error);
  int w = 0, h = 0, channels = 0;
  if (size > size_t(INT_MAX) || !stbi_info_from_memory(bytes, int(size), &w, &h, &channels)) {
    *error = what + " is not a picture the importer reads (PNG, JPEG, TGA, BMP, GIF, PSD, HDR or PNM)";
    return false;
  }
  if (TooLarge(what, uint64_t(std::max(w, 0)), uint64_t(std::max(h, 0)), error)) return false;
  stbi_uc* texels = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4);
  if (!texels) {
    *error = what + ": " + stbi_failure_reason();
    return false;
  }
  out->width = uint32_t(w), out->height = uint32_t(h);
  out->texels.assign(texels, texels + size_t(out->width) * out->height * 4);
  stbi_image_free(texels);
  return true;
}

// Where a texture's file may be: by its name from the source's folder, then by
// its last part beside the source. A path from the root (or a drive) is the
// modelling tool's machine, not this one: only its last part is looked for.
std::vector<fs::path> Places(const std::string& folder, std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.rfind("file://", 0) == 0) name.erase(0, 7);
  const bool rooted =
      !name.empty() &&
      (name[0] == '/' || (name.size() > 2 && std::isalpha(uint8_t(name[0])) && name[1] == ':' && name[2] == '/'));
  const fs::path base = folder.empty() ? fs::path(".") : fs::path(folder);
  std::vector<fs::path> places;
  if (!rooted && !name.empty()) places.push_back(base / name);
  const std::string last = name.substr(name.find_last_of('/') + 1);
  if (!last.empty() && last != name) places.push_back(base / last);
  return places;
}

// The stem a picture takes: never a path, never empty.
std::string PictureName(const std::string& name, const std::string& fallback) {
  std::string n = name;
  std::replace(n.begin(), n.end(), '\\', '/');
  const std::string stem = fs::path(n.substr(n.find_last_of('/') + 1)).stem().string();
  return stem.empty() || stem == "." || stem == ".." ? fallback : stem;
}

// The bytes of the texture's file; false with *error for one that is there but
// cannot be read, true with *found false for one that is not there at all.
bool ReadFile(const Scene& scene, const std::string& texture, std::vector<uint8_t>* bytes, fs::path* found,
              std::string* error) {
  for (const fs::path& place : Places(scene.folder, texture)) {
    std::error_code ec;
    const fs::file_status st = fs::status(place, ec);
    if (!fs::exists(st)) continue;
    // Regular files only: a FIFO or a device named by a model would hang the import or fill memory.
    if (!fs::is_regular_file(st)) {
      *error = "texture " + texture + ": " + place.string() + " is not a regular file";
      return false;
    }
    const uintmax_t size = fs::file_size(place, ec);
    if (ec || size > kMaxFileBytes) {
      *error = "texture " + texture + ": " + (ec ? "cannot read " + place.string() : "larger than 64 MB");
      return false;
    }
    std::ifstream in(place, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    if (!in.good() && !in.eof()) {
      *error = "texture " + texture + ": cannot read " + place.string();
      return false;
    }
    *found = place;
    return true;
  }
  found->clear();
  return true;
}

}  // namespace

uint32_t TextureSide(uint32_t side) {
  if (side >= kMaxSide) return kMaxSide;
  uint32_t low = 1;
  while (low * 2 <= side) low *= 2;
  return side - low < low * 2 - side ? low : low * 2;
}

bool ReadTexture(const Scene& scene, const std::string& texture, Picture* out, std::vector<std::string>* notes,
                 std::string* error) {
  std::string what = "texture " + texture;
  Rgba image;
  out->gim.clear();
  if (!texture.empty() && texture[0] == '*') {
    const std::string digits = texture.substr(1);
    const bool number = !digits.empty() && digits.size() < 10 &&
                        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    const size_t index = number ? size_t(std::stoul(digits)) : SIZE_MAX;
    if (index >= scene.images.size()) {
      *error = what + " names a picture the file does not hold";
      return false;
    }
    const SceneImage& held = scene.images[index];
    if (!held.name.empty()) what += " (\"" + held.name + "\")";
    if (held.bytes.empty()) {
      *error = what + ": the file's picture is empty or larger than the importer reads";
      return false;
    }
    if (held.width) {
      image.width = held.width, image.height = held.height, image.texels = held.bytes;
      if (TooLarge(what, image.width, image.height, error)) return false;
    } else if (!Decode(what, held.bytes.data(), held.bytes.size(), &image, error)) {
      return false;
    }
    out->name = PictureName(held.name, (scene.stem.empty() ? std::string("texture") : scene.stem) + "_" + digits);
  } else {
    std::vector<uint8_t> bytes;
    fs::path found;
    if (!ReadFile(scene, texture, &bytes, &found, error)) return false;
    if (found.empty()) {
      if (notes) notes->push_back(what + ": no such file from the source's folder; drawn in its material's colour");
      return true;
    }
    if (!Decode(what, bytes.data(), bytes.size(), &image, error)) return false;
    out->name = found.stem().string();
  }
  const uint32_t w = TextureSide(image.width), h = TextureSide(image.height);
  if (w != image.width || h != image.height) {
    std::vector<uint8_t> resampled(size_t(w) * h * 4);
    if (!stbir_resize_uint8_srgb(image.texels.data(), int(image.width), int(image.height), 0, resampled.data(), int(w),
                                 int(h), 0, 4, 3, 0)) {
      *error = what + ": cannot resample it to " + Sides(w, h);
      return false;
    }
    if (notes) notes->push_back(what + " is " + Sides(image.width, image.height) + ": resampled to " + Sides(w, h));
    image.width = w, image.height = h, image.texels = std::move(resampled);
  }
  writers::GimImageDesc gim;
  gim.format = 3;
  gim.width = uint16_t(image.width), gim.height = uint16_t(image.height);
  gim.blocks = {writers::EncodeDirect(image.texels, image.width, image.height, 3)};
  out->gim = writers::WriteGim({writers::GimPictureDesc{{gim}, {}, {}}});
  return true;
}

}  // namespace importer
