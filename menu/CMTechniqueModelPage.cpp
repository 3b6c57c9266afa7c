// The model preview page.
#include "menu/CMTechniqueModelPage.h"

#include "actors/CTActorLinks.h"
#include "actors/CTMenuChar.h"
#include "actors/CTPlayer.h"
#include "field/COFieldProcImp.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuState.h"
#include "menu/CMTechniqueMenu.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"
#include "ui/CMWindowText.h"
#include "vtg/VtgContext.h"

using namespace techmenu;

namespace {

constexpr int32_t kPreviewType = 1;

// The page owns this model: its constructor makes it, Update steps it and its destructor deletes
// it. DrawMenuModel and GetTechniqueModel only borrow it, so a pointer taken from here must not be
// kept past the page.
actors::CTMenuModel* g_model = nullptr;
const VtgContext* g_drawnContext = nullptr;  // the frame the model last drew in
uint32_t g_drawnFrame = 0;

actors::CTMenuModel* CreateFieldModel() {
  COFieldProcImp* field = GetFieldInstance();
  if (!field || !field->player1) return nullptr;
  // The common actor set-up skips its field part while the switch is on.
  actors::SetMenuModelSwitch(true);
  // The switch must be on only around this constructor; left on, it would make actors created
  // later skip their field part too.
  auto* model = new actors::CTMenuModel("sin_00.vtr", "sin", field->GetPackageChain(), field->player1);
  actors::SetMenuModelSwitch(false);
  return model;
}

CMTechniqueModelWorld g_world{CreateFieldModel};

const bool g_registered = [] {
  RegisterMenuReset([] {
    g_world = CMTechniqueModelWorld{CreateFieldModel};
    // Forgetting the context is enough to make the next draw count as new, because DrawMenuModel
    // turns away a null context before comparing.
    g_drawnContext = nullptr;
  });
  return true;
}();

// A motion number for a step id, -1 (which ends the list) for none.
int32_t Motion(int32_t id) { return id >= 1 && id <= kTechniqueCount ? id - 1 : -1; }

}  // namespace

void BindTechniqueModelWorld(const CMTechniqueModelWorld& world) {
  (void)g_registered;
  // A new binding takes effect when the next page is constructed, the only place the creator is
  // called.
  g_world.createModel = world.createModel ? world.createModel : CreateFieldModel;
}

actors::CTMenuModel* GetTechniqueModel() { return g_model; }

void DrawMenuModel(VtgContext* context, float key) {
  // The model steps its window and camera as it draws: the second pass of
  // a frame that already drew it draws nothing.
  if (!g_model || !context) return;
  // Both must match for a draw to be skipped: the same context at frame 120 twice draws once, and
  // at 121 it draws again.
  if (context == g_drawnContext && context->frameCounter == g_drawnFrame) return;
  g_drawnContext = context;
  g_drawnFrame = context->frameCounter;
  g_model->Draw(context, key);
}

CMTechniqueModelPage::CMTechniqueModelPage() {
  MakeRoot(2);
  RequestMove(292, 50);
  CMWindow* r = Root();
  CMWindowText* name = CreateMessageText(21, 0, 8, 144);
  if (name) name->SetAlign(1), name->SetWidth(172);
  widgets[1] = name;
  if (r && name) r->AddChild(name);
  if (r) r->SetVisible(false);
  // Any earlier model is freed before its replacement is made. The creator may return null, so
  // each later use checks g_model first.
  delete g_model;
  g_model = g_world.createModel ? g_world.createModel() : nullptr;
}

CMTechniqueModelPage::~CMTechniqueModelPage() {
  delete g_model;
  g_model = nullptr;
}

