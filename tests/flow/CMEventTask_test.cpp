// The talk window and the event wait tasks: messages in voice mode and during
// alerts, the voice line's preload retries, the field, map, host and resume
// waits, and a skip in the middle of a message.
#include "flow/CMEventTask.h"

#include <gtest/gtest.h>

#include "EventFakes.h"
#include "core/CMSystemConfig.h"
#include "core/PowerState.h"
#include "flow/CMEventSceneSet.h"
#include "iface/CMFacilityScreen.h"
#include "tests/common/FacilityScreenDouble.h"

namespace {

// Steps the wait tasks by hand, where an Update of 0 means wait on and any other result ends the
// wait, and checks the windows, the script's fields or the call log. A message task opens the talk
// window itself, but text and page turns advance through the window's own Update, so message tests
// step both. Other tests change the field, the sound stream or the power state between steps to
// let a wait end. Tasks made with new are deleted by the test, except the one handed to the script
// as its wait task. The fixture's label 7 sets n16 to 77, which shows that a skip has jumped.
class EventTask : public EventWorld {
 protected:
  void SetUp() override {
    EventWorld::SetUp();
    Make("10\n@7\n%n16 = 77\n10\n");
    script = Script();
    script->CreateSceneSet();
  }
  // Needs a message window to exist. It is fetched anew each time because hiding the talk window
  // invalidates an earlier pointer.
  CMWindowMessageRep* Rep() { return static_cast<CMWindowMessageRep*>(script->GetMessageWindow()->GetRep()); }
  // Runs the task as the runner would: until it finishes or the steps run out.
  static int StepsUntilDone(CMScriptTask* task, int limit) {
    // Counts from 1, so a task that ends at once gives 1. The task is not reset, and a later call
    // carries on from where this one stopped.
    for (int i = 1; i <= limit; ++i)
      if (task->Update()) return i;
    return -1;
  }

  CMEventScript* script = nullptr;
};

TEST_F(EventTask, TheTalkWindowsPlaceByLanguage) {
  // Both layouts start the text 16 to the right of the frame: 0 + 16 and 48 + 16. The narrow frame
  // of 384 starts at 48, which centres it in the wide one's 480.
  CMEventTalkWindow::Layout wide = CMEventTalkWindow::LayoutFor(1);
  EXPECT_EQ(wide.messageX, 16);
  EXPECT_EQ(wide.messageY, 204);
  EXPECT_EQ(wide.frameX, 0.0f);
  EXPECT_EQ(wide.frameWidth, 480.0f);
  CMEventTalkWindow::Layout narrow = CMEventTalkWindow::LayoutFor(0);
  EXPECT_EQ(narrow.messageX, 64);
  EXPECT_EQ(narrow.frameX, 48.0f);
  EXPECT_EQ(narrow.frameY, 190.0f);
  EXPECT_EQ(narrow.frameWidth, 384.0f);
  EXPECT_EQ(narrow.frameHeight, 80.0f);
  for (int language : {4, 8}) EXPECT_EQ(CMEventTalkWindow::LayoutFor(language).messageX, 16) << language;
  for (int language : {2, 3}) EXPECT_EQ(CMEventTalkWindow::LayoutFor(language).messageX, 64) << language;

  log.Clear();
  script->ShowTalkWindow();
  EXPECT_EQ(log.Take(), "frame.Create(-1) frame.Layout(0,190,480,80) frame.Show(1)");
  EXPECT_EQ(script->talkShown, 1);
  script->HideTalkWindow();
  EXPECT_EQ(log.Take(), "frame.Show(0) frame.Release()");
  EXPECT_EQ(script->GetTalkWindow(), nullptr);
}

// The log and the name are borrowed and must outlive the screen.
class RecordingScreen : public CMFacilityScreenDouble {
 public:
  RecordingScreen(CMCallLog* log, const char* name) : log_(log), name_(name) {}
  void Draw(VtgPacket*) override { log_->Add("%s.Draw()", name_); }

