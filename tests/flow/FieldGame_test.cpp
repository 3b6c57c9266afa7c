// The field game process over the stand-in field, holder and data menu, with
// an event manager whose answers a test scripts: its state traces, map exits,
// the music controller and the pair table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FieldPlayFixture.h"
#include "flow/EventIdKind.h"

namespace {

using fieldplaytest::FieldPlayWorld;

class FieldGame : public FieldPlayWorld {
 protected:
  void SetUp() override {
    FieldPlayWorld::SetUp();
    game = new COFieldGameProcImp();
  }
  void TearDown() override {
    delete game;
    game = nullptr;
    FieldPlayWorld::TearDown();
  }
  // Runs until free play over a built field: the arrival event asks for map 0.
  void ToFreePlay() {
    // An update answer of 0 keeps the arrival event running. The map has to be requested during
    // that event, because an event that ends without a request leads to free play with no field.
    events->update = 0;
    for (int i = 0; i < 10 && game->GetState() != COFieldGameProcImp::kEvent; ++i) Step(game);
    game->RequestMap(0);
    for (int i = 0; i < 10 && !game->GetField(); ++i) Step(game);
    ASSERT_NE(game->GetField(), nullptr);
    // An answer of 1 ends the event, and the next step enters free play. The log is cleared
    // afterwards, so what the setup wrote does not count in the test.
    events->update = 1;
    Step(game);
    ASSERT_EQ(game->GetState(), COFieldGameProcImp::kFreePlay);
    log.Clear();
  }
  // Steps run, the states entered and the exit codes, as " S" and " =C".
  std::string Run(int steps, const std::function<void(int)>& before = {}) {
    std::string out;
    int32_t last = game->GetState();
    for (int i = 1; i <= steps; ++i) {
      if (before) before(i);
      const uint32_t code = Step(game);
      // A state is written when it differs from the last one, so steps that stay in a state add
      // nothing. A state and an exit code from the same step appear in that order, as " 4 =1".
      if (game->GetState() != last) out += " " + std::to_string(last = game->GetState());
      if (code != 0) out += " =" + std::to_string(code);
    }
    return out;
  }

 public:
  COFieldPlayStandIn* Field() { return FieldPlayStandIns().field; }

