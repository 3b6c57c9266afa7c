/*
 * Plays key-framed motion on the named nodes of one model effect. Loading copies each node's name
 * and rest matrix into a fixed table, the key setters fill that node's key list, and Play starts
 * it. Update then advances each playing node by one frame, finds the two keys around that frame
 * and has ApplyNodeKey write the mixed pose and colour into the model. The methods that take a
 * node number share GetNodeRange, where a negative number means all driven nodes. A model must be
 * loaded before keys are set for all nodes at once, since the range is empty until then.
 */
#include "effects/CKAnimModel.h"

#include <cstring>

#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectModel.h"
#include "effects/EffectLog.h"
#include "effects/KeyMath.h"
#include "vtg/VtgModel.h"

using namespace keymath;

namespace {

// Brings an angle into -pi..pi by whole turns: 3.5 pi becomes 1.5 pi, then -0.5 pi.
float WrapTurns(float a) {
  while (a > kPi) a -= kTwoPi;
  while (a < -kPi) a += kTwoPi;
  return a;
}

// m x r, m's translation kept.
void TurnInPlace(VtgMatrix* m, const VtgMatrix& r) {
  const VtgVector t = m->col[3];
  VtgMath__MtxMul(m, m, &r);
  m->col[3] = t;
}

}  // namespace

CKAnimModel::CKAnimModel() {
  for (Node& node : nodes) {
    VtgMath__MtxIdentity(&node.baseMatrix);
    VtgMath__MtxIdentity(&node.spinStep);
  }
  Init();
}

CKAnimModel::~CKAnimModel() {
  // The model effect is asked to end, not deleted, because the list that holds it does the
  // deleting.
  if (model) model->endRequest = 1;
  model = nullptr;
}

void CKAnimModel::Init() {
  model = nullptr;
  driven_ = 0;
  Play(0, -1);
}

bool CKAnimModel::LoadModel(const char* name) {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  CTEffectModel* made = mng ? mng->CreateModelEffect(name, 1) : nullptr;
  if (!made) EffectLog("CKAnimModel: no model %s", name ? name : "(null)");
  return LoadModelEffect(made);
}

// Takes over a model effect and resets its placement. With null the object is left without a
// model, and the setters then only keep their own values or do nothing.
bool CKAnimModel::LoadModelEffect(CTEffectModel* made) {
  model = made;
  driven_ = 0;
  if (!model) return false;
  model->colourOverride = 1;
  const VtgModelFile* file = model->GetModel();
  const int32_t count = file ? int32_t(VtgModelFile__GetNodeCount(file)) : 0;
  // The node table is fixed: a bigger model from the disc must not run over it.
  driven_ = count < kNodes ? count : kNodes;
  if (count > kNodes) EffectLog("CKAnimModel: %d meshes, only the first %d are driven", count, kNodes);
  for (int32_t i = 0; i < driven_; ++i) {
    const char* name = VtgModelFile__GetNodeName(file, uint32_t(i));
    if (!name) name = "";
    const size_t length = std::strlen(name);
    if (length >= size_t(kNameBytes)) EffectLog("CKAnimModel: node name %s cut to %d characters", name, kNameBytes - 1);
    // At most 46 characters and the closing zero fit: a 50-character name keeps its first 46.
    const size_t kept = length < size_t(kNameBytes) ? length : size_t(kNameBytes - 1);
    std::memcpy(nodes[i].name, name, kept);
    nodes[i].name[kept] = '\0';
    // Keep an own copy of the rest matrix. ApplyNodeKey overwrites the one in the model file, so
    // each pose has to be built from this copy.
    const VtgMatrix* rest = VtgModelFile__GetRestWorldMatrix(file, uint32_t(i));
    if (rest)
      nodes[i].baseMatrix = *rest;
    else
      VtgMath__MtxIdentity(&nodes[i].baseMatrix);
  }
  SetPosition(0, 0, 0);
  SetScale(1, 1, 1);
  SetColor(1, 1, 1, 1);
  SetRotation(0, 0, 0);
  return true;
}

int32_t CKAnimModel::GetNodeCount() const { return model ? driven_ : 0; }

int32_t CKAnimModel::GetNodeNo(const char* name) const {
  for (int32_t i = 0; i < GetNodeCount(); ++i)
    if (name && std::strcmp(nodes[i].name, name) == 0) return i;
  EffectLog("CKAnimModel::Error! GetNodeNo() Unknown [%s]", name ? name : "");
  return -1;
}

// Gives a half-open range. With 6 driven nodes, -1 gives 0..6 and 2 gives 2..3; 8 still gives slot
// 8, which is in the table but not driven, and 10 or more gives an empty range.
void CKAnimModel::GetNodeRange(int32_t n, int32_t* first, int32_t* end) const {
  if (n < 0) {
    *first = 0;
    *end = GetNodeCount();
  } else if (n < kNodes) {
    *first = n;
    *end = n + 1;
  } else {
    *first = *end = 0;
  }
}

void CKAnimModel::Play(uint8_t on, int32_t n) {
  // Before a model is loaded, -1 still reaches every slot.
  int32_t first, end;
  GetNodeRange(n, &first, &end);
  if (n < 0) end = kNodes;
  for (int32_t i = first; i < end; ++i) nodes[i].playing = on;
}

