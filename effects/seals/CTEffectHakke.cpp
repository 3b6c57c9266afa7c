/*
 * Writes the whole animation of both door seals as keys when they are constructed; afterwards the
 * shared base class only steps the two models. The large seal builds its main model first, because
 * the frame at which that model starts to fade is handed to the pattern model so that both vanish
 * together. The small seal loads one model file twice, turns the second copy over and gives both
 * the same keys. The base class owns the models and deletes them.
 */
#include "effects/seals/CTEffectHakke.h"

#include <initializer_list>

#include "effects/CKAnimModel.h"
#include "effects/CTEffectModel.h"
#include "effects/EffectClasses.h"

namespace {

// A freshly loaded model at the origin, unscaled, white and unturned.
CKAnimModel* LoadReset(const char* name, float turnX) {
  auto* m = new CKAnimModel;
  m->LoadModel(name);
  m->SetPosition(0, 0, 0);
  m->SetScale(1, 1, 1);
  m->SetColor(1, 1, 1, 1);
  m->SetRotation(turnX, 0, 0);
  return m;
}

// One turn about y per 600 frames.
void SpinY(CKAnimModel* m, int32_t n, uint8_t positive) { m->SetSpin(n, 1, 0, positive, 0, 600, 0, 1, 0); }

}  // namespace

CTEffectSealPair::~CTEffectSealPair() {
  delete first_;
  delete second_;
}

int32_t CTEffectSealPair::Update() {
  ++frame_;
  if (first_) first_->Update();
  if (second_) second_->Update();
  return 0;
}

// The argument is evaluated first, so the seal model exists and its hold frame is known before the
// pattern is built.
CTEffectHakke::CTEffectHakke() { BuildPatternModel(BuildSealModel()); }

int32_t CTEffectHakke::BuildSealModel() {
  CKAnimModel* a = first_ = LoadReset("ban_jin.vtr", 0);
  const int32_t genbu = a->GetNodeNo("door_genbu_m_3"), seiryu = a->GetNodeNo("door_seiryu_m_3");
  const int32_t suzaku = a->GetNodeNo("door_suzaku_m_3"), byakko = a->GetNodeNo("door_byakko_m_3");
  const int32_t ring0 = a->GetNodeNo("door_mahoujin_m_0"), ring1 = a->GetNodeNo("door_mahoujin_m_1");
  const int32_t kirin = a->GetNodeNo("door_kirin_3"), jyumon = a->GetNodeNo("door_jyumon_4");
  // Two doors turn one way and two the other.
  SpinY(a, genbu, 0);
  SpinY(a, byakko, 0);
  SpinY(a, seiryu, 1);
  SpinY(a, suzaku, 1);

  // k is the key number and t its frame; both only grow. A key that gets just a time marks the end
  // of a hold, so the next change starts there: the first ring appears between frames 90 and 94,
  // not from 40 on.
  int32_t k = 0, t = 0;
  a->SetKeyTime(k, -1, t);
  a->SetKeyColor(k, -1, 1, 1, 1, 0);
  a->SetKeyRotation(k, -1, 0, 0, 0);
  a->SetKeyTime(++k, -1, t = 40);
  for (int32_t door : {genbu, seiryu, suzaku, byakko}) a->SetKeyAlpha(k, door, 1);
  a->SetKeyTime(++k, -1, t = 90);
  a->SetKeyTime(++k, -1, t = 94);
  a->SetKeyAlpha(k, ring0, 1);
  a->SetKeyTime(++k, -1, t = 144);
  a->SetKeyTime(++k, -1, t = 148);
  a->SetKeyAlpha(k, ring1, 1);
  a->SetKeyAlpha(k, kirin, 1);
  a->SetKeyTime(++k, -1, t = 188);
  a->SetKeyAlpha(k, jyumon, 1);
  a->SetKeyTime(++k, -1, t = 238);
  a->SetKeyTime(++k, -1, t = 258);

  // The rings' run of turns: each step turns them 45 degrees over 3 frames
  // and holds 2; each group pauses 5 frames. They end back where they began.
  static const int32_t kTurns[10][2] = {{45, 4}, {-45, 5}, {45, 4},  {45, 5}, {-45, 3},
                                        {45, 6}, {-45, 2}, {-45, 4}, {45, 6}, {45, 5}};
  // The angle accumulates and is not wrapped, so each key is 45 degrees from the last. The 44
  // steps add up to 16 * 45 = 720 degrees. They take 220 frames and the ten pauses 50, which moves
  // t from 258 to 528.
  int32_t angle = 0;
  for (const auto& turn : kTurns) {
    for (int32_t s = 0; s < turn[1]; ++s) {
      angle += turn[0];
      a->SetKeyTime(++k, -1, t += 3);
      a->SetKeyRotation(k, ring0, 0, 0, float(angle));
      a->SetKeyRotation(k, ring1, 0, 0, float(angle));
      a->SetKeyTime(++k, -1, t += 2);
    }
    a->SetKeyTime(++k, -1, t += 5);
  }
  a->SetKeyTime(++k, -1, t += 30);
  // This is frame 558 with the present table; the fade then ends at 618. Changing any time above
  // moves the pattern's fade along with it.
  const int32_t hold = t;
  a->SetKeyTime(++k, -1, t += 60);
  a->SetKeyAlpha(k, -1, 0);
  a->Play(1, -1);
  return hold;
}

