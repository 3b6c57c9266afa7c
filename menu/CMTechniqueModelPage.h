// Page 14 of the technique groups (and of the item exchange): the hero
// performing the technique or chain the other pages point at, with the name
// of the technique in progress below. No input and no panel.
#pragma once

#include <cstdint>

#include "menu/CMMenuPage.h"

struct VtgContext;
namespace actors {
class CTMenuModel;
}

// How the page makes its model; the default builds the hero from the field's
// packages while the field's player exists, else none. Tests bind their own.
struct CMTechniqueModelWorld {
  actors::CTMenuModel* (*createModel)() = nullptr;
};
void BindTechniqueModelWorld(const CMTechniqueModelWorld& world);  // null keeps the default

class CMTechniqueModelPage final : public CMMenuPage {
 public:
  CMTechniqueModelPage();
  ~CMTechniqueModelPage() override;
  void ShowTechniqueName(int32_t id);
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  uint8_t shownTechnique = 255;
  int32_t technique = 255;
  int32_t chain = 0;
  int32_t motions[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t replayTimer = 15;

 private:
  void Play();
};

// The preview model, null when none exists.
actors::CTMenuModel* GetTechniqueModel();
// The draw passes' call: the model in a packet of its own at the sort key;
// nothing without a model.
void DrawMenuModel(VtgContext* context, float key);