bool CKAnimModel::IsPlaying(int32_t n) const {
  int32_t first, end;
  GetNodeRange(n, &first, &end);
  for (int32_t i = first; i < end; ++i)
    if (nodes[i].playing) return true;
  return false;
}

// Only the used marks are cleared; the old times and poses stay in the keys until setters
// overwrite them. The playing flag is not touched, so a playing node without keys stops at its
// next Update unless a loop is set again.
void CKAnimModel::ClearKeys(int32_t n) {
  int32_t first, end;
  GetNodeRange(n, &first, &end);
  for (int32_t i = first; i < end; ++i) {
    for (Key& key : nodes[i].keys) key.used = 0;
    nodes[i].loopOn = 0;
    nodes[i].frame = 0;
    nodes[i].spinOn = 0;
  }
}

void CKAnimModel::Rewind(int32_t n) {
  int32_t first, end;
  GetNodeRange(n, &first, &end);
  for (int32_t i = first; i < end; ++i) nodes[i].frame = 0;
}

void CKAnimModel::SetLoop(int32_t n, uint8_t on, int32_t loopKey) {
  int32_t first, end;
  GetNodeRange(n, &first, &end);
  for (int32_t i = first; i < end; ++i) {
    nodes[i].loopOn = on;
    // Only the upper end is limited. A negative loop key is kept and makes Update loop back to
    // frame 0.
    nodes[i].loopKey = loopKey < kKeys ? loopKey : kKeys - 1;
  }
}

bool CKAnimModel::KeyInRange(int32_t k, const char* what) const {
  if (k >= 0 && k < kKeys) return true;
  EffectLog("CKAnimModel: %s of key %d ignored", what, k);
  return false;
}

// Writes the value into key k and all keys after it, so a later key inherits whatever is not set
// for it. Set keys in rising order: setting key 2 after key 3 overwrites that value in key 3. Only
// k is marked used, and Update stops at the first unused key, so leave no gaps.
template <typename F>
void CKAnimModel::ForKeys(int32_t k, int32_t n, F set) {
  int32_t first, end;
  GetNodeRange(n, &first, &end);
  for (int32_t i = first; i < end; ++i) {
    for (int32_t j = k; j < kKeys; ++j) set(nodes[i].keys[j]);
    nodes[i].keys[k].used = 1;
  }
}

void CKAnimModel::SetKeyTime(int32_t k, int32_t n, int32_t f) {
  if (KeyInRange(k, "time")) ForKeys(k, n, [f](Key& key) { key.frame = f; });
}

void CKAnimModel::SetKeyPosition(int32_t k, int32_t n, float x, float y, float z) {
  if (KeyInRange(k, "position")) ForKeys(k, n, [=](Key& key) { key.position = {x, y, z, 0}; });
}

void CKAnimModel::SetKeyRotation(int32_t k, int32_t n, float x, float y, float z) {
  const VtgVector r{Radians(x), Radians(y), Radians(z), 0};
  if (KeyInRange(k, "rotation")) ForKeys(k, n, [&r](Key& key) { key.rotation = r; });
}

void CKAnimModel::SetKeyScale(int32_t k, int32_t n, float x, float y, float z) {
  if (KeyInRange(k, "scale")) ForKeys(k, n, [=](Key& key) { key.scale = {x, y, z, 0}; });
}

void CKAnimModel::SetKeyColor(int32_t k, int32_t n, float r, float g, float b, float a) {
  if (KeyInRange(k, "colour")) ForKeys(k, n, [=](Key& key) { key.colour = {r, g, b, a}; });
}

void CKAnimModel::SetKeyAlpha(int32_t k, int32_t n, float a) {
  if (KeyInRange(k, "alpha")) ForKeys(k, n, [a](Key& key) { key.colour.w = a; });
}

// Turns the given number of turns over a number of frames into one step matrix: 1 turn in 60
// frames is 6 degrees a frame. A zero direction reverses that axis, and zero frames give no
// turning.
void CKAnimModel::SetSpin(int32_t n, uint8_t on, uint8_t dirX, uint8_t dirY, uint8_t dirZ, int32_t frames, float turnsX,
                          float turnsY, float turnsZ) {
  auto angle = [frames](float turns, uint8_t dir) {
    const float a = frames != 0 ? turns * 2.0f * kPi / float(frames) : 0.0f;
    return dir ? a : -a;
  };
  const VtgVector angles{angle(turnsX, dirX), angle(turnsY, dirY), angle(turnsZ, dirZ), 0};
  VtgMatrix step;
  VtgMath__MtxIdentity(&step);
  VtgMath__MtxRotateXYZ(&step, &step, &angles);
  int32_t first, end;
  GetNodeRange(n, &first, &end);
  for (int32_t i = first; i < end; ++i) {
    nodes[i].spinOn = on;
    nodes[i].spinStep = step;
  }
}

