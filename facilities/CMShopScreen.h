// The base of every town facility's screen: it owns the widgets all of them
// share, the inventory view and the price table, a map of UI events to
// sounds and a stack of saved cursor words, updates and draws them in a
// fixed order and offers them to the derived screen as small operations.
#pragma once

#include <cstdint>
#include <vector>

#include "iface/CMFacilityScreen.h"

class CMFader;
class CMFrameTimer;
class CMShopAmountEntry;
class CMShopChoiceWindow;
class CMShopInventory;
class CMShopListWindow;
class CMShopMessageWindow;
class CMShopNamePlate;
class CMShopPriceTable;
class CMShopSpinner;
class CMShopWindow;
class CTCharStatus;
struct VtgPacket;

// Event number to sound effect; anything past the table plays the last id.
class CMShopUiSe {
 public:
  static int32_t SoundOf(int32_t event);
};

class CMShopScreen {
 public:
  // A cursor word: row in the low half, page in the high half.
  static constexpr uint32_t Cursor(int32_t row, int32_t page) {
    return uint32_t(uint16_t(row)) | uint32_t(uint16_t(page)) << 16;
  }

  // The status is not owned. The derived constructor calls Init.
  CMShopScreen(CTCharStatus* status, int32_t region);
  virtual ~CMShopScreen();
  CMShopScreen(const CMShopScreen&) = delete;
  CMShopScreen& operator=(const CMShopScreen&) = delete;

  virtual CMShopNamePlate* CreateNamePlate() = 0;
  virtual void Init();
  virtual void LoadUiSe(int32_t event);
  virtual void Update();
  virtual void Draw(VtgPacket* packet);
  virtual void DrawHook() {}
  virtual int32_t Talk(int32_t group, int32_t index, bool typeSound, bool nextCursor);
  virtual int32_t TalkNumber(int32_t group, int32_t index, int32_t a, bool typeSound, bool nextCursor);
  virtual int32_t TalkNumbers2(int32_t group, int32_t index, int32_t a, int32_t b, bool typeSound, bool nextCursor);
  virtual int32_t TalkNumbers3(int32_t group, int32_t index, int32_t a, int32_t b, int32_t c, bool typeSound,
                               bool nextCursor);
  virtual void SetTextBase(int32_t group) { textBase_ = group; }
  virtual int32_t GetTextBase() const { return textBase_; }
  virtual void SetChoiceActive(int32_t i, bool on);
  virtual void SetChoiceVisible(int32_t i, bool on);
  virtual void ShowMessageWindow(bool on);
  virtual int32_t GetChoiceIndex(int32_t i) const;
  virtual void SetSpinnerValue(int32_t v);
  virtual void SetSpinnerActive(bool on);
  virtual void SetSpinnerVisible(bool on);
  virtual void SetSpinnerMax(int32_t n);
  virtual void SetSpinnerDigits(int32_t n);
  virtual void SetSpinnerOwner(CMShopWindow* window);
  virtual void SetAmountVisible(bool on);
  virtual void SetItemIcon(int32_t item);
  virtual void ShowItemIcon(bool on);
  // 2: the settings' typing speed; otherwise frames per character.
  virtual void SetMessageSpeed(int32_t mode);
  virtual void SetListActive(bool on);
  virtual void SetListVisible(bool on);
  virtual bool IsMessageDone() const;
  virtual bool IsAmountSettled() const;
  virtual void SetAmountMode(int32_t mode);
  virtual int32_t GetSpinnerValue() const;
  virtual int32_t GetAmount() const;
  virtual int32_t GetAmountState() const;
  virtual void SetChoiceRow(int32_t i, int32_t row);
  virtual void LayoutChoice(int32_t i);
  virtual void BuildSellList();
  virtual int32_t GetPrice() { return 0; }
  virtual bool CanAffordPrice() { return CanAfford(GetPrice()); }
  virtual bool CanAfford(int32_t amount) const;
  virtual bool SpendMoney(int32_t amount);
  virtual void SetFadeMode(int32_t mode);
  virtual void StartTimer(int32_t time);
  virtual bool IsTimerFired() const;
  virtual void StopTimer();
  virtual int32_t GetTimerCount() const;
  virtual void ShowNamePlate(bool on);
  virtual void SlideInNamePlate();
  virtual bool IsNamePlateDone() const;
  virtual void PlayUiSe(int32_t event);
  virtual int32_t GetRegion() const { return region_; }
  virtual int32_t GetMoney() const;
  virtual void RefreshMoney();
  virtual void LayoutSpinner();
  virtual void BeginAmountEntry(bool on);
  virtual void ClearMessage();
  virtual void ShowMessagePageNow();
  virtual bool CheckHasSword();
  virtual void PushEvent(uint32_t word) { events_.push_back(word); }
  virtual void PopEvent() {
    if (!events_.empty()) events_.pop_back();
  }
  virtual void ClearEvents() {
    while (!HasNoEvents()) PopEvent();
  }
  virtual uint32_t TopEvent() const { return events_.empty() ? Cursor(0, 1) : events_.back(); }
  virtual bool HasNoEvents() const { return events_.empty(); }
  virtual int32_t GetChoiceRow(int32_t i) const;
  virtual void MarkChoiceChanged(int32_t i);
  virtual uint32_t GetChoiceCursor(int32_t i) const;
  virtual void SetChoiceCursor(int32_t i, uint32_t word);
  virtual uint32_t GetListCursor() const;
  virtual void SetListCursor(uint32_t word);
  virtual void Reserved71() {}

