// The save manager end to end over the host's save-data service with the
// scripted responder: list save and load, the last used slot, the rewrite,
// the no-space and broken-data follow-ups, cancel, the message dialogs and
// the slot information.
#include "rules/CMSaveMngImp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/CMFileMng.h"
#include "core/CMSystemConfig.h"
#include "platform/Files.h"
#include "platform/SaveData.h"
#include "rules/CMMsgDialogMngImp.h"
#include "rules/CMSaveLayout.h"
#include "rules/CMSaveSlotInfoImp.h"
#include "tests/common/ArchiveDisc.h"
#include "tests/common/FreshMemoryStick.h"
#include "tests/common/ProcessTempDir.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/MessageWriter.h"
#include "ui/CMMessage.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, not an error, so comparisons with expected
// contents fail on a missing file.
Bytes ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bytes are a pattern, not a real picture, as the tests only compare them. The jpn icon on the
// disc has other contents and another length, so taking the wrong folder is noticed.
const Bytes& Icon0() {
  static const Bytes icon = [] {
    Bytes b(777);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 3);
    return b;
  }();
  return icon;
}

// Built on first use and shared by the tests of the process. It holds ICON0.PNG files and nothing
// else, which is what makes PIC1.PNG the missing icon in the list save test.
const std::string& DiscFolder() {
  static const std::string folder = [] {
    const std::string root = ProcessTempDir("vosk-savemng");
    testutil::WriteArchiveDisc(root, {{"mstick/usa/ICON0.PNG", Icon0()}, {"mstick/jpn/ICON0.PNG", Bytes(10, 1)}});
    return root;
  }();
  return folder;
}

// A whole save of the current version whose first byte tells it apart.
Bytes Image(uint8_t mark) {
  // The block starts the file, so mark lands in byte 0 and mark + 1 in byte 5. Images with
  // different marks therefore differ in two places, while equal marks give equal files that can be
  // compared whole.
  SaveFileContents contents;
  contents.block[0] = mark;
  contents.block[5] = static_cast<uint8_t>(mark + 1);
  Bytes b(kSaveDataSize);
  EXPECT_TRUE(EncodeSaveFile(contents, b.data()));
  return b;
}

class SaveMngTest : public ::testing::Test {
 protected:
  // The disc is set before the file manager mounts it, and the makers are bound before Run creates
  // a manager. US English decides both the icon folder and the QTUA folder names the tests look
  // for.
  void SetUp() override {
    ms_ = testutil::FreshMemoryStick("ms-mng");
    ASSERT_TRUE(hostfs::SetDisc(DiscFolder()));
    ASSERT_NE(CreateFileMng(kFileModeDisc), nullptr);
    GetFileMng()->Mount();
    CMSystemConfig::SetHostLanguage(CMSystemConfig::kUsEnglish);
    BindSaveMng(MakeSaveMng);
    BindMsgDialogMng(MakeMsgDialogMng);
    // The last used slot outlives a test, so it is put back to none here and again in TearDown.
    SetLastUsedSlot(-1);
    writers::MessageGroups groups(173);
    groups[172] = {u"Save?", u"No room: delete a save?", u"Broken: delete it?"};
    const Bytes file = writers::BuildMessageFile(groups);
    messages_.LoadFromMemory(file.data(), static_cast<uint32_t>(file.size()));
    SetMsgDialogMessages(&messages_);
  }
  // The save manager goes first: a worker that is still running must be stopped before its
  // responder, messages and folder are taken away. The failpoint is global and would otherwise hit
  // the next test.
  void TearDown() override {
    DestroySaveMng();
    DestroyMsgDialogMng();
    savedata::SetResponder(nullptr);
    savedata::SetFailpoint(0, savedata::Fault::kNone);
    SetMsgDialogMessages(nullptr);
    SetLastUsedSlot(-1);
    fs::remove_all(ms_);
  }