 private:
  CMCallLog* log_;
  const char* name_;
};

TEST_F(EventTask, TheDrawShowsTheTalkWindowsTextAndTheFirstFacilityScreen) {
  auto* task = new CMEventMessageTask(script, 20, 0);
  // Gives the text time to be typed out, so that the frame has something to cover.
  for (int i = 0; i < 50; ++i) script->GetTalkWindow()->Update();
  RecordingScreen second(&log, "second"), fourth(&log, "fourth");
  script->facilityScreens[1] = &second;
  script->facilityScreens[3] = &fourth;
  log.Clear();
  uitest::RenderFrame([](VtgPacket* packet) { GetEventMng()->Draw(packet); });
  EXPECT_EQ(log.Take(), "second.Draw()");
  uitest::Box text = uitest::Covered();
  EXPECT_GE(text.x0, 16) << "the message sits in the bottom band";
  EXPECT_GE(text.y0, 204);
  EXPECT_LT(text.x0, text.x1) << "something was drawn";
  // These screens live on the stack, so they leave the slots before the script could delete them.
  script->facilityScreens[1] = script->facilityScreens[3] = nullptr;
  delete task;
  uitest::RenderFrame([](VtgPacket* packet) { GetEventMng()->Draw(packet); });
  EXPECT_GE(uitest::Covered().x0, uitest::Covered().x1) << "nothing once the window is hidden";
}

TEST_F(EventTask, TheTalkWindowHidesTheGaugesWhileAnEventShowsTheHud) {
  // Set, this flag makes the talk window switch the gauges off and back on; the plain show and
  // hide in the layout test logs no HUD call.
  game.mapData.flag7 = 1;
  log.Clear();
  // With framed at 0 the frame is still created and laid out, but shown with 0.
  script->framed = 0;
  script->ShowTalkWindow();
  EXPECT_EQ(log.Take(), "Hud.SetMode(2,2) frame.Create(-1) frame.Layout(0,190,480,80) frame.Show(0)");
  script->HideTalkWindow();
  EXPECT_EQ(log.Take(), "frame.Show(0) frame.Release() Hud.SetMode(2,1)");
}

TEST_F(EventTask, VoiceModeWithoutALineAdvancesByItselfWithALineItWaits) {
  static const uint16_t kText[] = {'H', 'i', 0};
  script->voiceMode = 1;
  script->ShowMessage(kText);
  EXPECT_EQ(Rep()->voiceMode, 0);
  EXPECT_EQ(Rep()->autoAdvance, 30);
  EXPECT_EQ(Rep()->cursorEnabled, 0);
  // A started face counts as a running line. Before this the face is idle, and the message turns
  // by itself after 30 frames.
  script->GetVoiceFace().Start();
  script->ShowMessage(kText);
  EXPECT_EQ(Rep()->voiceMode, 1);
  script->voiceMode = 0;
  script->ShowMessage(kText);
  EXPECT_EQ(Rep()->cursorEnabled, 1);
  EXPECT_EQ(Rep()->typeSound, 1);
}

TEST_F(EventTask, AMessageFromTheMessageFileShowsAndEndsWhenRead) {
  auto* task = new CMEventMessageTask(script, 20, 1);
  EXPECT_EQ(script->GetMessageSerial(), 1u);
  EXPECT_EQ(script->lastMessageGroup, 20);
  EXPECT_EQ(script->lastMessageIndex, 1);
  EXPECT_EQ(task->Update(), 0u) << "one step on screen first";
  for (int i = 0; i < 50; ++i) script->GetTalkWindow()->Update();
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Rep()->GetPage())), u"twenty-1");
  EXPECT_EQ(task->Update(), 0u) << "the page waits for the button";
  // Takes the place of the button: the page turns after one frame, well within the five updates
  // below.
  script->GetMessageWindow()->SetAutoAdvance(1);
  for (int i = 0; i < 5; ++i) script->GetTalkWindow()->Update();
  EXPECT_EQ(task->Update(), 1u);
  // The finishing update hides the window, before the task is deleted.
  EXPECT_EQ(script->GetTalkWindow(), nullptr);
  delete task;
}

TEST_F(EventTask, AMessageDuringAnAlertAdvancesAfter30Frames) {
  static const uint16_t kText[] = {'A', 0};
  auto* task = new CMEventMessageTask(script, kText);
  field.alertedEnemies = 1;
  task->Update();
  // The alert takes effect from the second step; the first leaves the message as it was.
  EXPECT_EQ(Rep()->autoAdvance, 0);
  task->Update();
  EXPECT_EQ(Rep()->autoAdvance, 30);
  int steps = 0;
  // The cap turns a page that never turns into a failed check instead of an endless loop.
  while (!task->Update() && steps < 200) {
    script->GetTalkWindow()->Update();
    ++steps;
  }
  EXPECT_LT(steps, 200) << "the page turned by itself";
  delete task;
}