  // For the derived screens and the tests.
  CTCharStatus* Status() const { return status_; }
  CMShopInventory* Inventory() const { return inventory_; }
  const CMShopPriceTable* Prices() const { return prices_; }
  CMShopListWindow* List() const { return list_; }
  CMShopChoiceWindow* Choice(int32_t i) const { return i == 0 || i == 1 ? choices_[i] : nullptr; }
  CMShopSpinner* Spinner() const { return spinner_; }
  CMShopMessageWindow* Message() const { return message_; }
  CMShopNamePlate* NamePlate() const { return plate_; }
  CMShopAmountEntry* Amount() const { return amount_; }
  CMFrameTimer* Timer() const { return timer_; }
  CMFader* Fader() const { return fader_; }
  // The fader's state: 0 clear, 1 fully covered, 3 covering.
  int32_t GetFadeState() const;

 protected:
  // Called by the derived constructor once its own fields are set.
  void CreateChoiceWindows();

 private:
  CMFrameTimer* timer_ = nullptr;
  CMShopNamePlate* plate_ = nullptr;
  CMShopAmountEntry* amount_ = nullptr;
  int32_t region_;
  int32_t textBase_ = 0;
  CMShopMessageWindow* message_ = nullptr;
  CMShopUiSe* uiSe_ = nullptr;
  std::vector<uint32_t> events_;
  CTCharStatus* status_;
  CMShopInventory* inventory_ = nullptr;
  CMShopPriceTable* prices_ = nullptr;
  CMShopChoiceWindow* choices_[2] = {};
  CMShopListWindow* list_ = nullptr;
  CMShopSpinner* spinner_ = nullptr;
  CMFader* fader_ = nullptr;
};

// A shop's states are single objects, made when first entered and kept until
// the screen goes, so that what they saved lasts between visits.
template <class State, int32_t N>
class CMShopStates {
 public:
  template <class T>
  T* Get(int32_t id) {
    if (!states_[id]) states_[id] = new T;
    return static_cast<T*>(states_[id]);
  }
  // Enters state id; Steps are the shop's state classes, one for each id in
  // the ids' order. An id past them enters nothing.
  template <class... Steps, class Screen>
  void Enter(Screen* s, int32_t id) {
    static_assert(sizeof...(Steps) == N, "one state class for each id");
    using Make = State* (*)();
    static constexpr Make kMake[] = {&MakeState<Steps>...};
    if (id < 0 || id >= N) return;
    if (!states_[id]) states_[id] = kMake[id]();
    s->ChangeState(states_[id]);
  }
  void Clear() {
    for (State*& st : states_) {
      delete st;
      st = nullptr;
    }
  }

 private:
  template <class T>
  static State* MakeState() {
    return new T;
  }

  State* states_[N] = {};
};

// A state of a shop's dialogue: the screen offers it each event it waits for
// and a hook returns 1 when it took the event. A screen offers only the
// events its dialogue has; the rest stay at doing nothing.
template <class Screen>
class CMShopState {
 public:
  virtual ~CMShopState() = default;
  virtual void Enter(Screen* s) { (void)s; }
  virtual void Exit(Screen* s) { (void)s; }
  // Every frame before the events.
  virtual void Tick(Screen* s) { (void)s; }
  virtual int32_t OnMessageDone(Screen* s) { return (void)s, 0; }
  virtual int32_t OnChoiceConfirmed(Screen* s, int32_t window) { return (void)s, (void)window, 0; }
  virtual int32_t OnListConfirmed(Screen* s) { return (void)s, 0; }
  virtual int32_t OnListDirectionReleased(Screen* s) { return (void)s, 0; }
  virtual int32_t OnListMoved(Screen* s) { return (void)s, 0; }
  virtual int32_t OnListPageTurned(Screen* s) { return (void)s, 0; }
  virtual int32_t OnSlotListConfirmed(Screen* s) { return (void)s, 0; }
  virtual int32_t OnConfirm(Screen* s) { return (void)s, 0; }
  virtual int32_t OnCancel(Screen* s) { return (void)s, 0; }
  virtual int32_t OnTimerFired(Screen* s) { return (void)s, 0; }
  virtual int32_t OnFadeCovered(Screen* s) { return (void)s, 0; }
  virtual int32_t OnFadeClear(Screen* s) { return (void)s, 0; }
  virtual int32_t OnNamePlateDone(Screen* s) { return (void)s, 0; }
  virtual int32_t OnAmountSettled(Screen* s) { return (void)s, 0; }
};

