/*
 * Creates, updates and deletes the game's effects, their model effects and their sounds, and
 * passes effects' requests on to the field, player, sound manager and fader. A creation call picks
 * a factory by kind number, or a scripted effect where no factory exists, and Adopt puts the
 * result in the list. Update runs the effects first, then the model effects, then the sounds,
 * dropping what has finished. Stopping an effect only calls its Stop; the object goes when Update
 * or ClearAll removes it. Requests to the field do nothing when there is no field.
 */
#include "effects/CMEffectMngImp.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "effects/CMEffectScript.h"
#include "effects/CTEffectModel.h"
#include "effects/CTScriptEffect.h"
#include "effects/EffectClasses.h"
#include "effects/EffectLog.h"
#include "effects/ScriptEmitter.h"
#include "effects/scenery/MapEffects.h"
#include "effects/seals/CTEffectTest.h"
#include "flow/CMProcMng.h"
#include "graphics/CMPackage.h"
#include "graphics/CMRenderHelper.h"
#include "iface/CMEventFlags.h"
#include "iface/CMSoundMng.h"
#include "iface/COFieldProc.h"
#include "iface/CTValObj.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTParticle.h"
#include "particles/ParticleSpawn.h"
#include "ui/CMFader.h"
#include "vtg/VtgContext.h"

