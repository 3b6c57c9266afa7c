/*
 * Serves emitter descriptions by effect kind out of one in-memory copy of the script file, and
 * keeps a separate table of attach node names per kind. Construction copies the image and sizes
 * its index; a later request for an emitter scans that index, bounds the record it points to and
 * hands it to BuildScriptEmitter. Records are never copied out: their pointers lead into the
 * image, which does not change after construction. The node table starts with one default name
 * throughout and changes through Init and SetNode. A single global pointer holds the current
 * database.
 */
#include "effects/CMEffectScriptImp.h"

#include <cstring>

#include "core/ByteOrder.h"
#include "core/CMFileReader.h"
#include "effects/EffectLog.h"
#include "effects/NodeScript.h"
#include "effects/ScriptEmitter.h"

namespace {


const char* const kNodeNameTable[kNodeNames] = {
    "ROOTNODE",         "Bip01 HeadNub",    "Bip01 Head",       "Bip01 Neck",      "Bip01 Spine",
    "Bip01 Spine1",     "Bip01",            "body",             "Bip01 Pelvis",    "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 L Clavicle", "Bip01 R Clavicle", "Bip01 L ForeArm", "Bip01 R ForeArm",
    "Bip01 L Hand",     "Bip01 R Hand",     "body_te_lg",       "body_te_lc",      "body_te_lp",
    "body_te_rg",       "body_te_rc",       "body_te_rp",       "Bip01 L Thigh",   "Bip01 R Thigh",
    "Bip01 L Calf",     "Bip01 R Calf",     "Bip01 L Foot",     "Bip01 R Foot",    "Bip01 L Toe0",
    "Bip01 R Toe0",     "Bip01 L Toe0Nub",  "Bip01 R Toe0Nub",  "Bip01 Footstep",  "ken",
    "",
};

// Owning pointer: Destroy deletes whatever it holds, including an object installed through Set,
// while Set itself does not delete the one it replaces.
CMEffectScript* g_script = nullptr;

}  // namespace

// Decides the size of a key, 2 bytes or 34. ReadRecordAt and EffectKeyCursor both ask here, so the
// walk steps exactly as the bounds check did.
bool IsDataLessEffectKey(uint16_t tag) {
  switch (tag) {
    case 0x40:
    case 0x47:
    case 0x51:
    case 0x53:
    case 0x54:
    case 0x55:
    case 0x56: return true;
    default: return false;
  }
}

const char* NodeName(int32_t index) { return index >= 0 && index < kNodeNames ? kNodeNameTable[index] : nullptr; }

// Makes no bounds check of its own, so the record must come from a read that reported it fits.
bool EffectKeyCursor::Next(uint16_t* tag, const uint8_t** data) {
  if (left_ == 0) return false;
  --left_;
  *tag = ReadLe16(p_);
  p_ += 2;
  if (IsDataLessEffectKey(*tag)) {
    *data = nullptr;
  } else {
    *data = p_;
    p_ += kEffectScriptKeyData;
  }
  return true;
}

CMEffectScript* CMEffectScript::Create() {
  if (!g_script) g_script = new CMEffectScriptImp;
  return g_script;
}

void CMEffectScript::Destroy() {
  delete g_script;
  g_script = nullptr;
}

CMEffectScript* CMEffectScript::Get() { return g_script; }
void CMEffectScript::Set(CMEffectScript* script) { g_script = script; }

CMEffectScriptImp::CMEffectScriptImp(const char* path) {
  CMFileReader reader;
  if (reader.Open(path)) {
    uint32_t size = reader.GetSize();
    if (size > 0 && reader.ReadAll()) {
      const auto* data = static_cast<const uint8_t*>(reader.WaitData());
      if (data) image_.assign(data, data + size);
    }
    reader.Close();
  }
  // Runs after a failed read too: it fills the node table, so GetNode has names even when the
  // database is empty.
  ReadIndex();
}

CMEffectScriptImp::CMEffectScriptImp(const uint8_t* image, size_t size) : image_(image, image + size) { ReadIndex(); }

CMEffectScriptImp::~CMEffectScriptImp() {
  // Keeps Get from returning a dangling pointer when the current database is deleted other than
  // through Destroy.
  if (g_script == this) g_script = nullptr;
}