  // Starts and runs the operation frame by frame as the save screen and the
  // frame loop do; the result, or -1 when it did not start.
  int32_t Run(int32_t op, int32_t slot, Bytes* data, const char* answers) {
    // Each call gets a new responder with its own answers. It lives on this stack frame, so both
    // ways out of the function clear the pointer the service holds.
    savedata::ScriptedResponder responder(answers);
    EXPECT_TRUE(responder.Valid());
    savedata::SetResponder(&responder);
    CreateSaveMng();
    CMSaveMng* mng = GetSaveMng();
    // -1 for a refused start cannot be mixed up with a result, as MapResult gives 0 to 15 in the
    // codes tested below.
    if (!mng->Start(op, slot, data ? data->data() : nullptr, data ? static_cast<uint32_t>(data->size()) : 0, nullptr)) {
      savedata::SetResponder(nullptr);
      return -1;
    }
    // The frame limit turns an operation that hangs into a failed check on the state below; with
    // 200 microseconds of sleep a frame it takes at least 4 seconds to reach.
    for (int frame = 0; frame < 20000 && mng->GetState() == CMSaveMng::kRunning; ++frame) {
      mng->Service();
      // The dialog manager exists only at times, so it is looked up anew each frame. A text is
      // recorded on every frame it shows and repeats in shown_, which is why the tests look at the
      // front.
      if (CMMsgDialogMng* d = GetMsgDialogMng()) {
        d->Service();
        if (d->GetState() == CMMsgDialogMng::kShowing)
          shown_.push_back(static_cast<CMMsgDialogImp*>(static_cast<CMMsgDialogMngImp*>(d)->Dialog())->Block().text);
      }
      mng->Update();
      // Gives the worker thread time to move on; without it the loop could use up its frames
      // before the operation ends.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    savedata::SetResponder(nullptr);
    EXPECT_EQ(mng->GetState(), CMSaveMng::kFinished);
    return mng->GetResult();
  }
  fs::path Folder(char slot) const { return ms_ / "PSP/SAVEDATA" / (std::string("QTUA52732") + slot); }

  fs::path ms_;
  CMMessageImp messages_;
  std::vector<std::string> shown_;
};

TEST_F(SaveMngTest, AListSaveWritesTheImageTheIconsAndTheTexts) {
  Bytes image = Image(7);
  // Operation 4 saves through the list, so the slot comes from the answer pick:3 and not from the
  // argument 0. 15 is the result for success.
  ASSERT_EQ(Run(4, 0, &image, "pick:3"), 15);
  EXPECT_EQ(ReadFile(Folder('3') / "DATA.BIN"), image);
  EXPECT_EQ(ReadFile(Folder('3') / "ICON0.PNG"), Icon0()) << "the icons come from mstick/usa/";
  EXPECT_FALSE(fs::exists(Folder('3') / "PIC1.PNG")) << "a missing icon file is left out";
  const Bytes host = ReadFile(Folder('3') / "VOSKSAVE.TXT");
  savedata::HostFile f;
  ASSERT_TRUE(savedata::ParseHostFile(host.data(), host.size(), &f));
  EXPECT_EQ(f.parentalLevel, 5);
  EXPECT_EQ(GetLastUsedSlot(), -1) << "a save does not set the last used slot";
}

TEST_F(SaveMngTest, AListLoadSetsTheLastSlotThatALaterSlotFiveSaveUses) {
  // Slot 5 stands for the last used slot. While that is -1 there is no folder to aim at, and Start
  // refuses before any dialog.
  EXPECT_EQ(Run(1, 5, nullptr, ""), -1) << "slot 5 without a last slot does not start";
  Bytes image = Image(3);
  ASSERT_EQ(Run(4, 0, &image, "pick:3"), 15);
  Bytes loaded(kSaveDataSize, 0);
  // The count runs on across tests, so it is compared with its value just before the load and not
  // with a fixed number.
  const int32_t reloads = MainMapReloadCount();
  ASSERT_EQ(Run(3, 0, &loaded, "pick:3"), 15);
  EXPECT_EQ(loaded, image);
  EXPECT_EQ(GetLastUsedSlot(), 3);
  EXPECT_EQ(MainMapReloadCount(), reloads) << "a list load leaves the main map unloaded";
  Bytes next = Image(9);
  // Slot 5 now resolves to 3, the slot the list load left behind. The folder already holds a save,
  // so the question comes and needs its yes; the replaced image stays beside the new one as
  // DATA.BIN.prev.
  ASSERT_EQ(Run(1, 5, &next, "yes"), 15) << "overwriting asks";
  EXPECT_EQ(ReadFile(Folder('3') / "DATA.BIN"), next);
  EXPECT_EQ(ReadFile(Folder('3') / "DATA.BIN.prev"), image);
}

TEST_F(SaveMngTest, ACancelDoesNotReloadTheMainMap) {
  Bytes image = Image(3);
  ASSERT_EQ(Run(4, 0, &image, "pick:2"), 15);
  Bytes loaded(kSaveDataSize, 0xEE);
  const int32_t reloads = MainMapReloadCount();
  // cancel and back both end without a load but with different results, 12 and 4, and only back
  // reloads the main map. The 0xEE fill shows that the buffer is left alone.
  EXPECT_EQ(Run(3, 0, &loaded, "cancel"), 12);
  EXPECT_EQ(MainMapReloadCount(), reloads);
  EXPECT_EQ(loaded, Bytes(kSaveDataSize, 0xEE)) << "nothing reaches the caller's buffer";
  EXPECT_EQ(Run(3, 0, &loaded, "back"), 4);
  EXPECT_EQ(MainMapReloadCount(), reloads + 1);
}

// A save in slot 2 gives the delete screen something to offer. The save aims at slot 3, which must
// not exist afterwards, not even half written.
TEST_F(SaveMngTest, NoSpaceShowsTheMessageOffersDeleteAndReportsNoSpace) {
  Bytes old = Image(1);
  ASSERT_EQ(Run(4, 0, &old, "pick:2"), 15);
  struct Case {
    const char* name;
    const char* answers;  // the pick of the save, the message, the delete's pick and confirm
    bool deleted;
  } cases[] = {{"delete taken", "pick:3,ok,pick:2,yes", true}, {"delete refused", "pick:3,ok,pick:2,no", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown_.clear();
    Bytes image = Image(5);
    // Set anew in each round, since the fault is spent by the run that meets it: the save at the
    // end of the round succeeds without it being switched off.
    savedata::SetFailpoint(1, savedata::Fault::kNoSpace);
    EXPECT_EQ(Run(4, 0, &image, c.answers), 1) << "the failure, whatever the delete did";
    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_.front(), "No room: delete a save?") << "message 1 of group 172";
    EXPECT_EQ(fs::exists(Folder('2')), !c.deleted);
    EXPECT_FALSE(fs::exists(Folder('3')));
    if (!c.deleted) continue;
    // Puts back the save the first case deleted, so that the second case also finds one to delete.
    ASSERT_EQ(Run(4, 0, &old, "pick:2"), 15);
  }
}

// One image saved twice, then two saves in a row that fail at the same step
// (an I/O error, reported as an access error), for every step: after each,
// the automatic load gives the last image whose save reported success.
TEST_F(SaveMngTest, TwoFailedSavesInARowLeaveTheLastSavedImageLoadable) {
  if (fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0) {  // many flushed saves
    fs::remove_all(ms_);
    // ms_ is changed along with the host's root, so Folder and TearDown follow to the new place;
    // the old folder was removed just before.
    ms_ = fs::path("/dev/shm") / ("ms-mng-" + std::to_string(::getpid()));
    fs::create_directories(ms_);
    hostfs::SetMsRoot(ms_.string());
  }
  Bytes second = Image(2);
  // Saves image 1 and then image 2 over it, so the pristine copy holds a current save and a
  // previous one. Operation 1 with slot 1 writes without the list.
  for (Bytes image : {Image(1), second}) ASSERT_EQ(Run(1, 1, &image, "yes"), 15);
  const fs::path pristine = ms_.string() + "-pristine";
  fs::remove_all(pristine);
  fs::copy(ms_, pristine, fs::copy_options::recursive);
  // There is no fixed number of steps: the loop ends once the failing step lies beyond the last
  // step a save really takes, so steps added to the save are covered too.
  for (int step = 1;; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Every step starts from the same two saves, so what one step left behind cannot help or hurt
    // the next.
    fs::remove_all(ms_);
    fs::copy(pristine, ms_, fs::copy_options::recursive);
    Bytes loads = second;
    bool pastTheEnd = false;
    for (uint8_t mark : {3, 4}) {
      Bytes image = Image(mark);
      savedata::SetFailpoint(step, savedata::Fault::kIo);
      const int32_t result = Run(1, 1, &image, "yes");
      pastTheEnd = step > savedata::LastStepCount();
      EXPECT_TRUE(result == 15 || result == 7) << result;
      // A fault can come so late that the save still reports success. Then the new image is the
      // one to expect; after a 7 the expectation stays with the earlier image.
      if (result == 15) loads = image;
      Bytes loaded(kSaveDataSize, 0xEE);
      // The load runs after the first failure as well as the second, so leftovers of the first are
      // already there when the second save starts.
      EXPECT_EQ(Run(0, 1, &loaded, ""), 15);
      EXPECT_EQ(loaded, loads);
    }
    if (pastTheEnd) break;
  }
  fs::remove_all(pristine);
}

TEST_F(SaveMngTest, BrokenDataShowsTheMessageAndReportsBroken) {
  Bytes image = Image(1);
  ASSERT_EQ(Run(4, 0, &image, "pick:3"), 15);
  for (const char* f : {"DATA.BIN"}) {
    Bytes b = ReadFile(Folder('3') / f);
    // One flipped bit in the block, with the length unchanged, is enough for the load to report
    // broken data.
    b[10] ^= 1;
    std::ofstream(Folder('3') / f, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  }
  Bytes loaded(kSaveDataSize, 0xEE);
  // The answers are the pick to load, the ok to the message, and the delete's pick and
  // confirmation. The result stays 8 although the delete succeeded, just as a failed save keeps
  // reporting its own failure.
  EXPECT_EQ(Run(3, 0, &loaded, "pick:3,ok,pick:3,yes"), 8);
  EXPECT_EQ(shown_.front(), "Broken: delete it?");
  EXPECT_EQ(loaded, Bytes(kSaveDataSize, 0xEE));
  EXPECT_FALSE(fs::exists(Folder('3'))) << "the delete screen removed it";
  EXPECT_EQ(GetLastUsedSlot(), -1);
}

TEST_F(SaveMngTest, ARewriteSlotPatchesTheSecondByteOfSaveZero) {
  Bytes image = Image(4);
  ASSERT_EQ(Run(4, 0, &image, "pick:0"), 15);
  Bytes unused(kSaveDataSize, 0);
  // Slot 8 does not save the caller's buffer: it loads save 0, sets byte 1 to the character '2'
  // and writes it back. The zeros passed in would show up in the file if they were used.
  ASSERT_EQ(Run(1, 8, &unused, "yes"), 15);
  Bytes expected = image;
  expected[1] = '2';
  EXPECT_EQ(ReadFile(Folder('0') / "DATA.BIN"), expected);
  EXPECT_EQ(Run(1, 9, &unused, "yes"), 15) << "the patched save still loads";
  // A rewrite whose load fails writes nothing back.
  fs::remove_all(Folder('0'));
  // With the folder gone the load part ends with 2, no data found, and the write part must not
  // create a save from nothing.
  EXPECT_EQ(Run(1, 8, &unused, "ok"), 2);
  EXPECT_FALSE(fs::exists(Folder('0')));
}

TEST_F(SaveMngTest, DestroyingTheManagerMidOperationStopsTheWorker) {
  Bytes image = Image(2);
  ASSERT_EQ(Run(4, 0, &image, "pick:1"), 15);
  savedata::ScriptedResponder responder("pick:1,yes");
  savedata::SetResponder(&responder);
  // Slows the worker at step 2, so that after the five frames below it is likely still inside the
  // save when the manager is destroyed.
  savedata::SetFailpoint(2, savedata::Fault::kSlow);
  CreateSaveMng();
  Bytes next = Image(6);
  ASSERT_TRUE(GetSaveMng()->Start(4, 0, next.data(), static_cast<uint32_t>(next.size()), nullptr));
  for (int i = 0; i < 5; ++i) GetSaveMng()->Service(), GetSaveMng()->Update();
  // The worker must use its own copy made at the start. If it read this buffer later, 0xAA bytes
  // would reach the file and neither comparison at the end would hold.
  next.assign(next.size(), 0xAA);  // the image changes after the start
  DestroySaveMng();
  EXPECT_EQ(GetSaveMng(), nullptr);
  savedata::SetResponder(nullptr);
  // Settles what the interrupted save left on disk before the load. Whether the old or the new
  // image wins depends on how far the worker came, so both are accepted, but no mixture of them.
  savedata::Recover();
  Bytes loaded(kSaveDataSize, 0);
  ASSERT_EQ(Run(3, 0, &loaded, "pick:1"), 15);
  EXPECT_TRUE(loaded == image || loaded == Image(6));
}

TEST_F(SaveMngTest, TheSlotInformationAsksTheLastUsedFolderAndSeesEverySave) {
  CMSaveSlotInfoImp none;
  EXPECT_FALSE(none.Exists()) << "no last used slot";
  Bytes image = Image(2);
  ASSERT_EQ(Run(4, 0, &image, "pick:2"), 15);
  // Set by hand because a save does not do it. The path asked for is the folder name QTUA52732
  // with the slot digit 2 behind it.
  SetLastUsedSlot(2);
  CMSaveSlotInfoImp a, b, c;
  ASSERT_TRUE(a.Exists());
  EXPECT_EQ(CMSaveSlotInfoImp::LastAskedPath(), "ms0:/PSP/SAVEDATA/QTUA527322");
  ASSERT_TRUE(b.Exists());
  // a and b each took the times in their own Exists call with no save between, so they agree. c
  // asks after the next save and differs.
  EXPECT_EQ(a.SameTimes(b), 1);
  EXPECT_TRUE(a.IsUnchanged());
  // Keeps the two saves apart in time, so that the file times can differ.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(Run(1, 2, &image, "yes"), 15);
  ASSERT_TRUE(c.Exists());
  EXPECT_EQ(a.SameTimes(c), 0);
  // a still holds its first times and compares them with the folder as it is now.
  EXPECT_FALSE(a.IsUnchanged());
}

// The value is 0 when stopped, 1 when running with no event yet, 2 after event 1 and 3 after event
// 2. Event 7 is neither and leaves the value as it was.
TEST(MStickWatch, InsertAndRemoveGiveTwoAndThree) {
  CMMStickWatch* w = GetMStickWatch();
  EXPECT_EQ(w->GetValue(), 0);
  ASSERT_EQ(w->Start(), 1);
  const threads::CallbackId first = w->CallbackId();
  EXPECT_EQ(w->Start(), 0) << "a running watch keeps its callback";
  EXPECT_EQ(w->CallbackId(), first);
  EXPECT_EQ(w->GetValue(), 1);
  OnMStickEvent(nullptr, 1);
  EXPECT_EQ(w->GetValue(), 2);
  OnMStickEvent(nullptr, 7);
  EXPECT_EQ(w->GetValue(), 2);
  OnMStickEvent(nullptr, 2);
  EXPECT_EQ(w->GetValue(), 3);
  w->Stop();
  EXPECT_EQ(w->GetValue(), 0);
  DestroyMStickWatch();
}

// The cached answer of IsMemoryStickInserted follows the running watch: a
// stick taken out reads as missing at once, one put back as present without
// asking again; with no watch running the cache keeps its "no".
TEST_F(SaveMngTest, TheWatchRefreshesTheCachedStickAnswer) {
  ResetSaveBlockState();
  CreateSaveBlock();
  // Argument 1 asks the device and fills the cache; argument 0 takes the cached answer as far as
  // it can. The order matters, as the later calls build on this first yes.
  ASSERT_EQ(IsMemoryStickInserted(1), 1);
  ASSERT_EQ(GetMStickWatch()->Start(), 1);
  SetMemoryStickInsertedForTest(false);
  EXPECT_EQ(IsMemoryStickInserted(0), 0);
  SetMemoryStickInsertedForTest(true);
  EXPECT_EQ(IsMemoryStickInserted(0), 1) << "seen without asking again";
  DestroyMStickWatch();
  SetMemoryStickInsertedForTest(false);
  // With no watch a missing stick still reads as 0, but its return goes unseen until argument 1
  // asks again.
  EXPECT_EQ(IsMemoryStickInserted(0), 0);
  SetMemoryStickInsertedForTest(true);
  EXPECT_EQ(IsMemoryStickInserted(0), 0) << "no watch: the cache waits to be asked again";
  EXPECT_EQ(IsMemoryStickInserted(1), 1);
  DestroyMStickWatch();
  // Gives the host back its normal way of finding the stick, since the forced state is global and
  // would reach later tests.
  hostfs::SetMemoryStick(hostfs::MemoryStick::kByFolder);
  FreeSaveBlock();
}

TEST(MsgDialogMng, ButtonsStatesAndTheManagerThatStays) {
  BindMsgDialogMng(MakeMsgDialogMng);
  CreateMsgDialogMng();
  CMMsgDialogMng* m = GetMsgDialogMng();
  EXPECT_EQ(m->GetButton(), 3) << "no dialog";
  EXPECT_EQ(m->GetState(), 0);
  // Button 1 is yes or ok, 2 is no and 3 is back. With no scripted answer the yes/no dialog ends
  // as no and the plain text as ok.
  struct Case {
    const char* answers;
    bool yesNo;
    int32_t button;
  } cases[] = {{"no", true, 2}, {"yes", true, 1}, {"", true, 2}, {"", false, 1}, {"back", false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    savedata::ScriptedResponder responder(c.answers);
    savedata::SetResponder(&responder);
    if (c.yesNo)
      m->SetOptionYesNo();
    else
      m->SetOptionText();
    m->ShowText("Overwrite?");
    auto* imp = static_cast<CMMsgDialogImp*>(static_cast<CMMsgDialogMngImp*>(m)->Dialog());
    EXPECT_EQ(imp->Block().options, c.yesNo ? 272u : 1u);
    EXPECT_EQ(imp->Block().language, 1);
    EXPECT_EQ(imp->Block().buttonAssign, 1);
    EXPECT_EQ(m->GetState(), 1);
    EXPECT_EQ(DestroyMsgDialogMng(), 0) << "kept while showing";
    EXPECT_EQ(GetMsgDialogMng(), m);
    EXPECT_EQ(m->ShowError(0x80110383), 0) << "refused while one shows";
    // Six frames are enough to finish a dialog; one that stays open fails the state check instead
    // of looping on.
    for (int i = 0; i < 6 && m->GetState() == 1; ++i) m->Service();
    EXPECT_EQ(m->GetState(), 2);
    EXPECT_EQ(m->GetButton(), c.button);
  }
  savedata::SetResponder(nullptr);
  // The same manager shows the error once the last text has finished. The block is filled anew:
  // the options are 0 although the text dialogs before it had set them.
  EXPECT_EQ(m->ShowError(0x80110306), 1);
  auto* imp = static_cast<CMMsgDialogImp*>(static_cast<CMMsgDialogMngImp*>(m)->Dialog());
  EXPECT_EQ(imp->Block().mode, 0);
  EXPECT_EQ(imp->Block().code, 0x80110306u);
  EXPECT_EQ(imp->Block().options, 0u);
  for (int i = 0; i < 6 && m->GetState() == 1; ++i) m->Service();
  // Works now because the dialog has finished, and it clears the global pointer as well.
  EXPECT_EQ(DestroyMsgDialogMng(), 1);
  EXPECT_EQ(GetMsgDialogMng(), nullptr);
}

TEST(SaveRequest, ResultCodesNamesAndTexts) {
  const std::pair<uint32_t, int32_t> codes[] = {{0, 15},         {1, 4},           {2, 12},          {0x80110300, 13},
                                                {0x80110341, 3}, {0x80110382, 5},  {0x80110385, 7},  {0x80110306, 8},
                                                {0x80110347, 2}, {0x80110388, 9},  {0x8011034b, 14}, {0x80110384, 6},
                                                {0x80110383, 1}, {0x80110389, 10}, {0x8011038a, 11}, {0x80110346, 0},
                                                {3, 0}};
  // The first three codes are the dialog's own endings: done, back and cancel. Codes without an
  // entry, such as 3 and 0x80110346, fall to 0.
  for (const auto& [code, result] : codes) EXPECT_EQ(MapResult(code), result) << std::hex << code;
  const std::pair<const char*, int32_t> names[] = {{"0", 0},       {"3", 3},      {"4", 4}, {"5", -1}, {"12", -1},
                                                   {"000003", -1}, {"patch", -1}, {"", -1}, {"3x", -1}};
  // A name is a slot only if it is a single digit from 0 to 4. Anything longer is refused whole,
  // so 3x and 000003 are not read as 3.
  for (const auto& [name, slot] : names) EXPECT_EQ(ParseChosenSaveName(name, 20), slot) << name;
  EXPECT_EQ(std::string(GetSaveGameName(1)), "QTUA52732");
  EXPECT_EQ(std::string(GetSaveGameName(6)), "QTEA52735");
  char out[8];
  // Eight bytes leave seven for text. Four letters and one two-byte character make 6; the next
  // character would need 8, so the copy stops there and returns the bytes written without the
  // terminator.
  EXPECT_EQ(CopyUtf8Cut(out, sizeof out, "abcd\xC3\xA9\xC3\xA9", 100), 6u) << "a character is not cut in two";
  EXPECT_STREQ(out, "abcd\xC3\xA9");
  EXPECT_EQ(CopyUtf8Cut(out, sizeof out, "abc", 100), 3u);
}

}  // namespace