void CMTechniqueModelPage::ShowTechniqueName(int32_t id) {
  // Only the low byte is kept, so -1 is stored as 255; Update casts the same way before comparing.
  shownTechnique = static_cast<uint8_t>(id);
  CMWindowText* name = static_cast<CMWindowText*>(widgets[1]);
  if (!name) return;
  if (id >= 1 && id <= kTechniqueCount) {
    // Messages count from 0 and ids from 1, so id 1 shows message 0.
    SetMessageText(name, 21, id - 1);
    name->SetVisible(true);
  } else {
    name->SetVisible(false);
  }
}

void CMTechniqueModelPage::Play() {
  if (!g_model) return;
  g_model->PlayMotionList(motions);
  // Motions are ids less one, so adding one gives the id back. An empty list starts with -1, which
  // becomes 0 and hides the name.
  ShowTechniqueName(motions[0] + 1);
}

void CMTechniqueModelPage::Update(uint16_t, uint16_t, uint16_t) {
  Shared& st = State();
  bool changed = false;
  // The dirty bit forces a reload when the id is unchanged. If the technique and the chain both
  // change in one frame, the chain block below runs second and its motions win.
  if (st.sel.listTechnique != technique || (st.previewDirty & 2)) {
    st.previewDirty &= ~2;
    technique = st.sel.listTechnique;
    // All ten are cleared so that steps of an earlier chain don't play on after the single
    // technique.
    for (int32_t& m : motions) m = -1;
    if (technique != kNone) motions[0] = Motion(technique);
    changed = true;
  }
  if (st.sel.previewChain != chain || (st.previewDirty & 1)) {
    st.previewDirty &= ~1;
    if (!CMMenuMng::IsFocused(15)) {
      chain = st.sel.previewChain;
      // Learned steps 5, 9, 0 become motions 4, 8, -1, and the -1 ends the list.
      for (int32_t i = 0; i < 10; ++i) motions[i] = chain == kNone ? -1 : Motion(LearnedStep(chain, i));
    } else {
      const uint8_t* record = ShownChainRecord();
      for (int32_t i = 0; i < 10; ++i) motions[i] = record ? Motion(record[i]) : -1;
      // The selection is noted even though the motions came from the record; otherwise the test
      // above could hold on every frame and keep restarting the motion.
      chain = st.sel.previewChain;
    }
    changed = true;
  }
  if (!g_model) return;
  g_model->Update();
  const bool idle = g_model->rec.state == actors::kMenuIdle;
  if (changed) {
    Play();
  } else if (!idle) {
    const CTCharStatus* s = FindCharStatus(kPreviewType, nullptr);
    const int32_t step = s ? s->GetActiveStep() : 255;
    // While a list plays, the name follows the active step: with motions 4, 8 and step 1 it is id
    // 9. A step outside 0..9 gives -1, which hides the name.
    const int32_t name = step >= 0 && step < 10 ? motions[step] + 1 : -1;
    if (static_cast<uint8_t>(name) != shownTechnique) ShowTechniqueName(name);
  }
  if (g_model->rec.state == actors::kMenuIdle && !changed) {
    // The list restarts on the 15th idle frame in a row, when the timer goes from 1 to 0. A frame
    // with motion or a new selection sets it back to 15.
    if (--replayTimer < 1) Play(), replayTimer = 15;
  } else {
    replayTimer = 15;
  }
}

void CMTechniqueModelPage::Show(uint8_t visible, int32_t) {
  const int32_t mode = CMMenuMng::GetMode();
  // In modes 35 to 42 the page is treated as hidden, whatever the caller asked for.
  if (mode >= 35 && mode <= 42) visible = 0;
  if (UpdateFade(this, Root(), nullptr, visible, 0, 1, nullptr, 1.0f) == -1) {
    ApplyMove();
    if (widgets[1]) widgets[1]->SetVisible(false);
    if (g_model) {
      // With target 0 the model is switched off and its hand shapes are put back; with any other
      // target it is switched on.
      if (target == 0) {
        g_model->shown = 0;
        g_model->RestoreHandShapes();
      } else {
        g_model->shown = 1;
      }
    }
  }
}