void CMEffectScriptImp::ReadIndex() {
  for (const char*& n : nodeTable_) n = kNodeNameTable[0];
  if (image_.size() < 2) return;
  declaredCount_ = ReadLe16(image_.data());
  // The index is a 2-byte count, then 6 bytes an entry: u16 kind, u32 offset. A 100-byte file has
  // room for (100 - 2) / 6 = 16 entries, so a declared 20 is cut to 16.
  size_t fit = (image_.size() - 2) / 6;
  count_ = declaredCount_ <= fit ? declaredCount_ : uint16_t(fit);
  if (count_ != declaredCount_)
    EffectLog("effect script: index of %u entries passes the end of the %zu-byte file; %u kept", declaredCount_,
              image_.size(), count_);
}

bool CMEffectScriptImp::ReadRecordAt(uint32_t offset, EffectScriptRecord* out) const {
  const size_t size = image_.size();
  // The order matters: once offset is known not to pass size, the unsigned subtraction cannot
  // wrap, whereas offset plus a length might on a 32-bit size_t.
  if (offset > size || size - offset < size_t(kEffectScriptHeaderSize) + 2) return false;
  const uint8_t* base = image_.data();
  out->offset = offset;
  out->header = base + offset;
  out->keyCount = ReadLe16(base + offset + kEffectScriptHeaderSize);
  size_t at = size_t(offset) + kEffectScriptHeaderSize + 2;
  const size_t keysStart = at;
  // Keys vary in size, so only a walk finds the end. at never passes size, which keeps size - at
  // valid. Two keys tagged 0x40 and 0x41 take 2 + 34 = 36 bytes.
  for (uint16_t k = 0; k < out->keyCount; ++k) {
    if (size - at < 2) return false;
    uint16_t tag = ReadLe16(base + at);
    at += 2;
    if (!IsDataLessEffectKey(tag)) {
      if (size - at < size_t(kEffectScriptKeyData)) return false;
      at += kEffectScriptKeyData;
    }
  }
  out->keys = base + keysStart;
  out->keyBytes = uint32_t(at - keysStart);
  return true;
}

bool CMEffectScriptImp::ReadEntry(uint32_t i, EffectScriptRecord* out, bool* fits) const {
  if (i >= count_) return false;
  const uint8_t* e = image_.data() + 2 + 6 * size_t(i);
  *out = EffectScriptRecord{};
  out->kind = ReadLe16(e);
  out->offset = ReadLe32(e + 2);
  uint32_t offset = out->offset;
  *fits = ReadRecordAt(offset, out);
  // Written again so that both hold the index entry's values whatever ReadRecordAt did. When fits
  // is false the other fields may be partly filled, with keys still null.
  out->kind = ReadLe16(e);
  out->offset = offset;
  return true;
}

CMEffectScriptImp::Entry CMEffectScriptImp::FindRecord(int32_t kind, EffectScriptRecord* out) const {
  for (uint32_t i = 0; i < count_; ++i) {
    const uint8_t* e = image_.data() + 2 + 6 * size_t(i);
    // The first entry of a kind decides: if its record does not fit, a later duplicate is not
    // tried.
    if (ReadLe16(e) != kind) continue;
    bool fits = false;
    ReadEntry(i, out, &fits);
    if (fits) return Entry::kFound;
    EffectLog("effect script: record of kind %d at offset %u does not fit the %zu-byte file", kind, out->offset,
              image_.size());
    return Entry::kBad;
  }
  return Entry::kAbsent;
}

CTEffectEmitter* CMEffectScriptImp::BuildEmitter(int32_t kind) {
  EffectScriptRecord record;
  if (FindRecord(kind, &record) != Entry::kFound) return nullptr;
  lastKeyCount_ = record.keyCount;
  return BuildScriptEmitter(record);
}

void CMEffectScriptImp::Init() {
  // Clears earlier assignments, so kinds the script does not set fall back to the default name
  // when Init runs again.
  for (const char*& n : nodeTable_) n = kNodeNameTable[0];
  RunNodeScriptFile("Node.sc1");
}

void CMEffectScriptImp::SetNode(int32_t kind, int32_t nodeIndex) {
  if (kind < 0 || kind >= kNodeKinds || nodeIndex < 0 || nodeIndex >= kNodeNames) {
    EffectLog("node script: kind %d node %d ignored (kinds 0..407, nodes 0..35)", kind, nodeIndex);
    return;
  }
  nodeTable_[kind] = kNodeNameTable[nodeIndex];
}

const char* CMEffectScriptImp::GetNode(int32_t kind) {
  return kind >= 0 && kind < kNodeKinds ? nodeTable_[kind] : nullptr;
}