void CTEffectHakke::BuildPatternModel(int32_t holdFrame) {
  CKAnimModel* b = second_ = LoadReset("ban_jin2.vtr", 0);
  const int32_t moyou = b->GetNodeNo("genb_moyou");
  SpinY(b, moyou, 0);
  b->SetKeyTime(0, -1, 0);
  b->SetKeyColor(0, -1, 0, 0, 0, 0);
  b->SetKeyRotation(0, -1, 0, 0, 0);
  b->SetKeyTime(1, -1, 40);
  b->SetKeyColor(1, moyou, 1, 1, 1, 1);
  // The pattern is fully lit from frame 40 to the seal's hold frame, then fades over the same 60
  // frames as the seal.
  b->SetKeyTime(2, -1, holdFrame);
  b->SetKeyTime(3, -1, holdFrame + 60);
  b->SetKeyColor(3, moyou, 0, 0, 0, 0);
  b->Play(1, -1);
}

// Scale is read from the first model and the offset applied to both, so they stay aligned. At
// scale 0.5 the seal stands 1050 units toward -z. Without a model the scale counts as 1.
void CTEffectHakke::SetPlacement(const VtgVector& p) {
  const CTEffectModel* model = first_ ? first_->GetModel() : nullptr;
  const float s = model ? model->scale.x : 1.0f;
  for (CKAnimModel* m : {first_, second_})
    if (m) m->SetPosition(p.x, p.y, p.z - 2100.0f * s);
}

CTEffectHakkeMini::CTEffectHakkeMini() {
  first_ = LoadReset("ru_ri_jin.vtr", 0);
  second_ = LoadReset("ru_ri_jin.vtr", 180);
  // Both models must be loaded by now, since neither SetPlacement nor StartAppear checks for null.
  SetPlacement(0, 0, 0);
  StartAppear();
}

void CTEffectHakkeMini::SetPlacement(float x, float y, float z) {
  first_->SetPosition(x, y, z);
  second_->SetPosition(x, y - 24, z);
}

void CTEffectHakkeMini::StartAppear() {
  for (CKAnimModel* m : {first_, second_}) {
    m->ClearKeys(-1);
    // Both models share the node order.
    const int32_t fuda = first_->GetNodeNo("door_fuda"), circle = first_->GetNodeNo("door_mahoujin");
    for (CKAnimModel* s : {first_, second_}) {
      s->SetSpin(circle, 1, 0, 0, 0, 1000, 0, 0, 1);
      s->SetSpin(fuda, 1, 0, 0, 1, 1000, 0, 0, 1);
    }
    m->SetKeyTime(0, -1, 0);
    m->SetKeyColor(0, -1, 1, 1, 1, 0);
    m->SetKeyTime(1, -1, 20);
    m->SetKeyColor(1, circle, 1, 1, 1, 1);
    m->SetKeyTime(2, -1, 50);
    m->SetKeyTime(3, -1, 80);
    m->SetKeyColor(3, fuda, 1, 1, 1, 1);
    // Key 4 shares frame 80 with key 3 and puts every node at full alpha, which gives the pulse a
    // clean start. Alpha sinks to 0.7 by frame 120 and is back at 1 by 125; the loop names key 4,
    // so the fade-in is not replayed.
    m->SetKeyTime(4, -1, 80);
    m->SetKeyColor(4, -1, 1, 1, 1, 1);
    m->SetKeyTime(5, -1, 120);
    m->SetKeyColor(5, -1, 1, 1, 1, 0.7f);
    m->SetKeyTime(6, -1, 125);
    m->SetKeyColor(6, -1, 1, 1, 1, 1);
    m->SetLoop(-1, 1, 4);
    m->Play(1, -1);
  }
}

CTEffect* NewEffectHakke(int32_t, const VtgVector* pos, const void*) {
  auto* e = new CTEffectHakke;
  // Without a position the large seal stays at the origin, without the offset toward -z.
  if (pos) e->SetPlacement(*pos);
  return e;
}

CTEffect* NewEffectHakkeMini(int32_t, const VtgVector* pos, const void*) {
  auto* e = new CTEffectHakkeMini;
  if (pos) e->SetPlacement(pos->x, pos->y, pos->z);
  return e;
}
