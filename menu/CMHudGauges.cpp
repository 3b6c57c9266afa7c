// The gauge cluster: the spirit triangle, the school pentagon with its
// corner icons, the element icon, the eased HP bar with its numbers and the
// condition icons, sliding out of the screen and back as one.
#include <algorithm>
#include <cmath>

#include "core/CMMessageArg.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuPage.h"
#include "menu/MenuSprites.h"
#include "rules/CTCharStatus.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowText.h"

namespace {

// Builds the HUD's gauge cluster and animates it from the player's status. The enums give each
// piece a fixed slot in the sprite and text arrays; Build fills the slots at their home positions
// and runs Update once, and Update then rewrites wedges, icons, bar and numbers in place. The
// shown HP, maximum and spirit values trail the real ones, and the bar is laid out again only when
// they move. The slide shifts the sprites' own y, so the plate's y doubles as the position of the
// cluster.
enum : int32_t {
  kPlate = 0,
  kElementIcon = 1,
  kUnderlay = 2,
  kSpirit = 3,  // 3 wedges
  kUnderWedge = 6,
  kPentagon = 7,        // 5 wedges, one per sector
  kCornerIcons = 12,    // 5
  kElementMarks = 17,   // 5
  kComboMarks = 22,     // 5
  kFrameLeft = 27, kFrameMid = 28, kFrameRight = 29,
  kNumberPlate = 30,
  kTrackLeft = 31, kTrackMid = 32, kTrackRight = 33,
  kFillLeft = 34, kFillMid = 35, kFillRight = 36,
  kConditions = 37,  // 4
  kUnused = 41,      // 3
};
enum : int32_t { kHpText = 0, kSeparator = 1, kMaxHpText = 2, kSpareTexts = 3, kTextCount = 5 };

// The slide moves 16 pixels a call and stops on exact equality, so the distance between these must
// stay a multiple of 16: 96 pixels take six steps.
constexpr float kHomeY = 188.0f, kHiddenY = 284.0f;
constexpr uint32_t kTextured = kSpritePixelExact | kSpriteUvRect;

// Bar pixels per hit point for levels 1 to 20. At level 1, 100 HP draws about 70 pixels; at level
// 20, 200 HP draws 40.
constexpr float kHpScale[20] = {0.7f,      0.51982f,  0.427891f, 0.372131f, 0.334703f, 0.307843f, 0.287629f,
                                0.271865f, 0.259466f, 0.249266f, 0.240728f, 0.233476f, 0.22724f,  0.22182f,
                                0.217066f, 0.212863f, 0.209119f, 0.205764f, 0.20274f,  0.2f};

// Indexed by element, while the corner icon, element mark and combo mark tables run by pentagon
// corner; kCornerOf converts. The right and bottom edges are inclusive, so {0, 19, 23, 42} covers
// the 24 by 24 pixels Build gives the sprite.
constexpr CMSpriteUv kElementUv[5] = {
    {0, 19, 23, 42}, {96, 19, 119, 42}, {24, 19, 47, 42}, {72, 19, 95, 42}, {48, 19, 71, 42}};
constexpr CMSpriteUv kPlateUv = {0, 0, 95, 79};
constexpr CMSpriteUv kCornerIconUv[5] = {
    {1, 1, 14, 14}, {46, 1, 59, 14}, {61, 1, 74, 14}, {31, 1, 44, 14}, {16, 1, 29, 14}};
constexpr float kCornerIconPos[5][2] = {{31, 203}, {50, 217}, {42, 239}, {20, 239}, {12, 217}};
constexpr CMSpriteUv kElementMarkUv[5] = {
    {0, 68, 23, 90}, {72, 68, 95, 90}, {96, 68, 119, 90}, {48, 68, 71, 90}, {24, 68, 47, 90}};
constexpr float kElementMarkPos[5][2] = {{26, 199}, {45, 213}, {37, 235}, {15, 235}, {7, 213}};
constexpr CMSpriteUv kComboMarkUv[5] = {
    {0, 45, 23, 68}, {72, 45, 95, 68}, {96, 45, 119, 68}, {48, 45, 71, 68}, {24, 45, 47, 68}};
constexpr float kComboMarkPos[5][2] = {{26, 198}, {45, 212}, {37, 234}, {15, 234}, {7, 212}};
constexpr CMSpriteUv kFrameEndUv = {0, 82, 5, 103}, kFrameRightUv = {31, 81, 45, 104};
constexpr CMSpriteUv kNumberPlateUv = {8, 82, 18, 103};
constexpr CMSpriteUv kTrackEndUv = {0, 22, 0, 31}, kFillEndUv = {0, 0, 0, 9}, kUnusedUv = {0, 11, 0, 20};
constexpr CMSpriteUv kConditionUv[4] = {{55, 1, 73, 25}, {35, 1, 53, 25}, {75, 1, 93, 25}, {95, 1, 113, 25}};
// The corner of the pentagon that stands for element k.
constexpr int32_t kCornerOf[5] = {0, 2, 4, 1, 3};
// Picture sizes of the pictures drawn whole.
constexpr uint16_t kUnderlaySize = 40;

// Returns null when the sprite cannot be made, so slots may be empty and their users test them.
// The flags are added to those the sprite already has.
CMSprite2D* Piece(const char* picture, const CMSpriteUv* uv, float w, float h, float x, float y, float depth,
                  uint32_t flags = kTextured) {
  CMSprite2D* s = CreateScreenSprite(FindScreenSpriteTexture(picture), depth);
  if (!s) return nullptr;
  s->flags |= flags;
  if (uv) s->uv = *uv;
  s->width = static_cast<uint16_t>(w), s->height = static_cast<uint16_t>(h);
  s->x = x, s->y = y;
  return s;
}

using menusprites::SetVisible;

// Size is zero because a triangle sprite's size words hold its third point, which SetWedge writes
// later.
CMSprite2D* Wedge(float x, float y, float depth) {
  return Piece("gage04", nullptr, 0, 0, x, y, depth, kSpriteUvRect | kSpriteTriangle | kSpritePixelExact);
}

// The three points go into the sprite's UV words and its size words, in
// that order.
void SetWedge(CMSprite2D* s, int32_t kind, int32_t sector, int32_t percent) {
  if (!s) return;
  uint16_t p[6];
  // On a wedge, scale carries the filled fraction from 0 to 1 rather than a size factor.
  s->scale = ComputeGaugeWedge(p, kind, sector, percent);
  s->uv = {p[0], p[1], p[2], p[3]};
  s->uvRect = nullptr;
  s->width = p[4], s->height = p[5];
}

// Triangle wave with a period of 32: 0 up to 15, then 15 again at 16 and down to 0 at 31.
uint32_t Fold16(uint32_t v) {
  v %= 32;
  return v > 15 ? 31 - v : v;
}

// With right set, the text is aligned in a box 32 wide, so the last digit keeps its place as the
// number of digits changes.
CMWindowText* Number(int32_t group, int32_t index, int32_t value, float x, float y, bool right) {
  CMMessageArg arg;
  arg.Init();
  arg.SetNumber(value, 0);
  CMWindowText* t = CreateFormattedMessageText(group, index, &arg, 1, static_cast<int32_t>(x), static_cast<int32_t>(y));
  if (!t) return nullptr;
  t->SetFont(2);
  if (right) t->SetWidth(32), t->SetAlign(CMTextRep::kRight);
  if (CMWindow* root = hud::GetState().root) root->AddChild(t);
  return t;
}

void SetNumber(CMWindowText* t, int32_t value) {
  CMMessageArg arg;
  arg.Init();
  arg.SetNumber(value, 0);
  SetFormattedMessageText(t, 25, 55, &arg, 1);
}

// Moves an eighth of the gap per call. Below 8 the division would give 0 and the value would never
// arrive, so it steps by 1 instead. From 100 towards 0 the first step is -100 / 8 = -12, giving
// 88.
int32_t Ease(int32_t shown, int32_t target) {
  const int32_t gap = target - shown;
  if (gap == 0) return shown;
  if (gap < 8 && gap > -8) return shown + (gap > 0 ? 1 : -1);
  return shown + gap / 8;
}

}  // namespace

