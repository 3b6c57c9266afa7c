// A particle manager that makes no particles and records what it is asked,
// for tests of the callers' order of calls; it keeps the screen sprites in
// creation order so the menus' tests read back what they made.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/CMCallLog.h"
#include "graphics/CMTexNameList.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"

class RecordingParticleMng final : public CMParticleMng {
 public:
  void SetOwnerTag(const void* tag) override {
    owner = tag;
    Add("Particles.SetOwnerTag");
  }
  void Update() override {
    std::erase_if(sprites_, [](const std::unique_ptr<CMSprite2D>& p) { return !(p->flags & kSpriteAlive); });
    Add("Particles.Update");
  }
  void SetDrawMode(VtgCamera*) override { Add("Particles.SetDrawMode"); }
  void Draw3DPass1(VtgPacket*) override { Add("Particles.Draw3DPass1"); }
  void Draw3DPass3(VtgPacket*) override { Add("Particles.Draw3DPass3"); }
  void Draw3D(VtgPacket*, int32_t pass) override {
    if (log) log->Add("Particles.Draw3D(%d)", pass);
  }
  void Draw3DPass2(VtgPacket*) override { Add("Particles.Draw3DPass2"); }
  void SetDrawFlag(int32_t flag) override {
    if (log) log->Add("Particles.SetDrawFlag(%d)", flag);
  }
  void Draw3DPass4(VtgPacket*) override { Add("Particles.Draw3DPass4"); }
  void Draw2D(VtgPacket* packet, int32_t layer) override {
    if (log) log->Add("Particles.Draw2D(%d)", layer);
    if (layer >= 0 && layer < 3) layerPackets[layer] = packet;
  }
  void DebugPrint(CMDebugText*) override { Add("Particles.DebugPrint"); }
  void SetViewerMode() override { Add("Particles.SetViewerMode"); }
  uint32_t Count3D() override { return 0; }
  uint32_t Count2D() override { return 0; }
  CMSprite2D* NewScreenSprite() override {
    sprites_.push_back(std::make_unique<CMSprite2D>());
    return sprites_.back().get();
  }
  int32_t FindScreenSpriteTexture(const char* name) override {
    for (int32_t i = 0; i < nameCount; ++i) {
      const char* n = TextureName(i);
      if (!n) break;
      if (std::strcmp(n, name) == 0) return i;
    }
    return -1;
  }

  // The live sprites in creation order; Update drops the released ones.
  std::vector<const CMSprite2D*> Sprites() const {
    std::vector<const CMSprite2D*> out;
    for (const auto& p : sprites_) out.push_back(p.get());
    return out;
  }
  // The name of texture set i, null outside the table.
  const char* TextureName(int32_t i) const {
    if (!names || i < 0 || i >= nameCount || names[i].name.addr == kTexNameEnd) return nullptr;
    return names[i].name.get();
  }
  // The recording manager published for CMParticleMng::Get, null when another or none.
  static RecordingParticleMng* Current() { return dynamic_cast<RecordingParticleMng*>(CMParticleMng::Get()); }

  int32_t capacity = 0;
  int32_t nameCount = 0;
  const CMTexNameEntry* names = nullptr;
  CMPictureList* pictures = nullptr;
  const void* owner = nullptr;
  const VtgVector* viewDirection = nullptr;
  const VtgVector* eye = nullptr;
  CMCallLog* log = nullptr;
  // The packet each 2D layer was last drawn into.
  VtgPacket* layerPackets[3] = {};

 private:
  void Add(const char* text) {
    if (log) log->Add("%s", text);
  }
  std::vector<std::unique_ptr<CMSprite2D>> sprites_;
};

// Binds the recording factory; each manager it makes writes to log (none
// when null), as do its creation and deletion.
inline void BindRecordingParticleMng(CMCallLog* log) {
  static CMCallLog* s_log;
  s_log = log;
  BindParticleMng(
      [](const void* names, int32_t count, CMPictureList* pictures, const VtgVector* viewDirection,
         const VtgVector* eye, int32_t capacity) -> CMParticleMng* {
        auto* mng = new RecordingParticleMng;
        mng->capacity = capacity, mng->nameCount = count;
        mng->names = static_cast<const CMTexNameEntry*>(names), mng->pictures = pictures;
        mng->viewDirection = viewDirection, mng->eye = eye;
        mng->log = s_log;
        if (s_log) s_log->Add("Particles.Create(%d,%d)", count, capacity);
        return mng;
      },
      [](CMParticleMng* mng) {
        if (s_log) s_log->Add("Particles.Destroy");
        delete mng;
      });
}