  COFieldGameProcImp* game = nullptr;
};

TEST_F(FieldGame, ArrivalEventRunsAfterTheFirstMapDataAndMapRequestsBuildTheField) {
  events->update = 1;
  // The starting state 0 is not part of the trace, as Run takes it for the last state seen. Four
  // steps therefore show two changes.
  EXPECT_EQ(Run(4), " 4 2") << "0 while the holder loads, then the event, then free play";
  EXPECT_EQ(game->GetField(), nullptr) << "no map was asked for";

  delete game;
  game = new COFieldGameProcImp();
  events->update = 0;
  EXPECT_EQ(Run(2), " 4");
  // Asked for by the arrival event.
  game->RequestMap(1);
  EXPECT_EQ(Run(1), " 1");
  EXPECT_EQ(Run(1), "");
  EXPECT_EQ(Field(), nullptr) << "the holder still loads";
  EXPECT_EQ(Run(1), " 4") << "the field is made in the first step the holder reports idle";
  EXPECT_NE(Field(), nullptr);
  EXPECT_NE(log.Text().find("map.LoadMapPack(1,0)"), std::string::npos) << log.Text();
}

// One row of the free play table. The trace uses Run's notation: " 3" is a state entered, " =17"
// an exit code, and an empty string means that the step changed nothing. An empty setup is
// skipped.
struct FreePlayCase {
  const char* name;
  std::function<void(FieldGame&)> setup;
  uint16_t pad;  // pressed on the step
  const char* trace;
};

TEST_F(FieldGame, FreePlayTurnsTheFieldsAndTheEventsAnswersIntoStates) {
  const FreePlayCase cases[] = {
      {"START opens the data menu", {}, kPadStart, " 3"},
      {"START with the menu lock", [](FieldGame& t) { *t.game->GetHolder()->GetFlags() |= CMMapDataHolder::kMenuLock; },
       kPadStart, ""},
      {"START in another game mode", [](FieldGame&) { FieldPlayStandIns().gameMode = 1; }, kPadStart, ""},
      {"START with a field that forbids the menu", [](FieldGame& t) { t.Field()->menuAllowed = false; }, kPadStart, ""},
      {"a touch trigger", [](FieldGame& t) { t.events->triggers = true; }, 0, " 4"},
      {"a watch", [](FieldGame& t) { t.events->watches = true; }, 0, " 4"},
      {"a watch that does not start", [](FieldGame& t) { t.events->watches = t.events->startTriggered = false; }, 0,
       ""},
      {"a queued event", [](FieldGame& t) { t.events->queued = true; }, 0, " 4"},
      {"a talk target", [](FieldGame& t) { t.Field()->codes = {12}; }, 0, " 4"},
      {"a talk nobody answers", [](FieldGame& t) { t.Field()->codes = {12}, t.events->talk = false; }, 0, ""},
      {"the player in state 123", [](FieldGame& t) { t.events->triggers = true, t.player->state = 123; }, 0, ""},
      {"the player in state 124", [](FieldGame& t) { t.events->queued = true, t.player->state = 124; }, 0, ""},
      {"a dead player", [](FieldGame& t) { t.events->watches = true, t.player->dead = true; }, 0, ""},
      {"field code 17", [](FieldGame& t) { t.Field()->codes = {17}; }, 0, " =17"},
      {"field code 25", [](FieldGame& t) { t.Field()->codes = {25}; }, 0, " =25"},
      {"field code 13", [](FieldGame& t) { t.Field()->codes = {13}, t.events->triggers = true; }, 0, ""},
      {"a movie request", [](FieldGame& t) { t.game->RequestMovie(7); }, 0, " =24"},
      {"an exit request", [](FieldGame& t) { t.game->RequestExit(); }, 0, " 3"},
  };
  for (const FreePlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    delete game;
    FieldPlayStandIns().Reset();
    events->Reset();
    player->state = 1;
    player->dead = false;
    game = new COFieldGameProcImp();
    ToFreePlay();
    // The setup follows ToFreePlay because Field() has no field to give before that, and because
    // an event or request set earlier would be used up on the way.
    if (c.setup) c.setup(*this);
    Press(c.pad);
    EXPECT_EQ(Run(1), c.trace) << log.Text();
  }
}

TEST_F(FieldGame, TalkTargetsGoToTheEventsAsEventIdsAndTheDataMenuClosesBackToFreePlay) {
  ToFreePlay();
  // The field reports the target as an object kind, but the events expect an event id, so the
  // number logged must be the converted one and not 300.
  Field()->talkKind = 300;
  Field()->codes = {12};
  Step(game);
  EXPECT_NE(log.Text().find("events.TalkToObject(" + std::to_string(KindToEventId(300)) + ")"), std::string::npos)
      << log.Text();

  delete game;
  FieldPlayStandIns().Reset();
  game = new COFieldGameProcImp();
  ToFreePlay();
  fieldplaytest::Menus().dataFrames = 3;
  Press(kPadStart);
  // The first step opens the menu, state 3; its three frames then pass, and state 2 is back within
  // the four steps.
  EXPECT_EQ(Run(4), " 3 2");
  // The pair is searched for as one string, so effects must be switched off directly before the
  // menu opens, and below switched on directly before it closes.
  EXPECT_NE(log.Text().find("effects.SetEnabled(0) menu.Open()"), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find("effects.SetEnabled(1) menu.Close()"), std::string::npos) << log.Text();

  // The menu leaves with 17 and 25.
  for (uint32_t code : {17u, 25u}) {
    Press(kPadStart);
    Step(game);
    ASSERT_EQ(game->GetState(), COFieldGameProcImp::kDataMenu);
    fieldplaytest::Menus().dataCodes = {code};
    EXPECT_EQ(Step(game), code);
    EXPECT_EQ(game->IsLeaving(), 1);
    // Code 1 closes the menu. Without this step the next round would still be in the menu and
    // START could not open it from free play.
    fieldplaytest::Menus().dataCodes = {1};
    Step(game);
  }
}

TEST_F(FieldGame, TheEventsEndLeavesTheFieldWhenTheScriptSaysSoAndStartSkips) {
  ToFreePlay();
  events->triggers = true;
  events->update = 0;
  Step(game);
  ASSERT_EQ(game->GetState(), COFieldGameProcImp::kEvent);
  // The trigger is taken back once the event runs, so that it cannot start another one.
  events->triggers = false;
  events->canSkip = true;
  Press(kPadStart);
  Step(game);
  EXPECT_NE(log.Text().find("events.Skip()"), std::string::npos) << log.Text();
  events->update = 1;
  events->leave = 1;
  EXPECT_EQ(Step(game), 1u);
  // The step returned 1 and the state stayed in the event: with leave set, the process does not
  // pass through free play first.
  EXPECT_EQ(game->GetState(), COFieldGameProcImp::kEvent);
}

TEST_F(FieldGame, MovieRequestSavesTheGameAndEndsTheStepWithTwentyFour) {
  ToFreePlay();
  game->RequestMovie(9);
  EXPECT_EQ(Step(game), 24u);
  EXPECT_EQ(game->GetMovieNumber(), 9);
  EXPECT_EQ(Step(game), 0u) << "the request is spent";
}

TEST_F(FieldGame, MapExitsTakeTheirEntryOrEntryZero) {
  ToFreePlay();
  game->SetFieldEventEntry(5, 10, 2);
  // The count is the index that was set, not the number of filled entries: index 5 in an empty
  // table gives 5.
  EXPECT_EQ(game->GetEntryCount(), 5);
  game->SetFieldEventEntry(9, 20, 3);
  game->SetFieldEventEntry(-1, 20, 3);
  EXPECT_EQ(game->GetEntryCount(), 5) << "indices outside 0..7 are refused";

  // Index 6 is past the count: entry 0, whose label 0 is ignored.
  Field()->exitIndex = 6;
  Field()->codes = {1};
  EXPECT_EQ(Run(1), "");
  EXPECT_EQ(log.Text().find("JumpToLabel"), std::string::npos) << log.Text();

  game->SetFieldEventEntry(0, 4, 7);
  Field()->codes = {1};
  EXPECT_EQ(Run(1), " 4");
  // A taken exit uses both numbers of its entry: label 4 goes to the script and 7 becomes the map
  // entry.
  EXPECT_EQ(game->GetMapEntry(), 7);
  EXPECT_NE(log.Text().find("events.JumpToLabel(4) camera.Reset()"), std::string::npos) << log.Text();

  // A taken exit inside the count.
  events->update = 1;
  // Ends the event started by the first exit; back in free play the process can take the next one.
  Step(game);
  Field()->exitIndex = 5;
  Field()->codes = {1};
  log.Clear();
  EXPECT_EQ(Run(1), " 4");
  EXPECT_EQ(game->GetMapEntry(), 2);
  EXPECT_NE(log.Text().find("events.JumpToLabel(10)"), std::string::npos) << log.Text();
  // A new map clears the table.
  game->RequestMap(3);
  EXPECT_EQ(game->GetEntryCount(), 0);
  EXPECT_EQ(game->GetEntry(5).label, 0);
}

// ---- the music controller ----

class FieldMusic : public FieldGame {
 protected:
  // Steps of the controller until the first Play; its step number (1-based),
  // 0 when none came in 60.
  int StepsToPlay() {
    music->calls.clear();
    // The limit of 60 lies well above the longest expected wait of 27 steps. Counting from 1
    // leaves 0 free to mean that nothing played.
    for (int i = 1; i <= 60; ++i) {
      game->StepMusic();
      for (const std::string& c : music->calls)
        if (c.rfind("Play", 0) == 0) return i;
    }
    return 0;
  }
};

TEST_F(FieldMusic, ThePlayStepByModeAndWithAFadeRunning) {
  struct Case {
    const char* name;
    uint32_t flags;
    uint8_t battle;
    int32_t played;
  } cases[] = {
      {"mode 2: no battle flag, the second music", 0, 0, 7},
      {"mode 1: in battle, the map music", 0x80000, 0, 5},
      {"mode 4: in battle with the second byte", 0x80000, 1, 43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool fading : {false, true}) {
      delete game;
      game = new COFieldGameProcImp();
      Step(game);  // the resident pack is loaded
      game->SetMusic(1, 5);
      game->SetMusic(2, 7);
      FieldPlayStandIns().playerFlags = c.flags;
      FieldPlayStandIns().playerBattleByte = c.battle;
      FieldPlayStandIns().musicFading = fading;
      // 1 to wait for the player, 7 to choose after 6 frames; then the fade,
      // 17 steps of pause and the play; a running fade skips to the play.
      EXPECT_EQ(StepsToPlay(), fading ? 9 : 27);
      ASSERT_FALSE(music->calls.empty());
      // The 43 of mode 4 is neither of the two numbers set above; it comes from the controller
      // itself.
      EXPECT_EQ(music->calls.back(), "Play(" + std::to_string(c.played) + ")");
      bool fadedOut = false;
      for (const std::string& call : music->calls) fadedOut |= call == "FadeOut(30)";
      EXPECT_EQ(fadedOut, !fading);
      EXPECT_EQ(game->GetMusicStep(), 0);
    }
  }
}

TEST_F(FieldMusic, MusicOfFortyFourAndMoreIsStoredButNeitherReservedNorPlayed) {
  Step(game);
  log.Clear();
  game->SetMusic(1, 50);
  EXPECT_EQ(game->GetMapMusic(), 50);
  EXPECT_EQ(game->GetChosenMusic(), 50);
  EXPECT_EQ(log.Text().find("ReserveMusic"), std::string::npos) << log.Text();
  FieldPlayStandIns().playerFlags = 0x80000;
  // The battle flag picks the map music, here 50, and none of the 60 steps plays it. Music 12 is
  // below the limit and is reserved at once.
  EXPECT_EQ(StepsToPlay(), 0);
  game->SetMusic(1, 12);
  EXPECT_NE(log.Text().find("map.ReserveMusic(12)"), std::string::npos) << log.Text();
}

TEST_F(FieldMusic, ResetMusicModeChoosesAgainOnlyWhenTheStackPlaysSomethingElse) {
  Step(game);
  game->SetMusic(1, 5);
  FieldPlayStandIns().playerFlags = 0x80000;
  StepsToPlay();
  ASSERT_EQ(game->GetMusicMode(), 1);
  FieldPlayStandIns().currentMusic = 5;
  // The stack already plays the chosen 5, so argument 0 leaves the mode alone. Argument 1 resets
  // it although the music matches.
  game->ResetMusicMode(0);
  EXPECT_EQ(game->GetMusicMode(), 1);
  game->ResetMusicMode(1);
  EXPECT_EQ(game->GetMusicMode(), 0);
  game->SetMusic(1, 5);
  FieldPlayStandIns().playerFlags = 0x80000;
  StepsToPlay();
  // Now 6 plays while 5 is chosen, so argument 0 is enough to reset the mode.
  FieldPlayStandIns().currentMusic = 6;
  game->ResetMusicMode(0);
  EXPECT_EQ(game->GetMusicMode(), 0);
}

TEST_F(FieldMusic, ThePlayersElementPicksTheSoundEffectGroup) {
  const int32_t groups[] = {424, 436, 427, 433, 430};
  // Runs one past both ends: elements -1 and 5 must request nothing, while 0 asks for group 424
  // and 4 for group 430.
  for (int32_t element = -1; element <= 5; ++element) {
    log.Clear();
    FieldPlayStandIns().playerElement = element;
    game->RequestPlayerElementSe();
    const std::string want =
        element >= 0 && element < 5 ? "sebank.Request(" + std::to_string(groups[element]) + ")" : "";
    EXPECT_EQ(log.Text(), want) << "element " << element;
  }
  // The loader, and the group it holds, go with the field game.
  log.Clear();
  delete game;
  // The null keeps TearDown from deleting the process a second time.
  game = nullptr;
  EXPECT_NE(log.Text().find("sebank.Destroy()"), std::string::npos) << log.Text();
}

TEST_F(FieldGame, PairTableAndReservations) {
  EXPECT_EQ(game->LookupPair(46, 5), 17);
  EXPECT_EQ(game->LookupPair(7, 12), 5);
  EXPECT_EQ(game->LookupPair(58, 76), 16) << "the last row";
  // A pair that is not in the table gives 0.
  EXPECT_EQ(game->LookupPair(5, 5), 0);
  EXPECT_EQ(game->LookupPair(5, 12), 0);
  log.Clear();
  game->ResetReservations();
  game->ReserveSe(806);
  // 806 is the last number that gets through; 807 is dropped, so the log below ends with 806. The
  // entries before it come from ResetReservations, which clears and then reserves a fixed set.
  game->ReserveSe(807);
  EXPECT_EQ(log.Text(),
            "map.ClearReserved() map.ReserveMusic(43) map.ReserveSe(202) map.ReserveSe(0) map.ReserveSe(79) "
            "map.ReserveSe(389) map.ReserveSe(806)");
}

TEST_F(FieldGame, EventCommandsReachTheFieldOnlyWhenOneExists) {
  EXPECT_EQ(game->CreateNpc(5, nullptr, 0.0f), nullptr);
  EXPECT_EQ(log.Text().find("field."), std::string::npos);
  ToFreePlay();
  // Of these three numbers two reach the field, as 0 and 1: the process shifts the number to a
  // small index and refuses one outside the range.
  game->CreateStageModel(136, nullptr);
  game->CreateStageModel(137, nullptr);
  game->CreateStageModel(138, nullptr);
  // The sense is turned round on the way: control 0 arrives as input lock 1.
  game->SetPlayerControl(0);
  game->CreateGimmick(1, nullptr, 0.0f);
  EXPECT_EQ(log.Text(),
            "field.CreateStageModel(0) field.CreateStageModel(1) field.SetPlayerInputLock(1) field.CreateGimmick(" +
                std::to_string(EventIdToKind(1)) + ")");
}

}  // namespace