// The clamp keeps the index inside the table: level 0 reads the level 1 entry, and levels above 20
// read the last.
float HudHpScale(int32_t level) { return kHpScale[std::clamp(level, 1, 20) - 1]; }

// Writes the wedge's centre and two neighbouring outer corners as x, y pairs in picture
// coordinates, and returns how much of it to fill. Kinds 0 and 1 are thirds of a triangle, 2 and 3
// fifths of a pentagon, each kind with its own centre in the picture. Kind 0, sector 1 gives (70,
// 201), (139, 241) and (0, 241) after truncation.
float ComputeGaugeWedge(uint16_t* points, int32_t kind, int32_t sector, int32_t percent) {
  static constexpr float kTriangle[3][2] = {{0, -80}, {69.28f, 40}, {-69.28f, 40}};
  static constexpr float kPentagon[5][2] = {
      {0, -44}, {41.8484f, -13.596f}, {25.8632f, 35.596f}, {-25.8632f, 35.596f}, {-41.8484f, -13.596f}};
  static constexpr float kCentre[4][2] = {{70, 201}, {69, 80}, {169, 64}, {169, 191}};
  kind = std::clamp(kind, 0, 3);
  const bool triangle = kind < 2;
  const int32_t n = triangle ? 3 : 5;
  const float(*corners)[2] = triangle ? kTriangle : kPentagon;
  // The second modulo brings negative sectors into range: -1 of 5 becomes 4.
  const int32_t k = ((sector % n) + n) % n, k1 = (k + 1) % n;
  const float cx = kCentre[kind][0], cy = kCentre[kind][1];
  const float ax = cx + corners[k][0], ay = cy + corners[k][1];
  const float bx = cx + corners[k1][0], by = cy + corners[k1][1];
  const float pts[6] = {cx, cy, ax, ay, bx, by};
  for (int32_t i = 0; i < 6; ++i) points[i] = static_cast<uint16_t>(pts[i]);
  // The points are already written, so a full wedge skips only the fill calculation, including the
  // trims for kind 1.
  if (percent >= 100) return 1.0f;
  const float dx = bx - ax, dy = by - ay;
  const float L = std::sqrt(dx * dx + dy * dy), half = L / 2.0f;
  constexpr float kDeg = 3.14159265f / 180.0f;
  const float p = static_cast<float>(percent);
  // Percent is spread evenly over the wedge's angle, and the tangent turns that angle into a
  // distance along the outer edge. base is half the wedge's angle and step is the degrees per
  // percent. For the triangle the half edge is 69.28: 0 percent gives 0, 25 gives (69.28 - 40 tan
  // 30) / 138.56, about 0.33, and 50 gives 0.5.
  const float base = triangle ? 60.0f : 36.0f, step = triangle ? 1.2f : 0.72f;
  float fill;
  if (p < 50.0f)
    fill = (half - 40.0f * std::tan((base - step * p) * kDeg)) / L;
  else
    fill = (half + 40.0f * std::tan((step * p - base) * kDeg)) / L;
  if (kind == 1) fill *= k == 0 ? 0.9f : k == 2 ? 0.98f : 1.0f;
  // Pentagon wedges are scaled down again by the percentage, so 50 percent fills 0.25 of the edge,
  // not 0.5.
  if (!triangle) fill *= p / 100.0f;
  // Below the edge's own start the wedge is empty, not inverted.
  return std::clamp(fill, 0.0f, 1.0f);
}

