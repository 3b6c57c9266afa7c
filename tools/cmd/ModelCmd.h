// Helpers the model, motion and collision commands share: whole-file writes,
// copies into guest memory, the importers' options and number lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/import/Import.h"

namespace vosktool {

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data, std::string* error);

// A copy of file bytes in guest memory (the game heap), 16-byte aligned.
class GuestBytes {
 public:
  explicit GuestBytes(const std::vector<uint8_t>& bytes);
  ~GuestBytes();
  GuestBytes(const GuestBytes&) = delete;
  GuestBytes& operator=(const GuestBytes&) = delete;
  uint8_t* data() const { return p_; }
  uint32_t size() const { return size_; }

 private:
  uint8_t* p_ = nullptr;
  uint32_t size_ = 0;
};

// Takes --up and --scale from args (removing them); false with a message on a bad value.
bool TakeImportOptions(std::vector<std::string>& args, importer::Options* options, std::string* error);
// Takes "--name VALUE" from args; false when the name is there without a value.
bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string* value, bool* given);
// "X,Y,Z" as three finite floats.
bool ParseVector(const std::string& text, float out[3]);
bool ParseFloat(const std::string& text, float* out);

int ModelRender(const std::vector<std::string>& args);

}  // namespace vosktool
