// The particle manager: eight lazily built pools of pooled particles, the 3D
// and 2D lists they live in, the texture-set table, and the per-frame step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "particles/CTParticle.h"
#include "particles/ParticleList.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgGe.h"

class CTSpriteParticle;
struct CMTexNameEntry;
struct VtgPacket;
struct VtgStateBlock;
struct VtgStateDesc;

class CMParticleMngImp final : public CMParticleMng {
 public:
  static constexpr int32_t kPools = 8;
  static constexpr int32_t kPages = 8;
  static constexpr int32_t kTextureIds = 512;

  CMParticleMngImp(const CMTexNameEntry* names, int32_t count, CMPictureList* pictures,
                   const VtgVector* viewDirection, const VtgVector* eye, int32_t poolSize);
  ~CMParticleMngImp() override;

  // The manager that exists, null while none does.
  static CMParticleMngImp* Instance();

  void Init() {}
  void Update() override;
  // The 3D draw of the particles whose pass bits equal the pass: billboards
  // and oriented quads outside the culling cone skipped, render mode 0 moved
  // to the 2D list, then the custom draws collected on the way (at most 512).
  void Draw3D(VtgPacket* packet, int32_t pass) override;
  void Draw3DPass1(VtgPacket* packet) override { Draw3D(packet, 1); }
  void Draw3DPass2(VtgPacket* packet) override { Draw3D(packet, 2); }
  void Draw3DPass3(VtgPacket* packet) override { Draw3D(packet, 3); }
  void Draw3DPass4(VtgPacket* packet) override { Draw3D(packet, 4); }
  // The 2D draw of one group: the 2D list's particles of that sort group,
  // the larger depth first (at most 512 a frame), then the screen sprites of
  // that layer (the menus' pictures).
  void Draw2D(VtgPacket* packet, int32_t group) override;
  // While a draw runs: the texture of a set, rebinding its page when it is
  // not the bound one (always without a field). False when the set has no
  // picture loaded: nothing textured should be drawn then.
  bool SelectTexture(int32_t id);
  void BindTexturePage(int32_t id);
  // For a draw behaviour that needs its own sorted segment at a depth: the
  // page bound under a description of its own (sort key 2000, words 1 and 2),
  // depth writes off and no culling.
  void BindTexturePageEx(int32_t id, float depth);
  // Page binds since the last draw began.
  uint32_t GetRebindCount() const { return rebinds_; }
  // The menus' screen sprites, kept beside the 2D list: released by clearing
  // kSpriteAlive, reclaimed by the next Update; null past kScreenSprites.
  static constexpr int32_t kScreenSprites = 1024;
  CMSprite2D* NewScreenSprite() override;
  int32_t FindScreenSpriteTexture(const char* name) override;
  const char* ScreenSpriteTextureName(int32_t set) const;
  // The picture chain's slot of a set's name, kept until a picture list or
  // the registry changes (-1 when there is none).
  int32_t ScreenSpriteSlot(int32_t set) const;
  void DebugPrint(CMDebugText* text) override;
  void SetDrawMode(VtgCamera* camera) override { SetCamera(camera); }
  void SetDrawFlag(int32_t flag) override { SetModelPassOnly(uint8_t(flag)); }

  ParticleList* GetList3D() { return &list3D_; }
  ParticleList* GetList2D() { return &list2D_; }
  int32_t ToTextureSetId(int32_t i) const { return i + kEffectTextureBase; }
  // Null past the end of the 3D list.
  CTParticleBase* GetParticleAt(int32_t n) const;
  void CreateBlankMany(CTParticle** out, uint32_t count);
  CTParticle* CreateBlank();
  CTParticle* CreateBlank2D();
  CTParticle* CreateBlankBright();
  CTParticle* CreateHidden() { return CreateBlankBright(); }
  CTParticle* CreateKind(uint8_t kind, const VtgVector* position);
  CTParticle* Create(uint8_t kind, uint16_t texSet, const VtgVector* position, uint8_t in2D);
  CTParticle* Create3D(uint8_t kind, uint16_t texSet, const VtgVector* position) {
    return Create(kind, texSet, position, 0);
  }
  CTParticle* CreateFollowing(uint8_t kind, uint16_t texSet, const VtgVector* position, const VtgVector* follow);
  CTParticle* SpawnPlayerLightPillar(int32_t textureIndex);
  // A mesh sprite in the 3D list: texture index + 89 as its set, or none
  // (untextured) for -1.
  CTSpriteParticle* CreateSprite(int32_t width, int32_t height, int32_t textureIndex, uint8_t spriteKind,
                                 uint32_t vertexType);