void CMHudGauges::Build() {
  CTCharStatus* st = hud::GetState().playerStatus;
  if (!sprites) Alloc(kSprites, kTextCount);
  x = -1, y = static_cast<int32_t>(kHomeY);
  // Starting at the real values makes the bar appear at its proper length instead of easing up
  // from nothing.
  shownMaxHp = st ? st->maxHp : 0;
  shownHp = st ? st->GetHp() : 0;
  shownSpirit = 0;
  // No bar length computed from a maximum of 0 or more equals -1, so the first Update with a
  // player status does the full layout. That layout supplies the real x of the right-hand pieces
  // and the numbers, which are created below with provisional positions.
  barB = -1;
  CMSprite2D** s = sprites;
  s[kPlate] = Piece("gage02", &kPlateUv, 96, 80, -1, 188, 96);
  s[kElementIcon] = Piece("gage01", &kElementUv[0], 24, 24, 27, 218, 95);
  static constexpr CMSpriteUv kUnderlayUv = {0, 0, kUnderlaySize - 1, kUnderlaySize - 1};
  s[kUnderlay] = Piece("gage07", nullptr, kUnderlaySize, kUnderlaySize, 40, 231, 110, kSpritePixelExact);
  if (s[kUnderlay]) s[kUnderlay]->uv = kUnderlayUv;
  for (int32_t k = 0; k < 3; ++k) s[kSpirit + k] = Wedge(39, 230, 99);
  s[kUnderWedge] = Wedge(41, 230, 99);
  for (int32_t k = 0; k < 5; ++k) s[kPentagon + k] = Wedge(41, 230, 98);
  for (int32_t c = 0; c < 5; ++c) {
    s[kCornerIcons + c] =
        Piece("gage01", &kCornerIconUv[c], 14, 14, kCornerIconPos[c][0], kCornerIconPos[c][1], 90);
    s[kElementMarks + c] =
        Piece("gage01", &kElementMarkUv[c], 24, 23, kElementMarkPos[c][0], kElementMarkPos[c][1], 91);
    s[kComboMarks + c] = Piece("gage01", &kComboMarkUv[c], 24, 24, kComboMarkPos[c][0], kComboMarkPos[c][1], 89);
  }
  s[kFrameLeft] = Piece("gage02", &kFrameEndUv, 6, 22, 86, 241, 89);
  s[kFrameMid] = Piece("gage02", &kFrameEndUv, 55, 22, 92, 241, 89);
  s[kFrameRight] = Piece("gage02", &kFrameRightUv, 15, 24, 147, 240, 89);
  s[kNumberPlate] = Piece("gage02", &kNumberPlateUv, 11, 22, 86, 241, 88);
  s[kTrackLeft] = Piece("gage03", &kTrackEndUv, 1, 10, 86, 247, 85);
  s[kTrackMid] = Piece("gage03", &kTrackEndUv, 1, 10, 87, 247, 85);
  s[kTrackRight] = Piece("gage03", &kTrackEndUv, 1, 10, 88, 247, 85);
  s[kFillLeft] = Piece("gage03", &kFillEndUv, 1, 10, 86, 247, 80);
  s[kFillMid] = Piece("gage03", &kFillEndUv, 1, 10, 87, 247, 80);
  s[kFillRight] = Piece("gage03", &kTrackEndUv, 1, 10, 88, 247, 80);
  for (int32_t c = 0; c < 4; ++c) {
    s[kConditions + c] =
        Piece("state", &kConditionUv[c], 19, 25, 379.0f + 19.0f * static_cast<float>(c), 238, 90, kSpriteUvRect);
    // Zero alpha makes a condition's first appearance start its pop from the largest size.
    if (s[kConditions + c]) s[kConditions + c]->a = 0.0f;
  }
  for (int32_t k = 0; k < 3; ++k) {
    s[kUnused + k] = Piece("gage03", &kUnusedUv, 1, 10, 86.0f + static_cast<float>(k), 247, 85);
    SetVisible(s[kUnused + k], false);
  }
  SetVisible(s[kElementIcon], false);
  SetVisible(s[kUnderWedge], false);
  for (int32_t k = 0; k < 5; ++k) SetVisible(s[kPentagon + k], false), SetVisible(s[kComboMarks + k], false);
  for (int32_t c = 0; c < 4; ++c) SetVisible(s[kConditions + c], false);

  texts[kHpText] = Number(25, 55, shownHp, 0, 247, true);
  texts[kSeparator] = CreateMessageText(25, 56, 0, 247);
  if (texts[kSeparator]) {
    texts[kSeparator]->SetFont(2);
    if (CMWindow* root = hud::GetState().root) root->AddChild(texts[kSeparator]);
  }
  texts[kMaxHpText] = Number(25, 55, shownMaxHp, 0, 247, true);
  texts[kSpareTexts] = CreateMessageText(25, 53, 0, 247);
  texts[kSpareTexts + 1] = CreateMessageText(25, 48, 0, 247);
  for (int32_t i = kSpareTexts; i < kTextCount; ++i)
    if (texts[i]) {
      texts[i]->SetVisible(false);
      if (CMWindow* root = hud::GetState().root) root->AddChild(texts[i]);
    }
  state = 0, mode = 0, requestedMode = 0;
  Update();
}

