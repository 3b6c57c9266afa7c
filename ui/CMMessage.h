// The message file: every text of the game in UTF-16, named by group and index.
#pragma once

#include <cstdint>

class CMWString;

class CMMessage {
 public:
  virtual ~CMMessage() = default;
  virtual const uint16_t* GetMessage(uint32_t group, uint32_t index) = 0;
  virtual const uint16_t* GetMessage20(uint32_t index) = 0;
  virtual const uint16_t* GetItemName(uint32_t id) = 0;
  virtual const uint16_t* GetItemNameByLanguage(uint32_t id) = 0;
  virtual void GetItemText(CMWString* out, int32_t id, int32_t count) = 0;
};

// The file read whole. Every lookup is bounded by the file size: an entry
// outside its table, or a text starting outside the file, gives the start of
// the text area, and the buffer ends in zero units so that no text runs past
// the file's end. With no file every lookup gives the empty text.
class CMMessageImp : public CMMessage {
 public:
  // Groups the toolkit itself reads.
  static constexpr uint32_t kGroupButtonGuide = 6;
  static constexpr uint32_t kGroupItemPatterns = 16;
  static constexpr uint32_t kGroupEquipNames = 21;
  static constexpr uint32_t kGroupMaterialNames = 22;
  static constexpr uint32_t kGroupItemNames = 23;
  static constexpr uint32_t kGroupItemNamesKorean = 1555;

  CMMessageImp() = default;
  ~CMMessageImp() override;
  CMMessageImp(const CMMessageImp&) = delete;
  CMMessageImp& operator=(const CMMessageImp&) = delete;

  // False (and empty) when the file does not open.
  bool Load(const char* path);
  // Takes a copy of a file image (tests, tools).
  void LoadFromMemory(const uint8_t* data, uint32_t size);
  void Clear();

  const uint16_t* GetMessage(uint32_t group, uint32_t index) override;
  const uint16_t* GetMessage20(uint32_t index) override { return GetMessage(20, index); }
  const uint16_t* GetItemName(uint32_t id) override { return GetMessage(kGroupItemNames, id - 1); }
  const uint16_t* GetItemNameByLanguage(uint32_t id) override;
  void GetItemText(CMWString* out, int32_t id, int32_t count) override;

  uint32_t GetSize() const { return size_; }
  const uint8_t* GetData() const { return data_; }

 private:
  void Adopt(uint8_t* buffer, uint32_t size);
  bool ReadU32(uint64_t offset, uint32_t* out) const;
  const uint16_t* TextAreaStart() const;

  uint32_t size_ = 0;
  uint8_t* data_ = nullptr;      // size_ bytes and kFileZeroPad zero bytes
  uint32_t groupStart_ = 0;      // byte offsets from data_, as in the header
  uint32_t stringOffsets_ = 0;
  uint32_t textArea_ = 0;
};