TEST_F(EventTask, ASkipDuringAMessageHidesTheWindowAndStopsTheVoiceFace) {
  static const uint16_t kText[] = {'A', 0};
  script->skipLabel = 7;
  script->SetWaitTask(new CMEventMessageTask(script, kText));
  script->GetVoiceFace().Start();
  ASSERT_NE(script->GetTalkWindow(), nullptr);
  ASSERT_TRUE(GetEventMng()->CanSkip());
  GetEventMng()->Skip();
  EXPECT_EQ(script->GetTalkWindow(), nullptr);
  EXPECT_EQ(script->talkShown, 0);
  EXPECT_TRUE(script->GetVoiceFace().IsIdle());
  // Skip clears the message and picks the label; the label's lines run in the next update.
  GetEventMng()->Update();
  EXPECT_EQ(N(16), 77);
}

TEST_F(EventTask, TheMessageWaitNeedsATalkWindowThatIsIdle) {
  auto* task = new CMEventMessageWaitTask(script);
  // A missing window does not end the wait.
  EXPECT_EQ(task->Update(), 0u) << "no talk window";
  script->ShowTalkWindow();
  EXPECT_EQ(task->Update(), 1u);
  delete task;
  EXPECT_EQ(script->GetTalkWindow(), nullptr) << "its end hides the window";
}

TEST_F(EventTask, AVoiceLineThatNeverGetsReadyRetriesThePreloadEvery601Steps) {
  sound->log = &log;
  // A refused preload is tried again at each step, hence three calls in three steps.
  sound->preloadResult = -1;
  CMEventVoiceTask task(script, 4);
  EXPECT_EQ(StepsUntilDone(&task, 3), -1);
  EXPECT_EQ(log.Take(), "PreloadEventVoice(4) PreloadEventVoice(4) PreloadEventVoice(4)");
  sound->preloadResult = 0;
  task.Update();
  EXPECT_EQ(task.GetState(), 1);
  log.Clear();
  // An accepted preload is not repeated while the stream stays unready. The 601st step only falls
  // back to state 0, and the step after it makes the call.
  EXPECT_EQ(StepsUntilDone(&task, 601), -1);
  EXPECT_EQ(task.GetState(), 0) << "back to the preload after 601 steps";
  EXPECT_EQ(log.Take(), "");
  task.Update();
  EXPECT_EQ(log.Take(), "PreloadEventVoice(4)");
  sound->streamReady = true;
  script->voiceBank = 2;
  // Noticing the ready stream and playing the line take a step each.
  EXPECT_EQ(task.Update(), 0u);
  EXPECT_EQ(task.GetState(), 2);
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(task.Update(), 1u);
  EXPECT_EQ(log.Take(), "PlayEventVoice(0)");
  sound->log = nullptr;
}

TEST_F(EventTask, TheFieldWait) {
  field.settled = false;
  CMEventFieldWaitTask unsettled(script, 120);
  // 500 steps are well past the 120 asked for, so an unsettled field holds the wait whatever the
  // count.
  EXPECT_EQ(StepsUntilDone(&unsettled, 500), -1) << "never while unsettled";
  field.settled = true;
  CMEventFieldWaitTask settled(script, 120);
  EXPECT_EQ(StepsUntilDone(&settled, 500), 120);
  // The bit ends the wait at the first step although 120 were asked for.
  player->paramFlags = 0x80000u;
  CMEventFieldWaitTask flagged(script, 120);
  EXPECT_EQ(StepsUntilDone(&flagged, 500), 1);
  game.field = nullptr;
  CMEventFieldWaitTask noField(script, 120);
  EXPECT_EQ(StepsUntilDone(&noField, 5), 1);
}

TEST_F(EventTask, TheMapHostAndResumeWaits) {
  CMEventMapWaitTask map(script);
  EXPECT_EQ(map.Update(), 1u);
  game.field = nullptr;
  // A missing field holds this wait, whereas it ends the field wait at once.
  EXPECT_EQ(map.Update(), 0u);

  CMEventHostWaitTask host;
  EXPECT_EQ(host.Update(), 1u) << "no host";
  {
    // Counts as the host while it lives; the block takes it away again.
    RecordingHost living;
    living.movie = 3;
    EXPECT_EQ(host.Update(), 0u);
    living.movie = 16;
    EXPECT_EQ(host.Update(), 1u);
  }

  CMEventResumeTask resume;
  g_powerState.suspendState = 2;
  EXPECT_EQ(resume.Update(), 0u);
  g_powerState.suspendState = 0;
  EXPECT_EQ(resume.Update(), 1u);
}

TEST_F(EventTask, APackageWaitRelinksThePicturesWhenDone) {
  field.log = &log;
  CMEventPackageTask task(script, 3, 1);
  // Drops what came before, so the relink must come from the finishing update.
  log.Clear();
  EXPECT_EQ(task.Update(), 1u) << "an empty slot is done";
  EXPECT_EQ(log.Take(), "field.SetPictureChain()");
}

}  // namespace