void CMHudGauges::Update() {
  CTCharStatus* st = hud::GetState().playerStatus;
  // Without a player status nothing moves, not even the slide. Easing comes after the spirit
  // triangle, which therefore shows the previous call's value, but before the HP bar, which uses
  // the new one.
  if (!st || !sprites) return;
  CMSprite2D** s = sprites;
  const uint32_t F = hud::GetState().frameCount;
  const float pulse = hud::Pulse(F);
  const int32_t element = st->GetElement();

  // 1. The spirit triangle: one wedge per charge level the element allows.
  const int32_t level = st->IsGaugeEnabled() && element >= 0 && element < 5 ? st->elementLevel[element] : 0;
  for (int32_t k = 0; k < 3; ++k) {
    CMSprite2D* w = s[kSpirit + k];
    if (!w) continue;
    // Wedges beyond the allowed level are drawn full in the kind 0 picture. The rest each take 100
    // points of shownSpirit: at level 2 with 130 points, wedge 0 is full and pulses, wedge 1 is at
    // 30 percent and wedge 2 is the kind 0 one.
    if (k >= level) {
      SetWedge(w, 0, k, 100);
      w->flags |= kSpritePixelExact;
      w->a = 1.0f;
    } else {
      const int32_t percent = k < 2 ? std::clamp(shownSpirit - 100 * k, 0, 100)
                                    : (shownSpirit >= 200 ? std::min(shownSpirit - 200, 100) : 0);
      SetWedge(w, 1, k, percent);
      w->flags &= ~kSpritePixelExact;
      w->a = percent >= 100 ? 0.4f + 0.6f * pulse : 1.0f;
    }
  }

  // 2. The school pentagon along the technique in progress.
  SetVisible(s[kUnderWedge], false);
  for (int32_t k = 0; k < 5; ++k)
    SetVisible(s[kPentagon + k], false), SetVisible(s[kComboMarks + k], false), SetVisible(s[kElementMarks + k], false);
  const int32_t step = st->GetActiveStep();
  // 255 means no technique is in progress; the range test also keeps the index inside the ten
  // steps read here.
  if (step != 255 && step >= 0 && step < 10) {
    const CTCharStatus::Combo& c = st->combo[step];
    // A school past the pentagon's corners lights nothing.
    if (c.school <= 4) {
      const int32_t q = kCornerOf[c.school];
      const int32_t lit = std::min<int32_t>(c.changes, 5);
      for (int32_t i = 0; i < lit; ++i) {
        // Lit sectors run backwards from the school's corner: school 1 is corner 2, so three
        // changes light sectors 1, 0 and 4.
        const int32_t sector = ((q - 1 - i) % 5 + 5) % 5;
        const int32_t low = st->comboFrames & 0xFF;
        // The first wedge grows by 10 percent a frame over the low byte's first ten values; the
        // others are drawn full.
        const int32_t percent = i == 0 && low < 10 ? 10 * low : 100;
        // Changes past five go round again in the kind 3 picture: with 7 changes, i = 0 and 1 use
        // kind 3 and the other three kind 2.
        const int32_t kind = c.changes - i >= 6 ? 3 : 2;
        CMSprite2D* w = s[kPentagon + sector];
        SetWedge(w, kind, sector, percent);
        SetVisible(w, true);
        if (i == 0 && kind == 3 && percent < 100) {
          // While a kind 3 wedge is still growing, a full kind 2 wedge keeps the rest of its
          // sector filled.
          SetWedge(s[kUnderWedge], 2, sector, 100);
          SetVisible(s[kUnderWedge], true);
        }
      }
      if (CMSprite2D* m = s[kComboMarks + q]) {
        const float f = static_cast<float>(Fold16(st->comboFrames));
        // A non-zero run gives a steady alpha, 0.5 for a run of 4. Otherwise it follows runNow and
        // flickers: at 2 it swings between 0.51 and about 0.37.
        m->a = c.run != 0 ? 0.1f * static_cast<float>(c.run + 1)
                          : 0.3f + 0.07f * static_cast<float>(c.runNow + 1) - 0.15f * f / 16.0f;
        SetVisible(m, true);
      }
    }
  }

  // 3, 4. The current element's mark and icon.
  if (element >= 0 && element <= 4) {
    // The mark goes to the element one place earlier in the cycle, unlike the icon below, which
    // uses element itself: element 0 gives 4, which is corner 3.
    if (CMSprite2D* m = s[kElementMarks + kCornerOf[(element + 4) % 5]]) {
      m->a = 0.8f - 0.4f * static_cast<float>(Fold16(F)) / 16.0f;
      SetVisible(m, true);
    }
    if (CMSprite2D* icon = s[kElementIcon]) icon->uv = kElementUv[element], icon->a = 1.0f + pulse, SetVisible(icon, true);
  } else {
    SetVisible(s[kElementIcon], false);
  }

  // 5. Easing.
  const int32_t oldMax = shownMaxHp, oldHp = shownHp;
  shownMaxHp = Ease(shownMaxHp, st->maxHp);
  shownHp = Ease(shownHp, st->GetHp());
  const int32_t spirit = st->gauge;
  // Gains show at once, while losses drain by a sixth of the gap and at least 1: a gap of 60 drops
  // 10.
  if (spirit > shownSpirit) {
    shownSpirit = spirit;
  } else if (spirit < shownSpirit) {
    const int32_t gap = shownSpirit - spirit;
    shownSpirit -= gap < 7 ? 1 : gap / 6;
  }

  // 6. The HP bar.
  const float scale = HudHpScale(st->level);
  const int32_t B = static_cast<int32_t>(std::floor(static_cast<float>(shownMaxHp) * scale));
  // At least one pixel keeps the fill's width and UV valid at 0 HP; visibility is decided
  // separately from shownHp.
  const int32_t H = std::max(1, static_cast<int32_t>(std::floor(static_cast<float>(shownHp) * scale)));
  const float fb = static_cast<float>(B);
  const bool relayout = B != barB;
  if (relayout) {
    barB = B;
    // The extra 55 pixels make room for the numbers beside the bar. With B = 70 the middle is 125
    // wide and the right end sits at 217.
    if (CMSprite2D* m = s[kFrameMid]) m->width = static_cast<uint16_t>(B + 55);
    if (CMSprite2D* r = s[kFrameRight]) r->x = 92.0f + fb + 55.0f;
    if (CMSprite2D* n = s[kNumberPlate]) n->x = 92.0f + fb + 55.0f - 11.0f - 50.0f;
    if (CMSprite2D* t = s[kTrackMid]) t->uv = {1, 22, static_cast<uint16_t>(1 + B), 31}, t->width = static_cast<uint16_t>(B + 1);
    if (CMSprite2D* t = s[kTrackRight]) t->x = 87.0f + fb + 1.0f;
  }
  // The numbers print the real HP while the bar eases. They still stay current, because a shown
  // value that differs from the real one moves by at least 1 each call and brings control back
  // here.
  if (relayout || oldMax != shownMaxHp || oldHp != shownHp) {
    const bool any = shownHp > 0;
    SetVisible(s[kFillLeft], any);
    SetVisible(s[kFillRight], any);
    if (CMSprite2D* m = s[kFillMid]) {
      SetVisible(m, any);
      m->uv = {1, 0, static_cast<uint16_t>(1 + H), 9};
      m->width = static_cast<uint16_t>(H + 1);
      if (CMSprite2D* r = s[kFillRight]) r->x = m->x + static_cast<float>(H + 1);
    }
    const float hx = (s[kFillMid] ? s[kFillMid]->x : 87.0f) + fb + 2.0f;
    if (CMWindowText* t = texts[kHpText]) SetNumber(t, st->GetHp()), t->SetX(hx);
    if (CMWindowText* t = texts[kSeparator]) t->SetX(hx + 32.0f);
    if (CMWindowText* t = texts[kMaxHpText]) SetNumber(t, st->maxHp), t->SetX(hx + 40.0f);
  }

  // 7. Condition icons pop in from six times their size, then pulse.
  const bool on[4] = {st->HasAilmentA(), st->HasAilmentB(), st->HasAilmentC(), st->HasStatDown()};
  for (int32_t c = 0; c < 4; ++c) {
    CMSprite2D* icon = s[kConditions + c];
    if (!icon) continue;
    float a = icon->a;
    // Alpha grows by a tenth per call from 0.01 and drives the size: 0.01 gives scale 5.95, and 1
    // gives scale 1. A pop under way runs to the end even if the condition stops, though the icon
    // is hidden meanwhile.
    if (on[c] || icon->scale > 1.0f) {
      a = a < 0.01f ? 0.01f : a < 0.96f ? a * 1.1f : 1.0f;
      icon->scale = 6.0f - 5.0f * a;
      icon->a = a >= 1.0f ? 1.0f + pulse : a;
    } else {
      // Alpha drains while the icon is hidden, so a condition that soon returns resumes its pop
      // from what is left.
      icon->a = std::max(0.0f, a - 0.03f);
    }
    SetVisible(icon, on[c]);
  }

  // 8. The slide.
  CMSprite2D* plate = s[kPlate];
  const float py = plate ? plate->y : kHomeY;
  float dy = 0.0f;
  if (mode == 1) {
    if (py == kHomeY)
      mode = 0;
    else
      dy = -16.0f;
  } else if (mode == 2) {
    if (py == kHiddenY)
      mode = 0;
    else
      dy = 16.0f;
  } else {
    // Refreshed only while no slide is requested, so during a slide it keeps the last frame before
    // it.
    stamp = F;
  }
  if (dy != 0.0f) {
    // Hidden sprites move too, so they are in line with the rest when they are next shown.
    for (int32_t i = 0; i < kSprites; ++i)
      if (s[i]) s[i]->y += dy;
    for (int32_t i = 0; i < kSpareTexts; ++i)
      if (CMWindowText* t = texts[i]) t->SetY(t->GetY() + dy);
  }
  // The numbers rest at y 247, so the first step down, to 263, hides them, and they return on the
  // last step up.
  for (int32_t i = 0; i < kSpareTexts; ++i)
    if (CMWindowText* t = texts[i]) t->SetVisible(t->GetY() < 256.0f);
}
