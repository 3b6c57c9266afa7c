// STAND-IN (particles): the recording particle manager.
#include "iface/CMParticleMngStandIn.h"

#include <cstring>

#include "platform/GuestMemory.h"

namespace {
// The factory lambdas bound below capture nothing, so that they convert to plain function
// pointers; they reach the log through this variable.
CMCallLog* g_log = nullptr;

// Laid out as the program's texture-name entries; a name of 0xFFFFFFFF ends
// a table.
struct NameEntry {
  // A 32-bit guest address, which keeps the entry at 8 bytes whatever the host's pointer size.
  Ptr32<const char> name;
  uint32_t word;
};
static_assert(sizeof(NameEntry) == 8);
constexpr guest::GuestAddr kNamesEnd = 0xFFFFFFFFu;
}  // namespace

CMSprite2D* CMParticleMngStandIn::CreateBlank2D() {
  // Each sprite has its own allocation, so pointers handed out survive growth of the vector. It
  // starts with flags 0: the caller must set kSpriteAlive before the next Update, or that call
  // deletes it.
  sprites_.push_back(std::make_unique<CMSprite2D>());
  return sprites_.back().get();
}

const char* CMParticleMngStandIn::TextureName(int32_t i) const {
  const auto* e = static_cast<const NameEntry*>(names);
  // The range is tested before e[i] is read, and the end mark is compared as a raw address because
  // it points to no string.
  if (!e || i < 0 || i >= nameCount || e[i].name.addr == kNamesEnd) return nullptr;
  return e[i].name.get();
}

int32_t CMParticleMngStandIn::FindSpriteTexture(const char* name) {
  for (int32_t i = 0; i < nameCount; ++i) {
    const char* n = TextureName(i);
    // The end mark can stop the search before nameCount: with a count of 5 and the mark at entry
    // 2, only entries 0 and 1 are compared. Of duplicate names the lowest index wins.
    if (!n) break;
    if (std::strcmp(n, name) == 0) return i;
  }
  return -1;
}

std::vector<const CMSprite2D*> CMParticleMngStandIn::Sprites() const {
  std::vector<const CMSprite2D*> out;
  for (const auto& s : sprites_) out.push_back(s.get());
  return out;
}

CMParticleMngStandIn* CMParticleMngStandIn::Current() {
  return dynamic_cast<CMParticleMngStandIn*>(CMParticleMng::Get());
}

void CMParticleMngStandIn::SetOwnerTag(const void* tag) {
  owner = tag;
  if (log) log->Add("Particles.SetOwnerTag");
}

void CMParticleMngStandIn::Update() {
  // Flags 0x0003 stay, 0x0002 (visible but not alive) go. Erasing deletes the sprite, so pointers
  // to a released one must not be used after this; the rest keep their order.
  std::erase_if(sprites_, [](const std::unique_ptr<CMSprite2D>& s) { return !(s->flags & kSpriteAlive); });
  if (log) log->Add("Particles.Update");
}

void CMParticleMngStandIn::SetDrawMode(VtgCamera*) {
  if (log) log->Add("Particles.SetDrawMode");
}

void CMParticleMngStandIn::Draw3DPass1(VtgPacket*) {
  if (log) log->Add("Particles.Draw3DPass1");
}

void CMParticleMngStandIn::Draw3DPass3(VtgPacket*) {
  if (log) log->Add("Particles.Draw3DPass3");
}

void CMParticleMngStandIn::Draw3D(VtgPacket*, int32_t pass) {
  if (log) log->Add("Particles.Draw3D(%d)", pass);
}

void CMParticleMngStandIn::Draw3DPass2(VtgPacket*) {
  if (log) log->Add("Particles.Draw3DPass2");
}

void CMParticleMngStandIn::SetDrawFlag(int32_t flag) {
  if (log) log->Add("Particles.SetDrawFlag(%d)", flag);
}

void CMParticleMngStandIn::Draw3DPass4(VtgPacket*) {
  if (log) log->Add("Particles.Draw3DPass4");
}

void CMParticleMngStandIn::Draw2D(VtgPacket*, int32_t layer) {
  if (log) log->Add("Particles.Draw2D(%d)", layer);
}

void CMParticleMngStandIn::DebugPrint(CMDebugText*) {
  if (log) log->Add("Particles.DebugPrint");
}

void BindParticleMngStandIn(CMCallLog* log) {
  g_log = log;
  BindParticleMng(
      [](const void* names, int32_t count, CMPictureList* pictures, const VtgVector* viewDirection,
         const VtgVector* eye, int32_t capacity) -> CMParticleMng* {
        auto* mng = new CMParticleMngStandIn;
        mng->capacity = capacity, mng->nameCount = count;
        mng->names = names, mng->pictures = pictures;
        mng->viewDirection = viewDirection, mng->eye = eye;
        // The manager keeps the log bound at its creation; binding another later affects only
        // managers made afterwards, while the Destroy entry goes to whichever is bound then.
        mng->log = g_log;
        if (g_log) g_log->Add("Particles.Create(%d,%d)", count, capacity);
        return mng;
      },
      [](CMParticleMng* mng) {
        if (g_log) g_log->Add("Particles.Destroy");
        delete mng;
      });
}