namespace {

// The first manager constructed; a further one does not replace it, and only that first one clears
// it again.
CMEffectMngImp* g_imp = nullptr;

// The owner's translation column.
const VtgVector* OwnerPosition(const VtgMatrix* owner) { return owner ? &owner->col[3] : nullptr; }

// An effect made on the caller's passing copy keeps the point as its own and
// lets go of the copy before it goes.
CTEffect* KeepPoint(CTEffect* e, const VtgVector& point, const void* copy, size_t size) {
  if (e) {
    *e->GetHeldPoint() = point;
    e->DetachPointsIn(copy, size);
  }
  return e;
}

// Kinds CreateEffectEx makes without an owner.
bool TakesNoOwner(int32_t kind) { return kind == 0 || kind == 72 || kind == 74 || kind == 123 || kind == 150; }

using PosFactory = CTEffect* (*)(int32_t, const VtgVector*, const void*);
using OwnerFactory = CTEffect* (*)(int32_t, const VtgMatrix*, const void*);

// Null means the kind has no class of its own here, and CreateEffect then makes a scripted effect.
PosFactory PosFactoryFor(int32_t kind) {
  switch (kind) {
    case 51:
    case 52: return NewEffectFire;
    case 94:
    case 108:
    case 111:
    case 122: return NewEffectBeam;
    case 119: return NewEffectNoroiEx;
    case 121: return NewEffectGeroBomb;
    case 124: return NewEffectZBoost;
    case 125: return NewEffectLanding;
    case 126: return NewEffectFlyBall;
    case 127: return NewEffectInazumaBall;
    case 128: return NewEffectMultiLocus;
    case 129: return NewEffectWaterBomb;
    case 130: return NewEffectThunderBurst;
    case 131: return NewEffectStrikeGround;
    case 132: return NewEffectStraightBeam;
    case 133: return NewEffectBeamDest;
    case 134: return NewEffectFootHover;
    case 139: return NewEffectGenbuKage;
    case 140: return NewEffectMoon2d;
    case 142: return NewEffectRaiun;
    case 143: return NewEffectHakke;
    case 144: return NewEffectHakkeMini;
    case 147: return NewEffectKekkai;
    case 148: return NewEffectEnergyWall;
    case 149: return NewEffectSecretMonument;
    case 151: return NewEffectBend;
    case 326: return NewEffectTestMavi;
    case 387: return NewEffectBanSuzakuFireApp;
    default: return nullptr;
  }
}

// Kinds 34 to 48 are five groups of three that share a factory; the kind is passed on, so the
// factory can tell the three apart.
OwnerFactory OwnerFactoryFor(int32_t kind) {
  if (kind == 0) return NewEffectTest;
  if (kind >= 34 && kind <= 36) return NewEffectMagicFire;
  if (kind >= 37 && kind <= 39) return NewEffectMagicWater;
  if (kind >= 40 && kind <= 42) return NewEffectMagicTree;
  if (kind >= 43 && kind <= 45) return NewEffectMagicGold;
  if (kind >= 46 && kind <= 48) return NewEffectMagicEarth;
  switch (kind) {
    case 56: return NewEffectGus;
    case 69: return NewEffectSea;
    case 72: return NewEffectTunnelGus;
    case 74: return NewEffectFlameSpring;
    case 120: return NewEffectTume;
    case 123: return NewEffectShockWave;
    case 150: return NewEffectBankouKekkai;
    default: return nullptr;
  }
}

// Kinds CreateEffect leaves to CreateEffectEx, the map set-up or nobody.
bool MadeElsewhere(int32_t kind) {
  // These need the owner matrix. Kinds 69, 74 and 150 also have an owner factory but are not
  // listed, so CreateEffect makes them as scripted effects.
  if (kind >= 34 && kind <= 48) return true;
  switch (kind) {
    case 0:
    case 56:
    case 66:
    case 67:
    case 68:
    case 72:
    case 120:
    case 123:
    case 178: return true;
    default: return false;
  }
}

const VtgVector kZero{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace

CMEffectMngImp::CMEffectMngImp(CMPackage* package, CMPictureList* pictures) {
  BindEffectBodyOfEffects();
  // Reset clears the package and picture pointers, so they must be assigned after it.
  Reset();
  package_ = package;
  pictures_ = pictures;
  if (!g_imp) g_imp = this;
}

CMEffectMngImp::~CMEffectMngImp() {
  CMSoundMng* sound = GetSoundMng();
  if (GetFieldProc() && sound)
    for (const Sound& s : sounds_) sound->StopSe(s.handle);
  sounds_.clear();
  // Runs while g_imp is still set, so effects being destroyed can still reach the manager through
  // Instance.
  ClearAll();
  if (g_imp == this) g_imp = nullptr;
}

CMEffectMngImp* CMEffectMngImp::Instance() { return g_imp; }

// Puts the settings back to their start values. It does not touch the lists of effects, models and
// sounds, nor the serial counter; ClearAll empties the first two.
void CMEffectMngImp::Reset() {
  counter_ = 128;
  mapNo_ = 0;
  package_ = nullptr;
  pictures_ = nullptr;
  pause_ = 0;
  focusPos_ = nullptr;
  filterMode_ = 0;
  sceneFlag_ = 0;
  distortionOn_ = 0;
  distortionFrame_ = 0;
  screenEffectLevel_ = 0;
  eventEffect_ = nullptr;
  screenEffectMode_ = -1;
  enabled_ = 1;
  lightCount_ = 0;
  recordA_ = recordB_ = 0;
  recordFlag_ = 0;
}

void CMEffectMngImp::Trace(const char* format, ...) {
  // Without a listener nothing is formatted. Longer text is cut to 159 characters.
  if (!trace) return;
  char text[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  trace(text);
}

// Empties the slot before deleting, because the destructor may call back into the manager and must
// not find itself there. The slot is not erased, so indexes held by a running Update stay good.
// onEnd still gets a live object.
void CMEffectMngImp::Remove(size_t i) {
  CTEffect* e = effects_[i];
  effects_[i] = nullptr;
  if (e == eventEffect_) eventEffect_ = nullptr;
  if (onEnd) onEnd(e);
  delete e;
}

void CMEffectMngImp::Update() {
  // Counts nested updates. Only the outermost one may squeeze out the empty slots, since an outer
  // loop still relies on its index.
  ++updating_;
  // Effects made during the pass are appended and visited in it too.
  for (size_t i = 0; i < effects_.size(); ++i) {
    // Fetched by index each time, as an effect that creates another can make the vector move its
    // storage.
    CTEffect* e = effects_[i];
    if (!e) continue;
    int32_t r = e->Update();
    if (onResult) onResult(e, r);
    // Any result but 0 ends the effect. Result 2 also lifts the pause, such as the one
    // CreateEffectEx sets for kinds 34 to 48.
    if (r != 0) {
      if (r == 2) pause_ = 0;
      Remove(i);
    } else if (e->IsEnd()) {
      Remove(i);
    }
  }
  if (--updating_ == 0) effects_.erase(std::remove(effects_.begin(), effects_.end(), nullptr), effects_.end());

  // Models come after the effects, so a position an effect sets now is used in the same pass.
  // After an erase the index stays, because the next model has moved into its place.
  for (std::vector<CTEffectModel*>* list : {&models1_, &models2_}) {
    for (size_t i = 0; i < list->size();) {
      if ((*list)[i]->Update()) {
        delete (*list)[i];
        list->erase(list->begin() + ptrdiff_t(i));
      } else {
        ++i;
      }
    }
  }

  CMSoundMng* sound = GetSoundMng();
  if (GetFieldProc() && sound && !sounds_.empty()) {
    for (size_t i = 0; i < sounds_.size();) {
      const Sound& s = sounds_[i];
      if (sound->IsSePlaying(s.handle)) {
        // A negative fourth component marks a sound without a position, which is only watched for
        // its end.
        if (s.pos.w >= 0.0f) sound->SetSe3DPosition(s.handle, int32_t(s.pos.w), s.pos.x, s.pos.y, s.pos.z);
        ++i;
      } else {
        sounds_.erase(sounds_.begin() + ptrdiff_t(i));
      }
    }
  }
}

void CMEffectMngImp::DrawModelEffects1(VtgPacket* packet) {
  for (CTEffectModel* m : models1_) m->DrawOpaque(packet);
}

void CMEffectMngImp::DrawModelEffects2(VtgPacket* packet) {
  for (CTEffectModel* m : models2_) m->DrawOpaque(packet);
}

void CMEffectMngImp::Draw(VtgContext* context) {
  // The strength runs on a frame count: 0 at frame 0, up by 16 in frames 1 to 15 to reach 240,
  // held until frame 99, then down by 48 a frame, reaching 0 at frame 104. The count goes on even
  // without a drawing context.
  if (distortionOn_) {
    const int32_t frame = distortionFrame_;
    if (frame == 0) {
      distortionA_ = distortionB_ = 0;
    } else if (frame <= 15) {
      distortionA_ += 16, distortionB_ += 16;
    } else if (frame >= 100) {
      distortionA_ = std::max(0, distortionA_ - 48);
      distortionB_ = std::max(0, distortionB_ - 48);
    }
    if (context) {
      VtgPacket* packet = VtgPacket__Create(context, -0.9f);
      if (COFieldProc* field = GetFieldProc()) field->MarkScreenEffectDrawn();
      if (packet) DrawScreenEffect(packet, 255, 2, 240.0f, 136.0f, float(distortionA_), float(distortionB_));
    }
    ++distortionFrame_;
  }
  // A negative mode switches this second screen effect off; it is independent of the distortion
  // above.
  if (screenEffectMode_ >= 0 && context) {
    if (VtgPacket* packet = VtgPacket__Create(context, -0.9f))
      DrawScreenEffect(packet, screenEffectLevel_, uint8_t(screenEffectMode_), 240.0f, 136.0f, 160.0f, 160.0f);
  }
}

// Takes ownership of a new effect and gives it its kind and a fresh serial. The serial lets
// IsAlive tell it from an earlier effect at the same address. Null passes through, so a factory
// may fail.
CTEffect* CMEffectMngImp::Adopt(CTEffect* effect, int32_t kind) {
  if (!effect) return nullptr;
  effect->SetKind(kind);
  effect->SetSerial(nextSerial_++);
  effects_.push_back(effect);
  if (updating_) Trace("create %d", kind);
  return effect;
}

// Makes an effect tied to an owner's matrix. Kinds without an owner factory fall through to
// CreateEffect with a pointer to the matrix's translation column, so that pointer leads into the
// owner's own memory, not to a copy.
CTEffect* CMEffectMngImp::CreateEffectEx(int32_t kind, const VtgMatrix* owner, const void* param) {
  if (!enabled_) return nullptr;
  if (!owner && !TakesNoOwner(kind)) {
    EffectLog("effect kind %d needs an owner; none made", kind);
    return nullptr;
  }
  if (kind == 178 || kind == 238) return nullptr;
  if (OwnerFactory make = OwnerFactoryFor(kind)) {
    CTEffect* e = Adopt(make(kind, owner, param), kind);
    // Value 2 marks a pause begun by one of these kinds; Pause sets 1 instead.
    if (e && kind >= 34 && kind <= 48) pause_ = 2;
    return e;
  }
  return CreateEffect(kind, OwnerPosition(owner), param);
}

CTEffect* CMEffectMngImp::CreateEffect(int32_t kind, const VtgVector* pos, const void* attachNode) {
  if (!enabled_) return nullptr;
  // Kind 73 is a single particle, not an effect, so the result is null even when it was made. The
  // position's fourth component serves as its size.
  if (kind == 73) {
    CMParticleMngImp* particles = CMParticleMngImp::Instance();
    if (CTParticle* p = particles ? particles->CreateHidden() : nullptr) {
      p->SetTexture(112);
      if (pos) p->m_vPosition = *pos;
      p->m_nFlags = (p->m_nFlags & ~0x60u) | 0x20u;
      if (pos) p->m_vScale.x = p->m_vScale.y = p->m_vScale.z = pos->w;
    }
    return nullptr;
  }
  if (MadeElsewhere(kind)) return nullptr;
  // Kinds with a class of their own go first; whatever is left is run from its script data.
  if (PosFactory make = PosFactoryFor(kind)) return Adopt(make(kind, pos, attachNode), kind);
  return Adopt(new CTScriptEffect(kind, pos, attachNode), kind);
}

// For callers whose point will not outlive the call. The effect is made on a local copy, then
// KeepPoint stores the point in the effect and detaches its pointers into the copy before that
// copy disappears.
CTEffect* CMEffectMngImp::CreateEffectAt(int32_t kind, const VtgVector& pos) {
  const VtgVector copy = pos;
  return KeepPoint(CreateEffect(kind, &copy, nullptr), copy, &copy, sizeof copy);
}

// The same for a whole matrix: the detached range covers all of it, since the effect may point at
// any part.
CTEffect* CMEffectMngImp::CreateEffectExAt(int32_t kind, const VtgMatrix& owner) {
  const VtgMatrix copy = owner;
  return KeepPoint(CreateEffectEx(kind, &copy, nullptr), copy.col[3], &copy, sizeof copy);
}

// Tells the listed effects to let go of pointers into a block of memory; call it before that block
// is freed or reused.
void CMEffectMngImp::DetachPointsIn(const void* begin, size_t size) {
  for (CTEffect* e : effects_)
    if (e) e->DetachPointsIn(begin, size);
}

// List 2 selects the second model list and any other number the first. These models do not go to
// the field.
CTEffectModel* CMEffectMngImp::AddModelEffect(VtgModelFile* model, uint8_t list) {
  if (!model) return nullptr;
  auto* m = new CTEffectModel(model);
  (list == 2 ? models2_ : models1_).push_back(m);
  return m;
}

// Decides who holds the model effect. Mode 0 uses the first list; mode 1 offers it to the field
// and falls back to the second list; modes 2 and up go to the field or are deleted, with null
// returned. Do not use the passed pointer afterwards, only the result.
CTEffectModel* CMEffectMngImp::PlaceModelEffect(CTEffectModel* m, uint8_t mode) {
  if (mode == 0) {
    models1_.push_back(m);
    return m;
  }
  COFieldProc* field = GetFieldProc();
  // Set before the field is offered the model, so the field sees it when it takes the model in.
  if (mode >= 2) m->translucentOnly = 1;
  if (field && field->AdoptModelEffect(m, mode == 2 ? 0 : 1)) return m;
  if (mode == 1) {
    models2_.push_back(m);
    return m;
  }
  delete m;  // the translucent modes live only in the field's lists
  return nullptr;
}

CTEffectModel* CMEffectMngImp::CreateModelEffect(const char* name, uint8_t mode) {
  auto* model = static_cast<VtgModelFile*>(package_ ? CMPackage::FindData(package_, name) : nullptr);
  // Without a field the modes from 2 up could not be placed, so nothing is allocated for them.
  if (!model || (mode >= 2 && !GetFieldProc())) return nullptr;
  return PlaceModelEffect(new CTEffectModel(model), mode);
}

CTEffectModel* CMEffectMngImp::CreateModelEffect2(const char* name, const char* const* motionNames, uint8_t toField) {
  auto* model = static_cast<VtgModelFile*>(package_ ? CMPackage::FindData(package_, name) : nullptr);
  if (!model) return nullptr;
  return PlaceModelEffect(new CTEffectModel(model, package_, motionNames), toField ? 1 : 0);
}

// Stops effects of one kind in list order. A count of 0 stops them all and ignores skip. With
// count 2 and skip 1 the first match is passed over, the second and third are stopped, and the
// loop ends. Effects already stopped still count while they are listed.
void CMEffectMngImp::StopKind(int32_t kind, uint16_t count, uint16_t skip) {
  if (kind == 71) eventEffect_ = nullptr;
  uint32_t seen = 0;
  for (CTEffect* e : effects_) {
    if (!e || e->GetKind() != kind) continue;
    if (count == 0) {
      e->Stop();
      continue;
    }
    if (seen >= skip) e->Stop();
    if (++seen >= uint32_t(count) + skip) break;
  }
}

void CMEffectMngImp::StopEffect(CTEffect* effect) {
  if (!effect) return;
  // The pointer is compared with the list before it is used, so one that is no longer listed is
  // never followed.
  for (CTEffect* e : effects_) {
    if (e != effect) continue;
    if (e->GetKind() == 71) eventEffect_ = nullptr;
    e->Stop();
    return;
  }
}

int32_t CMEffectMngImp::StopEffectNoResult(CTEffect* effect) {
  StopEffect(effect);
  return 0;
}

// The address alone is not enough, as a later effect may get the same memory; the serial has to
// match too. The handle's pointer is only compared, not followed.
bool CMEffectMngImp::IsAlive(const CMEffectHandle& h) {
  for (CTEffect* e : effects_)
    if (e && e == h.effect) return e->GetSerial() == h.serial;
  return false;
}

// The size is read anew on each round, so effects added by a destructor or by onEnd go as well.
void CMEffectMngImp::ClearAll() {
  // An effect's destructor may ask the manager to stop another: each is
  // taken off the list before it goes.
  for (size_t i = 0; i < effects_.size(); ++i)
    if (effects_[i]) Remove(i);
  // During an update the emptied slots must stay, because Update is still walking the list; it
  // drops them at its end.
  if (!updating_) effects_.clear();
  for (CTEffectModel* m : models1_) delete m;
  for (CTEffectModel* m : models2_) delete m;
  models1_.clear();
  models2_.clear();
}

void CMEffectMngImp::CreateMapEffects(int32_t mapNo, int32_t areaId) {
  // Kept for PlayMapSound, and set before the map's effects are made.
  mapNo_ = mapNo;
  RunMapEffects(this, mapNo, areaId);
}

void CMEffectMngImp::Pause() {
  pause_ = 1;
  Trace("pause");
}

void CMEffectMngImp::CopyToFocusPos(const VtgVector* v) {
  // The focus is four floats reached through a pointer that Reset sets to null; until it is set
  // again both focus methods do nothing.
  if (!focusPos_ || !v) return;
  focusPos_[0] = v->x, focusPos_[1] = v->y, focusPos_[2] = v->z, focusPos_[3] = v->w;
}

void CMEffectMngImp::AddToFocusPos(const VtgVector* v) {
  if (!focusPos_ || !v) return;
  focusPos_[0] += v->x, focusPos_[1] += v->y, focusPos_[2] += v->z, focusPos_[3] += v->w;
}

// The effect is not adopted: this manager neither updates nor deletes it, so that falls to the
// caller.
CTEffect* CMEffectMngImp::CreateTestEffect(const char* name) { return new CTEffectTest(name); }

CTEffectEmitter* CMEffectMngImp::CreateEmitterForKind(int32_t kind) {
  CMEffectScript* db = CMEffectScript::Get();
  return db ? db->BuildEmitter(kind) : nullptr;
}

int32_t CMEffectMngImp::PlayEffectSound(int32_t seId, const VtgVector* pos, float volume) {
  if (!pos) return PlayEffectSoundAt(seId, nullptr, volume);
  // PlayEffectSoundAt may change the point's fourth component, so the caller's constant point is
  // copied first.
  VtgVector copy = *pos;
  return PlayEffectSoundAt(seId, &copy, volume);
}

// Starts a sound and records it for Update. Returns 0 when there is no field or sound manager, and
// passes on the sound manager's negative handle when the start fails; neither is recorded. The
// volume is used only for sounds without a position.
int32_t CMEffectMngImp::PlayEffectSoundAt(int32_t seId, VtgVector* pos, float volume) {
  CMSoundMng* sound = GetSoundMng();
  if (!GetFieldProc() || !sound) return 0;
  if (pos) {
    // The fourth component is passed on as a whole number, so anything but 0 or 1 is made 1, in
    // the caller's vector too. It also keeps the recorded value from being negative.
    if (pos->w != 0.0f && pos->w != 1.0f) pos->w = 1.0f;
    Trace("sound %d %.3f %.3f %.3f %d", seId, double(pos->x), double(pos->y), double(pos->z), int32_t(pos->w));
    int32_t handle = sound->PlaySe3D(seId, int32_t(pos->w), pos->x, pos->y, pos->z);
    if (handle < 0) return handle;
    sounds_.push_back({handle, *pos});
    return handle;
  }
  Trace("sound %d volume %.3f", seId, double(volume));
  int32_t handle = sound->PlaySe(seId);
  if (handle == -1) return handle;
  sound->SetSeVolume(handle, volume);
  sounds_.push_back({handle, VtgVector{0.0f, 0.0f, 0.0f, -1.0f}});
  return handle;
}

void CMEffectMngImp::SetEffectSoundPosition(int32_t handle, const VtgVector* pos) {
  CMSoundMng* sound = GetSoundMng();
  if (!sound) return;
  // Without a point the sound is put at the player, and without a player it stays where it is.
  if (!pos) {
    CTPlayer* player = GetPlayer();
    if (!player) return;
    pos = player->GetPosition();
  }
  sound->SetSe3DPosition(handle, 0, pos->x, pos->y, pos->z);
}

void CMEffectMngImp::StopEffectSound(int32_t handle) {
  CMSoundMng* sound = GetSoundMng();
  if (!GetFieldProc() || !sound) return;
  for (size_t i = 0; i < sounds_.size(); ++i) {
    // Only sounds recorded here are stopped; a handle whose record Update has already dropped is
    // ignored.
    if (sounds_[i].handle != handle) continue;
    sounds_.erase(sounds_.begin() + ptrdiff_t(i));
    sound->StopSe(handle);
    return;
  }
}

void CMEffectMngImp::SetScreenFilter(int32_t mode, float target, float rate) {
  COFieldProc* field = GetFieldProc();
  if (!field) return;
  // Any other mode keeps the present filter mode and changes only the target and rate.
  if (mode == 0 || mode == 1) SetFilterMode(uint8_t(mode));
  Trace("filter %d %.3f %.3f", mode, double(target), double(rate));
  field->SetScreenFilterTarget(target, rate);
}

void CMEffectMngImp::SetAmbientTint(const VtgVector& tint) {
  COFieldProc* field = GetFieldProc();
  if (!field) return;
  Trace("tint %.6f %.6f %.6f %.6f", double(tint.x), double(tint.y), double(tint.z), double(tint.w));
  field->SetAmbientTarget(tint);
}

void CMEffectMngImp::SetFilterLevel(float level) {
  COFieldProc* field = GetFieldProc();
  if (!field) return;
  Trace("filterlevel %.3f", double(level));
  field->SetScreenFilterLevel(level);
}

void CMEffectMngImp::SetFieldShake(float amplitude, float phase, float speed) {
  COFieldProc* field = GetFieldProc();
  if (!field) return;
  Trace("shake %.3f %.3f %.3f", double(amplitude), double(phase), double(speed));
  field->SetScreenShake(amplitude, phase, speed);
}

// The name is looked up in the effect package. A missing field, package, name or entry gives null.
void* CMEffectMngImp::AddCollisionModel(const VtgMatrix* owner, const char* name) {
  COFieldProc* field = GetFieldProc();
  const void* data = field && package_ && name ? CMPackage::FindData(package_, name) : nullptr;
  return data ? field->AddCollisionModel(owner, data) : nullptr;
}

void CMEffectMngImp::ClearFieldWord() {
  if (COFieldProc* field = GetFieldProc()) field->ClearRequestWord();
}

void CMEffectMngImp::SetFieldFocus(const VtgVector* v) {
  VtgVector* focus = GetFieldFocus();
  if (focus && v) *focus = *v;
}

VtgVector* CMEffectMngImp::GetFieldFocus() {
  COFieldProc* field = GetFieldProc();
  return field ? field->GetEffectFocus() : nullptr;
}

bool CMEffectMngImp::GroundHitTest(const VtgVector* pos, const VtgVector* step) {
  COFieldProc* field = GetFieldProc();
  if (!field || !pos || !step) return false;
  // The details of the hit go into hitResult_, which the next test may overwrite, so read them
  // before testing again.
  return field->GroundHit(*pos, *step, &hitResult_);
}

void CMEffectMngImp::NotifyPlayer(const VtgVector* pos, float radius, int32_t power) {
  CTPlayer* player = GetPlayer();
  if (!player) {
    // Nobody to hit; the request is still traced where it names its point.
    if (pos) Trace("notify %.3f %.3f %.3f %.3f %d", double(pos->x), double(pos->y), double(pos->z), double(radius), power);
    return;
  }
  // Without a point the effect is taken to strike at the player's own position. The pause follows
  // only when there is a player.
  const VtgVector* at = pos ? pos : player->GetPosition();
  Trace("notify %.3f %.3f %.3f %.3f %d", double(at->x), double(at->y), double(at->z), double(radius), power);
  player->ReactToEffect(at, radius, power);
  Pause();
}

void CMEffectMngImp::SetDistortion(uint8_t on) {
  distortionOn_ = on;
  // Restarts the strength curve from frame 0, also when the distortion is already running.
  distortionFrame_ = 0;
}

// Makes the scripted effect of kind 55, then replaces its emitter's shape, rate and lifetime.
// Without an extent the emitter keeps the box it had. If the effect has no emitter, it is left as
// it was made.
void CMEffectMngImp::CreateFogBox(const VtgVector* pos, const VtgVector* extent, uint16_t life, float rate) {
  CTEffect* fog = CreateEffect(55, pos, nullptr);
  CTEffectEmitter* e = fog ? fog->GetEmitter() : nullptr;
  if (!e) return;
  SetEmitterShape(e, 0x300);
  if (extent) SetEmitterBoxExtent(e, extent->x, extent->y, extent->z);
  SetEmitterRate(e, rate);
  SetEmitterLifetime(e, life);
}

namespace {
// A bare effect around an emitter made by hand.
class CTEffectBare final : public CTEffect {
 public:
  explicit CTEffectBare(CTEffectEmitter* e) { m_pEmitter = e; }
};
}  // namespace

void CMEffectMngImp::CreateEmitterAt(const VtgVector* a, const VtgVector* extent, const VtgVector* b, uint16_t count,
                                     float size, float f) {
  if (!a || !extent || !b) return;
  // The wrapper lets a hand-made emitter live in the effect list like any other. It is listed as
  // kind 0, so StopKind for kind 0 reaches it too.
  if (CTEffectEmitter* e = BuildDustEmitter(*a, *extent, *b, count, size, f)) Adopt(new CTEffectBare(e), 0);
}

// Null both when no event effect is set and when the one set is of another class.
DUV_Irizeraduz* CMEffectMngImp::GetSceneryEffect() { return dynamic_cast<DUV_Irizeraduz*>(eventEffect_); }

// Answers true when it cannot tell, so an effect is not dropped for want of a field, a point or a
// projection. Otherwise -360..360 across and -272..272 down count as on screen, which leaves a
// margin around the picture.
bool CMEffectMngImp::IsOnScreen(const VtgVector* pos) {
  COFieldProc* field = GetFieldProc();
  if (!field || !pos) return true;
  int32_t sx = 0, sy = 0;
  float w = 0.0f;
  if (!field->WorldToScreen(pos->x, pos->y, pos->z, &sx, &sy, &w)) return true;
  return std::abs(sx) < 361 && std::abs(sy) < 273;
}

void CMEffectMngImp::AddEffectLight(const VtgVector* dir) {
  COFieldProc* field = GetFieldProc();
  if (!field || !dir) return;
  // Each call takes the next light number: the first sets direction 0 and ambient entry 1, the
  // second direction 1 and ambient entry 2. Reset starts the count again.
  field->SetLightDirColour(lightCount_, dir->x, dir->y, dir->z, 28.8f, 12.8f, 6.4f);
  field->SetAmbientLight(1, lightCount_ + 1, 0.3f);
  field->SetLightOverride(1);
  ++lightCount_;
}

// Stops the first listed effect of each of the kinds 34 to 48, one from each group of three per
// round, and then one each of kinds 2 and 3. Further effects of the same kind keep running.
void CMEffectMngImp::StopSpellEffects() {
  for (uint16_t level = 0; level < 3; ++level) {
    StopKind(40 + level, 1, 0);
    StopKind(37 + level, 1, 0);
    StopKind(43 + level, 1, 0);
    StopKind(34 + level, 1, 0);
    StopKind(46 + level, 1, 0);
  }
  StopKind(2, 1, 0);
  StopKind(3, 1, 0);
}

void CMEffectMngImp::PlayMapSound() {
  // Only map 41 has such a sound, at a fixed place.
  if (mapNo_ != 41) return;
  VtgVector at{1879.61f, -77.0321f, 886.19f, 1.0f};
  PlayEffectSoundAt(291, &at, 1.0f);
}

const VtgVector* CMEffectMngImp::GetPlayerPosition() {
  CTPlayer* player = GetPlayer();
  // Without a player this points at a constant zero vector, so the caller can read it without a
  // test.
  return player ? player->GetPosition() : &kZero;
}

bool CMEffectMngImp::TestEventFlag(int32_t flag) { return IsEventFlagSet(flag); }

void CMEffectMngImp::FadeInFromWhite() {
  CMProcMng* procs = GetProcMng();
  if (CMFader* fader = procs ? procs->GetFader() : nullptr) fader->FadeInFromWhite();
}

void CMEffectMngImp::FadeOutToWhite() {
  CMProcMng* procs = GetProcMng();
  if (CMFader* fader = procs ? procs->GetFader() : nullptr) fader->FadeOutToWhite();
}

void CMEffectMngImp::SetRecord(int32_t a, int32_t b, int32_t flag) {
  recordA_ = a, recordB_ = b;
  recordFlag_ = uint8_t(flag);
}

// Returns the particle with its life value at this moment. SwitchOffGlow hands both back to
// ParticleRef to find out whether the particle is still the same one. The handle is empty if
// nothing was spawned.
CMGlowHandle CMEffectMngImp::SpawnGlowParticle(const VtgVector* pos, const VtgVector* follow, float scale) {
  CTParticle* p = CMParticleMngImp::Instance() ? SpawnFollowingParticle(50, 43, pos, follow) : nullptr;
  if (!p) return {};
  p->m_vScale.w = scale;
  p->m_pOwner = nullptr;
  return {p, p->m_nLife};
}

void CMEffectMngImp::SwitchOffGlow(const CMGlowHandle& h) {
  auto* p = static_cast<CTParticleBase*>(h.particle);
  if (!p || !CMParticleMngImp::Instance()) return;
  ParticleRef ref;
  ref.particle = p;
  ref.life = h.serial;
  ref.manager = CurrentParticleManager();
  // The flags are cleared only through the checked reference, as the handle's own pointer may be
  // out of date.
  if (CTParticleBase* live = ref.Get()) live->m_nFlags = 0;
}

// Empty slots left by Remove during an update are not counted.
size_t CMEffectMngImp::CountEffects() const {
  return size_t(std::count_if(effects_.begin(), effects_.end(), [](CTEffect* e) { return e != nullptr; }));
}

// Here n counts live effects, not slots, in the same way as CountEffects: it goes down only at a
// filled slot. Null if there are too few.
CTEffect* CMEffectMngImp::EffectAt(size_t n) const {
  for (CTEffect* e : effects_)
    if (e && n-- == 0) return e;
  return nullptr;
}

CMEffectMng* CreateEffectMngImp(CMPackage* package, CMPictureList* pictures) {
  // A manager that is already registered is returned as it is, and the package and pictures passed
  // in are ignored.
  if (CMEffectMng* existing = CMEffectMng::Get()) return existing;
  auto* mng = new CMEffectMngImp(package, pictures);
  SetEffectMng(mng);
  return mng;
}

void DestroyEffectMngImp() {
  CMEffectMng* mng = CMEffectMng::Get();
  // Unregistered before it is deleted, so code run by the destructors no longer gets it from
  // CMEffectMng::Get. Deleting null is harmless if none was registered.
  SetEffectMng(nullptr);
  delete mng;
}
