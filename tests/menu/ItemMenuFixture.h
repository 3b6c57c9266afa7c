// The item screens' tests over the menu fixture and the stand-in status: a
// pouch laid out entry by entry, the groups opened and landed, the cursor
// put where a test presses.
#pragma once

#include <initializer_list>

#include "MenuFixture.h"
#include "MenuStatusStandIn.h"
#include "menu/CMItemPages.h"
#include "menu/CMMenuCommandPage.h"
#include "menu/CMMenuStatus.h"

namespace menutest {

class ItemMenuTest : public MenuTest {
 protected:
  struct Put {
    int entry, item, count;
    int quick = -1;  // quick slot index, -1 none
  };
  void SetUp() override {
    MenuTest::SetUp();
    BindMenuStatus(&status);
  }
  // Fills the pouch; entries in a quick slot get it and its mark.
  void Fill(std::initializer_list<Put> puts) {
    for (const Put& p : puts) {
      status.Put(p.entry, p.item, p.count);
      if (p.quick >= 0) status.SetQuickSlot(p.quick, p.entry);
    }
  }
  // Opens the group and lets its fades land.
  void Open(int32_t group) {
    CMMenuMng::RequestGroup(group);
    Frames(12);
    Sound()->seIds.clear();
  }
  static CMItemPouchPage* Pouch() { return static_cast<CMItemPouchPage*>(CMMenuPage::Find(7)); }
  static CMQuickSlotPage* Quick() { return static_cast<CMQuickSlotPage*>(CMMenuPage::Find(8)); }
  static CMEquipPage* Equip() { return static_cast<CMEquipPage*>(CMMenuPage::Find(9)); }
  static CMItemInfoPage* Info() { return static_cast<CMItemInfoPage*>(CMMenuPage::Find(10)); }
  static CMMenuCommandPage* Command() { return static_cast<CMMenuCommandPage*>(CMMenuPage::Find(13)); }
  // The pouch cursor on entry e, its list page with it.
  static void Aim(int e) {
    Pouch()->cursor = static_cast<uint8_t>(e);
    Pouch()->listPage = static_cast<uint8_t>(e / 15);
  }
  static void PressOn(int e, uint16_t button) {
    Aim(e);
    Press(button);
  }
  static bool On(const CMSprite2D* s) { return s && (s->flags & kSpriteVisible); }

 public:
  MenuStatusStandIn status;
};

}  // namespace menutest
