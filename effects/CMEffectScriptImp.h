// The effect script database over a whole file image. Every offset and count
// read from the image is bounded by its size: an entry that does not fit
// gives no emitter, as a missing one does.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/CMEffectScript.h"

class CMEffectScriptImp final : public CMEffectScript {
 public:
  enum class Entry { kFound, kAbsent, kBad };

  // Reads the file at path; an empty database when it does not open.
  explicit CMEffectScriptImp(const char* path = kEffectScriptPath);
  // Over a copy of an image (tests, tools and the fuzz target).
  CMEffectScriptImp(const uint8_t* image, size_t size);
  ~CMEffectScriptImp() override;
  CMEffectScriptImp(const CMEffectScriptImp&) = delete;
  CMEffectScriptImp& operator=(const CMEffectScriptImp&) = delete;

  CTEffectEmitter* BuildEmitter(int32_t kind) override;
  void Init() override;
  void SetNode(int32_t kind, int32_t nodeIndex) override;
  const char* GetNode(int32_t kind) override;

  // The first entry of the kind; kBad (logged once per call) when it does
  // not fit the file.
  Entry FindRecord(int32_t kind, EffectScriptRecord* out) const;
  // Index entry i as listed (kind and offset are filled even when it does
  // not fit); false for i past the entries the index holds.
  bool ReadEntry(uint32_t i, EffectScriptRecord* out, bool* fits) const;
  // Entries that lie inside the file (a count passing the end is cut).
  uint16_t GetCount() const { return count_; }
  uint16_t GetDeclaredCount() const { return declaredCount_; }
  uint16_t GetLastKeyCount() const { return lastKeyCount_; }
  size_t GetSize() const { return image_.size(); }

 private:
  void ReadIndex();
  bool ReadRecordAt(uint32_t offset, EffectScriptRecord* out) const;

  std::vector<uint8_t> image_;
  uint16_t declaredCount_ = 0;
  uint16_t count_ = 0;
  uint16_t lastKeyCount_ = 0;
  const char* nodeTable_[kNodeKinds] = {};
};