// Leaves the current state for next.
template <class Screen, class State>
void ChangeShopState(Screen* s, State*& current, State* next) {
  if (current) current->Exit(s);
  current = next;
  current->Enter(s);
}

// The screen of a shop whose dialogue is a set of states: it opens at its
// opening state, and each frame updates the widgets, ticks the state and
// hands it the frame's events; UpdateShop reports whether it is open.
template <class Screen, class State>
class CMShopDialogueScreen : public CMShopScreen {
 public:
  enum OpenState : int32_t { kIdle = 0, kOpen = 1, kClosed = 2 };
  using CMShopScreen::CMShopScreen;

  // A second call while open does nothing.
  virtual void Open() {
    if (openState_ == kOpen) return;
    openState_ = kOpen;
    EnterOpening();
    ShowNamePlate(true);
  }
  virtual void Close() {
    openState_ = kClosed;
    ShowMessageWindow(false);
    ShowNamePlate(false);
    SetAmountVisible(false);
  }
  virtual int32_t UpdateShop() {
    Update();
    if (state_) state_->Tick(Self());
    DispatchEvents();
    return openState_;
  }
  // Offers the frame's events to the state in the shop's own order.
  virtual void DispatchEvents() = 0;
  virtual void ChangeState(State* next) { ChangeShopState(Self(), state_, next); }

  int32_t GetOpenState() const { return openState_; }
  State* CurrentState() const { return state_; }

 protected:
  virtual void EnterOpening() = 0;
  Screen* Self() { return static_cast<Screen*>(this); }

  State* state_ = nullptr;

 private:
  int32_t openState_ = kIdle;
};

// The state protocol of the shops that walk back through their dialogue: a
// state leaving saves its cursor word on the screen's stack when its push flag
// is set, then pops its count of words, and the last one popped goes to the
// next state's OnRestore.
template <class Screen>
class CMShopStackState : public CMShopState<Screen> {
 public:
  virtual void SetPopCount(int32_t n) { popCount_ = n; }
  virtual int32_t GetPopCount() const { return popCount_; }
  virtual void SetSaved(uint32_t word) { saved_ = word; }
  virtual uint32_t GetSaved() const { return saved_; }
  virtual void OnRestore(Screen* s, uint32_t word) { (void)s, (void)word; }
  virtual void SetPush(bool on) { push_ = on; }
  virtual bool GetPush() const { return push_; }

 private:
  int32_t popCount_ = 0;
  uint32_t saved_ = CMShopScreen::Cursor(0, 1);
  bool push_ = false;
};

// Moves the screen from its current state to next under that protocol.
template <class Screen, class State>
void ChangeStackState(Screen* s, State*& current, State* next) {
  uint32_t word = CMShopScreen::Cursor(0, 1);
  int32_t n = 0;
  if (current) {
    n = current->GetPopCount();
    if (current->GetPush()) s->PushEvent(current->GetSaved());
    for (int32_t i = 0; i < n && !s->HasNoEvents(); ++i) {
      word = s->TopEvent();
      s->PopEvent();
    }
    current->Exit(s);
  }
  current = next;
  current->Enter(s);
  if (n != 0) current->OnRestore(s, word);
}

// The handle every facility is opened through: it owns its screen and
// forwards Open, Update, Draw and the hook to it.
template <class Screen>
class CMFacilityHandle : public CMFacilityScreen {
 public:
  explicit CMFacilityHandle(Screen* screen) : screen_(screen) {}
  ~CMFacilityHandle() override { delete screen_; }
  CMFacilityHandle(const CMFacilityHandle&) = delete;
  CMFacilityHandle& operator=(const CMFacilityHandle&) = delete;

  void Open() override { screen_->Open(); }
  int32_t Update() override { return screen_->UpdateShop(); }
  void Draw(VtgPacket* packet) override { screen_->Draw(packet); }
  int32_t GetChosenEntry() override { return -1; }  // only the destination service chooses a town
  void Hook() { screen_->DrawHook(); }

  Screen* GetScreen() const { return screen_; }

 private:
  Screen* screen_;
};