  int32_t GetCurrentPage() const { return currentPage_; }
  void SetCurrentPage(int32_t page) { currentPage_ = page; }
  void SetViewerMode() override { viewerMode_ = 1; }
  uint32_t Count3D() override { return list3D_.Count(); }
  uint32_t Count2D() override { return list2D_.Count(); }
  uint8_t IsViewerMode() const { return viewerMode_; }
  uint8_t GetFlagByte() const { return viewerMode_; }
  void SetFlagByte() { SetViewerMode(); }
  // False (and logged) for a page above 7 or an id past 511.
  bool SetTextureEntry(CMPictureList* pictures, int32_t page, int32_t id, uint32_t registryIndex);
  const CMTexNameEntry* GetTextureNameTable() const { return names_; }
  int32_t GetNameCount() const { return nameCount_; }
  // 0 outside the table.
  uint32_t GetTextureEntry(int32_t page, int32_t id) const;
  CMPictureList* GetPictureList() const { return pictures_; }
  CMPictureList* GetPicturePackage() const { return pictures_; }
  const float* GetUScaleTable() const { return uScale_; }
  const float* GetVScaleTable() const { return vScale_; }
  uint32_t* GetDisplayListCursor() { return &cursor_; }
  VtgPacket* GetRenderPacket() const { return packet_; }
  VtgStateBlock* GetStateBlock() const { return block_; }
  VtgStateDesc* GetStateDescription() const { return desc_; }
  void SetOwnerTag(const void* tag) override { ownerTag_ = tag; }
  const void* GetOwnerTag() const { return ownerTag_; }
  const VtgVector* GetViewDirection() const { return viewDirection_; }
  const VtgVector* GetEyePosition() const { return eye_; }
  const VtgVector* GetUserParam1() const { return viewDirection_; }
  const VtgVector* GetUserParam2() const { return eye_; }
  const VtgMatrix* GetDrawMatrix() const { return drawMatrix_; }
  void SetCamera(VtgCamera* camera) { camera_ = camera; }
  VtgCamera* GetCamera() const { return camera_; }
  void SetModelPassOnly(uint8_t on) { modelPassOnly_ = on; }
  uint8_t IsModelPassOnly() const { return modelPassOnly_; }
  uint32_t GetPassWord() const { return passWord_; }
  // Logic steps run; the screen grabs alternate their grids by its parity.
  uint32_t GetFrameCount() const { return frames_; }

  // Pools: a particle taken (alive, recycled) or null when all eight are
  // empty; a return onto its pool, refused (and logged) for a particle
  // already there.
  CTParticle* TakeFromPool();
  bool ReturnToPool(CTParticle* particle);
  int32_t BuiltPools() const;
  int32_t PoolFree(int32_t pool) const { return pools_[pool].top + 1; }
  int32_t PoolCapacity(int32_t pool) const { return pools_[pool].capacity; }

  // Clears the owner of every particle naming the object.
  void ForgetOwner(const void* owner);
  // Ends the particles that follow, take their alpha from or name as owner
  // anything in [begin, begin + size).
  int32_t KillFollowersIn(const void* begin, size_t size);

 private:
  struct Pool {
    CTParticle* particles = nullptr;
    CTParticle** stack = nullptr;
    int32_t top = -1;
    int32_t capacity = 0;
  };

  void BuildPool(int32_t i, int32_t n);
  void DrawSprite(CTParticleBase* p);
  void BindPage(int32_t id);
  void BindPageEx(int32_t id, float depth, VtgStateDesc* ex);
  void CursorIn() {
    if (inCustom_) write_ = cursor_ ? guest::FromGuest<uint32_t>(cursor_) : nullptr;
  }
  void CursorOut() {
    if (inCustom_) cursor_ = write_ ? VtgGe__Addr(write_) : 0;
  }
  bool IsCulled(const CTParticleBase& p) const;
  bool HasPicture(int32_t id) const;
  uint32_t* WritePassState(uint32_t* w);
  bool TextureAndBlend(CTParticleBase* p, bool uvRect);
  void DrawBillboard(CTParticleBase* p, const VtgMatrix& camera);
  void DrawScreenSprites(VtgPacket* packet, int32_t group);
  void Release(CTParticleBase* p);
  CTParticle* Append(CTParticle* p, bool in2D);
  void RunList(ParticleList& list, bool is3D, bool paused);

  Pool pools_[kPools];
  CMPictureList* pictures_;
  ParticleList list3D_;
  ParticleList list2D_;
  uint32_t table_[kPages][kTextureIds]{};
  const CMTexNameEntry* names_;
  int32_t nameCount_;
  struct KeptSlot {
    uint32_t generation = 0;
    int32_t slot = -1;
  };
  mutable std::vector<KeptSlot> keptSlots_;
  const void* ownerTag_ = nullptr;
  const VtgVector* viewDirection_;
  const VtgVector* eye_;
  uint32_t cursor_ = 0;
  VtgPacket* packet_ = nullptr;
  float uScale_[kTextureIds]{};
  float vScale_[kTextureIds]{};
  int32_t currentPage_ = 0;
  const VtgMatrix* drawMatrix_ = nullptr;
  VtgCamera* camera_ = nullptr;
  uint32_t passWord_ = 0;
  // The draw in progress: its state description, block, write position and
  // blend bits.
  VtgStateDesc* desc_ = nullptr;
  VtgStateBlock* block_ = nullptr;
  uint32_t* write_ = nullptr;
  uint32_t blend_ = 0;
  uint32_t rebinds_ = 0;
  uint32_t frames_ = 0;
  // While a custom draw runs its own writes go through cursor_, so the binds
  // it asks for read and advance the cursor.
  uint8_t inCustom_ = 0;
  uint8_t in3D_ = 0;
  uint8_t texturing_ = 1;
  uint8_t modelPassOnly_ = 0;
  uint8_t viewerMode_ = 0;
  std::vector<std::unique_ptr<CMSprite2D>> screenSprites_;
};

// The factory and its end, as the start-up binds them with BindParticleMng.
CMParticleMng* CreateParticleMngImp(const void* names, int32_t count, CMPictureList* pictures,
                                    const VtgVector* viewDirection, const VtgVector* eye, int32_t poolSize);
void DestroyParticleMngImp(CMParticleMng* mng);