void CKAnimModel::SetPosition(float x, float y, float z) {
  position = {x, y, z, 0};
  if (!model) return;
  // The fourth component belongs to the model effect and is carried over unchanged.
  model->position = {x, y, z, model->position.w};
  model->dirty = 1;
}

void CKAnimModel::SetScale(float x, float y, float z) {
  scale = {x, y, z, 0};
  if (!model) return;
  model->scale = {x, y, z, model->scale.w};
  model->dirty = 1;
}

void CKAnimModel::SetRotation(float x, float y, float z) {
  // The object keeps degrees while the model effect gets radians.
  rotation = {x, y, z, 0};
  if (!model) return;
  model->rotation = {Radians(x), Radians(y), Radians(z), model->rotation.w};
  model->dirty = 1;
}

void CKAnimModel::SetColor(float r, float g, float b, float a) {
  if (!model || !model->nodeColour) return;
  for (uint32_t i = 0; i < model->nodeCount; ++i) {
    VtgColor& c = model->nodeColour[i];
    c = {r, g, b, a};
    ClampColour(&c.r, false), ClampColour(&c.g, false), ClampColour(&c.b, false), ClampColour(&c.a, true);
  }
}

// Writes the pose between key k - 1 and key k, with t running from 0 to 1. Key 0 has no
// predecessor, so it is mixed with itself and applied in full.
void CKAnimModel::ApplyNodeKey(int32_t i, int32_t k, float t) {
  if (!model) return;
  Node& node = nodes[i];
  const Key& to = node.keys[k];
  const Key& from = k > 0 ? node.keys[k - 1] : to;
  if (k == 0) t = 1.0f;
  const VtgVector colour = Mix(from.colour, to.colour, t);
  if (model->nodeColour && uint32_t(i) < model->nodeCount) {
    VtgColor& c = model->nodeColour[i];
    c = {colour.x, colour.y, colour.z, colour.w};
    ClampColour(&c.r, false), ClampColour(&c.g, false), ClampColour(&c.b, false), ClampColour(&c.a, true);
  }
  const VtgModelFile* file = model->GetModel();
  // The node is found again by its stored name. If that fails, the colour above has been set but
  // the matrix is left as it was.
  const int32_t index = file ? VtgModelFile__FindNodeIndex(file, node.name) : -1;
  VtgMatrix* rest = index >= 0 ? VtgModelFile__GetRestWorldMatrix(file, uint32_t(index)) : nullptr;
  if (!rest) return;
  const VtgVector s = Mix(from.scale, to.scale, t);
  const VtgVector p = Mix(from.position, to.position, t);
  const VtgVector r = Mix(from.rotation, to.rotation, t);
  // Starting from the base matrix each time keeps one frame's pose from piling up on the last.
  VtgMatrix m = node.baseMatrix;
  VtgMath__Vec4Scale(&m.col[0], &m.col[0], s.x);
  VtgMath__Vec4Scale(&m.col[1], &m.col[1], s.y);
  VtgMath__Vec4Scale(&m.col[2], &m.col[2], s.z);
  const VtgVector angles{WrapTurns(r.x), WrapTurns(r.y), WrapTurns(r.z), 0};
  VtgMatrix turn;
  VtgMath__MtxIdentity(&turn);
  VtgMath__MtxRotateZYX(&turn, &turn, &angles);
  // The order matters: scale the base axes, multiply by the turn, then add the offset. The turn
  // leaves the translation alone, so the key position is not rotated by it.
  TurnInPlace(&m, turn);
  m.col[3].x += p.x, m.col[3].y += p.y, m.col[3].z += p.z;
  *rest = m;
}

int32_t CKAnimModel::Update() {
  for (int32_t i = 0; i < GetNodeCount(); ++i) {
    Node& node = nodes[i];
    // The spin builds up in the base matrix even while the node is not playing, but it reaches the
    // model only when a key pose is applied.
    if (node.spinOn) TurnInPlace(&node.baseMatrix, node.spinStep);
    if (!node.playing) continue;
    ++node.frame;
    int32_t target = -1, last = -1;
    for (int32_t k = 0; k < kKeys && node.keys[k].used; ++k) {
      last = k;
      // Takes the first key at or after the current frame, so key times must rise with the key
      // number.
      if (node.keys[k].frame >= node.frame) {
        target = k;
        break;
      }
    }
    // The frame is past the last used key. A looping node jumps to its loop key's time and writes
    // no pose in this pass; any other node takes the last key's pose and stops.
    if (target < 0) {
      if (node.loopOn) {
        node.frame = node.loopKey >= 0 ? node.keys[node.loopKey].frame : 0;
        continue;
      }
      if (last >= 0) ApplyNodeKey(i, last, 1.0f);
      node.playing = 0;
      continue;
    }
    // Before the first key's time there is nothing to mix from, so the model keeps its present
    // pose.
    if (target == 0) continue;
    const Key& from = node.keys[target - 1];
    // The previous key lies before the current frame and the target at or after it, so the divisor
    // is at least 1. With keys at 10 and 30, frame 15 gives 0.25.
    ApplyNodeKey(i, target, float(node.frame - from.frame) / float(node.keys[target].frame - from.frame));
  }
  if (model) model->Update();
  return 0;
}
