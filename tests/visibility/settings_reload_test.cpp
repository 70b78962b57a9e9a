// The settings reloads of a save or load and of a game reset, read on the
// plugin's reader thread: the game thread returns at once, passes hold the
// rules until the reload is in, and a reload is whole or not at all.
#include "config/settings_reload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "config/settings_fields.h"
#include "hooks/menu_tracking.h"
#include "hud/key_poll.h"
#include "standin/game.h"
#include "standin/iat.h"
#include "visibility/manual_toggle.h"
#include "visibility_scene.h"

namespace {

using namespace OrlendiTest;

constexpr const char* OldIni =
    "[Global]\niHUDToggle=2D\nePlayerWeaponUsageKeys=0x52\n"
    "[TopCenterGroup]\nbShowAlways=1\nsShowWhileMenuOpen=ScopeMenu,FavoritesMenu\neShowInGunState=2,3\n";
constexpr const char* NewIni = "[Global]\niHUDToggle=24\n[RightMeters]\nbShowAlways=1\n";
// Another file of the same shape as NewIni: a load of either makes as many reads.
constexpr const char* CenterIni = "[Global]\niHUDToggle=24\n[CenterGroup]\nbShowAlways=1\n";
constexpr unsigned OldShown = Bit(Orlendi::HudElement::TopCenterGroup);
constexpr unsigned NewShown = Bit(Orlendi::HudElement::RightMeters);

struct Read {
  std::string path;
  std::string section;
  std::string key;
  std::string value;
  DWORD thread = 0;
};

// The profile reader, swapped in the test executable's import table. Every
// read is recorded with the thread that made it and still answers. Reads are
// numbered from 1: the one numbered `holdAt` waits in real time until
// released (a slow disk; at most 5 s, so that a reader on the game thread
// shows as a failure, not a hang), the one numbered `failAt` throws as an
// exhausted heap would.
class WatchedReader {
 public:
  WatchedReader() {
    Clear();
    holdAt = 0;
    failAt = 0;
    real = reinterpret_cast<decltype(real)>(Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll",
                                                                "GetPrivateProfileStringA",
                                                                reinterpret_cast<const void*>(&Answer)));
  }
  ~WatchedReader() {
    holdAt = 0;
    if (real != nullptr) {
      Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll", "GetPrivateProfileStringA",
                          reinterpret_cast<const void*>(real));
    }
  }
  WatchedReader(const WatchedReader&) = delete;
  WatchedReader& operator=(const WatchedReader&) = delete;
  bool Installed() const { return real != nullptr; }

  static std::vector<Read> Reads() {
    std::lock_guard guard(lock);
    return reads;
  }
  static void Clear() {
    std::lock_guard guard(lock);
    reads.clear();
    count = 0;
  }
  static void HoldRead(int number) { holdAt = number; }
  // True once the read numbered `number` waits.
  static bool WaitsIn(int number) {
    for (int waited = 0; waitingIn != number && waited < 5000; ++waited) Sleep(1);
    return waitingIn == number;
  }
  static void Release() { holdAt = 0; }

  static inline decltype(&GetPrivateProfileStringA) real = nullptr;
  static inline std::atomic<int> holdAt{0};
  static inline std::atomic<int> waitingIn{0};
  static inline std::atomic<int> failAt{0};
  static inline std::atomic<int> count{0};

 private:
  static DWORD WINAPI Answer(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size,
                             LPCSTR path) {
    const int number = ++count;
    for (int waited = 0; holdAt == number && waited < 5000; ++waited) {
      waitingIn = number;
      Sleep(1);
    }
    waitingIn = 0;
    if (number == failAt) throw std::bad_alloc();
    const DWORD length = real(section, key, fallback, buffer, size, path);
    std::lock_guard guard(lock);
    reads.push_back(
        {TextOf(path), TextOf(section), TextOf(key), std::string(buffer, length), GetCurrentThreadId()});
    return length;
  }

  // A list of names is asked for with a null key (or section).
  static std::string TextOf(const char* text) { return text != nullptr ? text : "<null>"; }

  static inline std::mutex lock;
  static inline std::vector<Read> reads;
};

// Runs `call` on a thread of its own, a game thread delivering an event; the
// test watches it in real time (the steady clock is the stand-in's virtual one).
class GameThread {
 public:
  explicit GameThread(std::function<void()> call)
      : thread_([this, call] {
          call();
          done_ = true;
        }) {}
  ~GameThread() { thread_.join(); }
  bool DoneWithin(int ms) {
    for (int waited = 0; !done_ && waited < ms; waited += 1) Sleep(1);
    return done_;
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class SettingsReloadTest : public VisibilityScene {
 protected:
  void SetUp() override {
    VisibilityScene::SetUp();
    ASSERT_TRUE(reader.Installed()) << "the test executable does not import GetPrivateProfileStringA";
    // The reads depend on what the files hold: counted on the new files.
    LoadIni(NewIni);
    readsPerLoad = static_cast<int>(WatchedReader::Reads().size());
    ASSERT_GT(readsPerLoad, 0);
    LoadIni(OldIni);
    oldSettings = DescribeAll();
    WatchedReader::Clear();
    folder.WriteIni("Orlendi", NewIni);
  }

  // Player updates every 25 ms of game time, as the game delivers them: each
  // returns as the sink does, whatever the reader is doing.
  void PlayFor(int ms) {
    for (int elapsed = 0; elapsed < ms; elapsed += 25) {
      Standin::AdvanceClockMs(25);
      DeliverPlayerUpdate();
    }
  }
  // The rules' decisions of the next pass that runs them.
  DecisionValues RulesDecide() {
    Standin::AdvanceClockMs(25);
    DeliverPlayerUpdate();
    return Decisions();
  }
  bool RulesRan() const { return Standin::PlayerQueryCount("GunStateQuery") > 0; }

  WatchedReader reader;
  std::vector<std::string> oldSettings;
  int readsPerLoad = 0;
};

TEST_F(SettingsReloadTest, ASaveIsReadOnTheReaderWithTheLoadsReadsInItsOrder) {
  // The new files read by LoadSettings on this thread, as the reference.
  Orlendi::LoadSettings();
  const std::vector<Read> loadReads = WatchedReader::Reads();
  const std::vector<std::string> loaded = DescribeAll();
  LoadIni(OldIni);
  folder.WriteIni("Orlendi", NewIni);
  WatchedReader::Clear();

  SaveLoad();
  EXPECT_EQ(DescribeAll(), oldSettings) << "read and staged: the next pass adopts them";
  AdoptAsAPassDoes();
  EXPECT_EQ(DescribeAll(), loaded);
  const std::vector<Read> saveReads = WatchedReader::Reads();
  ASSERT_EQ(saveReads.size(), loadReads.size());
  for (std::size_t at = 0; at < saveReads.size(); ++at) {
    SCOPED_TRACE(at);
    EXPECT_EQ(saveReads[at].path, loadReads[at].path);
    EXPECT_EQ(saveReads[at].section, loadReads[at].section);
    EXPECT_EQ(saveReads[at].key, loadReads[at].key);
    EXPECT_EQ(saveReads[at].value, loadReads[at].value);
    EXPECT_NE(saveReads[at].thread, GetCurrentThreadId());  // the reader's, not the game's
  }
}

TEST_F(SettingsReloadTest, TheSettingsAreInEffectByTheEndOfTheGrace) {
  DeliverSaveLoad();
  // The reads take less than the grace (here: no game time at all).
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  PlayFor(25);                        // the first pass adopts them
  Orlendi::GlobalSettings newGlobal;  // NewIni's [Global]
  newGlobal.iHUDToggle = 0x24;
  EXPECT_EQ(DescribeAll().front(), Describe(newGlobal));
  PlayFor(450);
  EXPECT_EQ(Decisions(), AllDecisions(-1));
  EXPECT_FALSE(RulesRan());
  EXPECT_EQ(RulesDecide(), ShownOnly(NewShown));
}

TEST_F(SettingsReloadTest, AReadSlowerThanTheGraceHoldsTheRulesUntilItIsIn) {
  WatchedReader::HoldRead(1);
  DeliverSaveLoad();
  ASSERT_TRUE(WatchedReader::WaitsIn(1));
  PlayFor(2000);  // four graces
  EXPECT_EQ(Decisions(), AllDecisions(-1));
  EXPECT_FALSE(RulesRan());
  EXPECT_EQ(DescribeAll(), oldSettings);

  WatchedReader::Release();
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  // The grace runs again from the end of the reload, as it does from the end of a quick one.
  PlayFor(475);
  EXPECT_FALSE(RulesRan());
  EXPECT_EQ(RulesDecide(), ShownOnly(NewShown));
}

TEST_F(SettingsReloadTest, ASaveDuringAReloadIsReadAgainFromItsStart) {
  folder.WriteIni("Orlendi", CenterIni);
  WatchedReader::HoldRead(1);
  DeliverSaveLoad();
  ASSERT_TRUE(WatchedReader::WaitsIn(1));  // the first reload, in its first read
  folder.WriteIni("Orlendi", NewIni);
  DeliverSaveLoad();
  // The first reload reads to its end; the second begins from the first read.
  WatchedReader::HoldRead(readsPerLoad + 1);
  ASSERT_TRUE(WatchedReader::WaitsIn(readsPerLoad + 1));
  EXPECT_EQ(DescribeAll(), oldSettings);  // what the first read was dropped, not adopted
  WatchedReader::Release();
  ASSERT_TRUE(Standin::WaitForSettingsReader());

  EXPECT_EQ(static_cast<int>(WatchedReader::Reads().size()), 2 * readsPerLoad);
  EXPECT_FALSE(Orlendi::elementSettings[3].bShowAlways);
  PlayFor(475);
  EXPECT_EQ(RulesDecide(), ShownOnly(NewShown));
}

TEST_F(SettingsReloadTest, TwoSavesInARowEndWithTheSecondsFilesWhole) {
  // The reads of a whole load of the second save's files, made here as the reference.
  folder.WriteIni("Orlendi", CenterIni);
  Orlendi::LoadSettings();
  const std::vector<Read> whole = WatchedReader::Reads();
  LoadIni(OldIni);
  folder.WriteIni("Orlendi", NewIni);
  WatchedReader::Clear();

  DeliverSaveLoad();
  folder.WriteIni("Orlendi", CenterIni);
  DeliverSaveLoad();
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  // Read once for both, or once more for the second (the first read may see
  // the file as it is rewritten): either way the last read is the second's
  // files, whole.
  const std::vector<Read> reads = WatchedReader::Reads();
  ASSERT_GE(reads.size(), whole.size());
  for (std::size_t at = 0; at < whole.size(); ++at) {
    SCOPED_TRACE(at);
    const Read& read = reads[reads.size() - whole.size() + at];
    EXPECT_EQ(read.section, whole[at].section);
    EXPECT_EQ(read.key, whole[at].key);
    EXPECT_EQ(read.value, whole[at].value);
  }
  AdoptAsAPassDoes();
  EXPECT_TRUE(Orlendi::elementSettings[3].bShowAlways);
  EXPECT_FALSE(Orlendi::elementSettings[2].bShowAlways);
  PlayFor(475);
  EXPECT_EQ(RulesDecide(), ShownOnly(Bit(Orlendi::HudElement::CenterGroup)));
}

TEST_F(SettingsReloadTest, AResetDuringASavesReloadIsServedOnceTheSaveIsIn) {
  Orlendi::manualToggleState.manualOverride = true;
  WatchedReader::HoldRead(1);
  DeliverSaveLoad();
  ASSERT_TRUE(WatchedReader::WaitsIn(1));
  EXPECT_EQ(GameReset(1), 0u);
  PlayFor(1000);
  // Held before the reset's step: nothing looked up, the override still on.
  EXPECT_TRUE(Orlendi::evaluationState.resetPending);
  EXPECT_THAT(Standin::LookedUpFormIds(), ::testing::IsEmpty());
  EXPECT_TRUE(Orlendi::manualToggleState.manualOverride);

  WatchedReader::Release();
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  PlayFor(500);  // the save's grace; the pass after it serves the reset
  EXPECT_FALSE(Orlendi::evaluationState.resetPending);
  EXPECT_FALSE(Orlendi::manualToggleState.manualOverride);
  EXPECT_EQ(Standin::LookedUpFormIds().size(), std::size(Standin::GameFormIds));
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  EXPECT_EQ(static_cast<int>(WatchedReader::Reads().size()), 2 * readsPerLoad);
  EXPECT_EQ(RulesDecide(), ShownOnly(NewShown));
}

TEST_F(SettingsReloadTest, AReadThatFailsHalfWayKeepsTheOldSettingsWhole) {
  WatchedReader::failAt = readsPerLoad / 2;
  DeliverSaveLoad();
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  EXPECT_EQ(static_cast<int>(WatchedReader::Reads().size()), readsPerLoad / 2 - 1);
  EXPECT_EQ(DescribeAll(), oldSettings);
  // Nothing waits for a reload that will not come: the old rules after the grace.
  PlayFor(475);
  EXPECT_FALSE(RulesRan());
  EXPECT_EQ(RulesDecide(), ShownOnly(OldShown));

  // The next save reads them whole.
  WatchedReader::failAt = 0;
  SaveLoad();
  PlayFor(475);
  EXPECT_EQ(RulesDecide(), ShownOnly(NewShown));
}

// A reset's reload read while no pass could adopt it yet (the key thread in a
// sample): it holds the rules until a pass adopts it, so that none decides with
// the old settings.
TEST_F(SettingsReloadTest, AResetsReloadReadButNotYetAdoptedHoldsTheRules) {
  GameReset(1);
  PlayFor(25);  // the reset's pass asks for the reload
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  EXPECT_TRUE(Orlendi::UnderStateLock([] { return Orlendi::SettingsReloadOutstanding(); }))
      << "read and staged, not yet adopted";
  Standin::ClearPlayerQueryLog();
  {
    std::unique_lock keys(Orlendi::KeyPollLock);  // a sample under way: the pass cannot adopt
    GameThread update([this] { PlayFor(25); });
    ASSERT_TRUE(update.DoneWithin(2000));
  }
  EXPECT_FALSE(RulesRan());
  EXPECT_EQ(DescribeAll(), oldSettings);
  EXPECT_EQ(RulesDecide(), ShownOnly(NewShown));
}

// A save or load that comes while a reset's pass looks its forms up asks for a
// reload just before the reset does: the save's grace still starts again once
// that reload is in, however long it took.
TEST_F(SettingsReloadTest, ASaveDuringAResetsLookupStillRestartsTheGraceOnceTheReloadIsIn) {
  GameReset(1);
  WatchedReader::HoldRead(1);
  Standin::OnFormLookup(Standin::GameFormIds[0], [] { GameThread save([] { DeliverSaveLoad(); }); });
  PlayFor(25);  // the reset's pass, with the save inside its lookup
  ASSERT_TRUE(WatchedReader::WaitsIn(1));
  PlayFor(2000);
  EXPECT_FALSE(RulesRan());
  WatchedReader::Release();
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  PlayFor(475);
  EXPECT_FALSE(RulesRan()) << "the save's grace runs from the end of the reload";
  EXPECT_EQ(RulesDecide(), ShownOnly(NewShown));
}

// Without a thread of its own each reload is read on the game thread that asks
// for it, whole, and is in by the end of the grace as ever.
TEST_F(SettingsReloadTest, WithoutAReaderThreadEachSaveIsReadOnTheThreadThatAsks) {
  int creations = 0;
  for (const char* ini : {NewIni, CenterIni}) {
    SCOPED_TRACE(ini);
    folder.WriteIni("Orlendi", ini);
    WatchedReader::Clear();
    Standin::ClearPlayerQueryLog();
    if (ini == NewIni) {
      creations = Standin::ThreadCreations();
      Standin::FailThreadCreations(1);  // the first save would start the reader
    }
    DeliverSaveLoad();
    const std::vector<Read> reads = WatchedReader::Reads();
    EXPECT_EQ(static_cast<int>(reads.size()), readsPerLoad);
    for (const Read& read : reads) EXPECT_EQ(read.thread, GetCurrentThreadId());
    PlayFor(475);
    EXPECT_FALSE(RulesRan());
    const unsigned shown = ini == NewIni ? NewShown : Bit(Orlendi::HudElement::CenterGroup);
    EXPECT_EQ(RulesDecide(), ShownOnly(shown));
  }
  EXPECT_EQ(Standin::ThreadCreations(), creations + 1) << "the reader is tried once";
}

// The reader's thread cannot be made, and a save comes on another game thread
// while start-up tries: that save is read all the same, by the thread that
// tried to make the reader.
TEST_F(SettingsReloadTest, ASaveMadeWhileTheReaderFailsToStartIsRead) {
  Standin::FailThreadCreations(1, [] {
    GameThread save([] { DeliverSaveLoad(); });
    EXPECT_TRUE(save.DoneWithin(2000)) << "the save waits for the reader's start";
  });
  Orlendi::StartSettingsReader();  // as start-up starts it
  PlayFor(475);
  EXPECT_FALSE(RulesRan());
  EXPECT_EQ(RulesDecide(), ShownOnly(NewShown));
}

TEST_F(SettingsReloadTest, NoGameThreadWaitsForTheReader) {
  WatchedReader::HoldRead(1);
  {
    GameThread save([] { DeliverSaveLoad(); });
    EXPECT_TRUE(save.DoneWithin(2000)) << "the save waits for the held reader";
  }
  ASSERT_TRUE(WatchedReader::WaitsIn(1));
  const std::vector<std::function<void()>> deliveries{
      [] { DeliverSaveLoad(); },
      [] { GameReset(1); },
      [] {
        Standin::AdvanceClockMs(600);
        DeliverPlayerUpdate();
      },
      [] { Orlendi::HideAllDecisionsAndApply(); },
      [] { Orlendi::KeyPollCycle(); },
      [this] {
        ui->setOpen("PauseMenu", true);
        DeliverSaveLoad();  // with the forms' lookup
        ui->setOpen("PauseMenu", false);
      },
  };
  for (std::size_t at = 0; at < deliveries.size(); ++at) {
    SCOPED_TRACE(at);
    GameThread delivery(deliveries[at]);
    EXPECT_TRUE(delivery.DoneWithin(2000)) << "a game thread waits for the held reader";
  }
  EXPECT_EQ(WatchedReader::waitingIn, 1);  // the reader is still in its first read
  EXPECT_TRUE(WatchedReader::Reads().empty());
  WatchedReader::Release();
  ASSERT_TRUE(Standin::WaitForSettingsReader());
}

// --- a change saved to either file, with the folder watched ---

constexpr const char* WatchedOldIni =
    "[Global]\nbReloadOnFileChange=1\niHUDToggle=2D\nePlayerWeaponUsageKeys=0x52\n"
    "[TopCenterGroup]\nbShowAlways=1\n";
constexpr const char* WatchedNewIni =
    "[Global]\nbReloadOnFileChange=1\niHUDToggle=24\n[RightMeters]\nbShowAlways=1\n";
// On top of WatchedOldIni: the crosshair shown instead of the compass.
constexpr const char* CustomEdit = "[TopCenterGroup]\nbShowAlways=0\n[CenterGroup]\nbShowAlways=1\n";
constexpr unsigned CustomShown = Bit(Orlendi::HudElement::CenterGroup);
constexpr const char* Quiet = "UIMenuGeneralOK";

// The settings of a save/load with bReloadOnFileChange set, the grace over:
// the reader watches the plugin folder.
class WatchedFolderTest : public SettingsReloadTest {
 protected:
  void SetUp() override {
    SettingsReloadTest::SetUp();
    folder.WriteIni("Orlendi", WatchedOldIni);
    SaveLoad();
    PlayFor(500);
    oldSettings = DescribeAll();
    ASSERT_EQ(Standin::FolderWatches().size(), 1u);
    WatchedReader::Clear();
    Standin::ClearPlayedSounds();
    ClearLogs();
  }

  // A save, as an editor makes it or written in place; the reader has looked
  // at it once this returns.
  void Save(const char* baseName, const char* text, bool asEditor = true) {
    if (asEditor) {
      Standin::SaveAsEditor(folder.IniPath(baseName), text);
    } else {
      folder.WriteIni(baseName, text);
      Standin::NotifyFolderChanged();
    }
    ASSERT_TRUE(Standin::WaitForSettingsReader());
  }
  // The rounds of reads since the last Clear: each starts with [Global] of
  // Orlendi.ini, the first section a load reads.
  static int ReadRounds() {
    int rounds = 0;
    bool inGlobal = false;
    for (const Read& read : WatchedReader::Reads()) {
      const bool global = read.section == "Global" && read.path.ends_with("\\Orlendi.ini");
      if (global && !inGlobal) ++rounds;
      inGlobal = global;
    }
    return rounds;
  }
  // The pass that adopts a saved file's settings, then the rules' pass and
  // its apply.
  void ExpectShownAfterTwoPasses(unsigned shown) {
    PlayFor(50);
    // The sit-and-wait menu is closed: its buttons are not written.
    for (std::size_t element = 0; element < Orlendi::HudMenuElementCount; ++element) {
      EXPECT_EQ(Alpha(element), (shown >> element) & 1u ? 1.0 : 0.0) << element;
    }
  }
};

struct SavedChange {
  const char* name;
  const char* baseName;
  const char* text;
  bool asEditor;  // a temporary file renamed over it, or written in place
  unsigned shown;
  std::vector<std::string> sounds;
};

void PrintTo(const SavedChange& change, std::ostream* out) { *out << change.name; }

class SavedChangeTest : public WatchedFolderTest, public ::testing::WithParamInterface<SavedChange> {};

TEST_P(SavedChangeTest, IsReadOnceLeftAloneAndInEffectFromTheNextPassWithNoGrace) {
  const SavedChange& change = GetParam();
  const std::int64_t saved = Orlendi::MonotonicNow();
  Save(change.baseName, change.text, change.asEditor);
  EXPECT_EQ(Standin::SettingsReaderDeadline(), saved + 250 * Ms);
  PlayFor(225);
  EXPECT_EQ(ReadRounds(), 0);
  EXPECT_EQ(DescribeAll(), oldSettings);

  // Read when the file has been left alone for 250 ms, in no game time, by
  // the reader; staged, not adopted.
  Standin::AdvanceClockMs(25);
  EXPECT_EQ(ReadRounds(), 1);
  for (const Read& read : WatchedReader::Reads()) EXPECT_NE(read.thread, GetCurrentThreadId());
  EXPECT_EQ(DescribeAll(), oldSettings);
  EXPECT_THAT(Standin::PlayedSoundNames(), ::testing::IsEmpty());

  // The next pass adopts them, with its sound, and holds nothing back.
  DeliverPlayerUpdate();
  EXPECT_NE(DescribeAll(), oldSettings);
  EXPECT_THAT(Standin::PlayedSoundNames(), ::testing::ElementsAreArray(change.sounds));
  EXPECT_FALSE(Orlendi::evaluationState.graceActive);
  ExpectShownAfterTwoPasses(change.shown);
  EXPECT_EQ(ReadRounds(), 1);
  EXPECT_THAT(Standin::PlayedSoundNames(), ::testing::ElementsAreArray(change.sounds));
}

INSTANTIATE_TEST_SUITE_P(
    EitherFile, SavedChangeTest,
    ::testing::Values(
        SavedChange{"DefaultRenamedOver", "Orlendi", WatchedNewIni, true, NewShown, {Quiet}},
        SavedChange{"DefaultWrittenInPlace", "Orlendi", WatchedNewIni, false, NewShown, {Quiet}},
        SavedChange{"CustomRenamedOver", "OrlendiCustom", CustomEdit, true, CustomShown, {Quiet}},
        SavedChange{"CustomMadeInPlace", "OrlendiCustom", CustomEdit, false, CustomShown, {Quiet}},
        // The new settings say whether it sounds.
        SavedChange{"CustomWithoutSounds",
                    "OrlendiCustom",
                    "[Global]\nbPlayUIFeedbackSounds=0\n[TopCenterGroup]\nbShowAlways=0\n",
                    true,
                    0,
                    {}}),
    [](const ::testing::TestParamInfo<SavedChange>& info) { return std::string(info.param.name); });

TEST_F(WatchedFolderTest, TwoSavesWithinTheQuietTimeAreReadOnce) {
  Save("OrlendiCustom", "[CenterGroup]\nbShowAlways=1\n");
  PlayFor(200);
  const std::int64_t second = Orlendi::MonotonicNow();
  Save("OrlendiCustom", CustomEdit);
  EXPECT_EQ(Standin::SettingsReaderDeadline(), second + 250 * Ms);
  PlayFor(225);
  EXPECT_EQ(ReadRounds(), 0);
  Standin::AdvanceClockMs(25);
  EXPECT_EQ(ReadRounds(), 1);
  DeliverPlayerUpdate();
  EXPECT_THAT(Standin::PlayedSoundNames(), ::testing::ElementsAre(Quiet));
  ExpectShownAfterTwoPasses(CustomShown);
}

TEST_F(WatchedFolderTest, AnotherFileOfTheFolderStartsNoRead) {
  Save("OrlendiCustom.ini.bak", CustomEdit);  // OrlendiCustom.ini.bak.ini
  EXPECT_EQ(Standin::SettingsReaderDeadline(), std::nullopt);
  PlayFor(1000);
  EXPECT_EQ(ReadRounds(), 0);
  EXPECT_EQ(DescribeAll(), oldSettings);
}

TEST_F(WatchedFolderTest, AFileChangingUnderTheReadIsReadAgainOnceWhole) {
  // The editor stopped half-way; its last write comes while the reader reads.
  Save("OrlendiCustom", "[CenterGroup]\nbSho");
  WatchedReader::HoldRead(1);
  {
    GameThread clock([] { Standin::AdvanceClockMs(250); });
    ASSERT_TRUE(WatchedReader::WaitsIn(1));
    folder.WriteIni("OrlendiCustom", CustomEdit);
    Standin::NotifyFolderChanged();
    WatchedReader::Release();
    EXPECT_TRUE(clock.DoneWithin(5000));
  }
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  EXPECT_EQ(ReadRounds(), 1);
  PlayFor(225);
  // Nothing of the torn read was taken.
  EXPECT_EQ(DescribeAll(), oldSettings);
  EXPECT_THAT(Standin::PlayedSoundNames(), ::testing::IsEmpty());
  EXPECT_EQ(ReadRounds(), 1);
  // Read again once left alone for 250 ms from the write seen under the read.
  Standin::AdvanceClockMs(25);
  EXPECT_EQ(ReadRounds(), 2);
  DeliverPlayerUpdate();
  EXPECT_THAT(Standin::PlayedSoundNames(), ::testing::ElementsAre(Quiet));
  ExpectShownAfterTwoPasses(CustomShown);
}

TEST_F(WatchedFolderTest, AFileAnotherProgramHoldsLockedIsReadOnceLetGo) {
  // An editor that keeps the file to itself while it writes: nobody else may open it.
  const std::string path = folder.IniPath("OrlendiCustom");
  const HANDLE locked = CreateFileW(std::wstring(path.begin(), path.end()).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(locked, CustomEdit, static_cast<DWORD>(std::strlen(CustomEdit)), &written, nullptr));
  Standin::NotifyFolderChanged();
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  const std::int64_t saved = Orlendi::MonotonicNow();

  // Read at 250 ms, and again 500 ms and 1 s after that: the file reads as
  // empty, so nothing is taken.
  PlayFor(250);
  EXPECT_EQ(ReadRounds(), 1);
  EXPECT_EQ(Standin::SettingsReaderDeadline(), saved + 750 * Ms);
  PlayFor(500);
  EXPECT_EQ(ReadRounds(), 2);
  EXPECT_EQ(Standin::SettingsReaderDeadline(), saved + 1750 * Ms);
  EXPECT_EQ(DescribeAll(), oldSettings);
  EXPECT_THAT(Standin::PlayedSoundNames(), ::testing::IsEmpty());

  // Let go with no further change: the next try reads it whole.
  CloseHandle(locked);
  PlayFor(1000);
  EXPECT_EQ(ReadRounds(), 3);
  EXPECT_THAT(Standin::PlayedSoundNames(), ::testing::ElementsAre(Quiet));
  ExpectShownAfterTwoPasses(CustomShown);
}

TEST_F(WatchedFolderTest, ASaveLoadDuringTheReadIsReadAgainWithItsGrace) {
  Save("OrlendiCustom", CustomEdit);
  WatchedReader::HoldRead(1);
  {
    GameThread clock([] { Standin::AdvanceClockMs(250); });
    ASSERT_TRUE(WatchedReader::WaitsIn(1));
    GameThread save([] { DeliverSaveLoad(); });
    EXPECT_TRUE(save.DoneWithin(2000)) << "the save waits for the reader";
    WatchedReader::Release();
    EXPECT_TRUE(clock.DoneWithin(5000));
  }
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  // The saved file's read dropped, the save's read whole, as after any save.
  EXPECT_EQ(ReadRounds(), 2);
  PlayFor(475);
  EXPECT_FALSE(RulesRan());
  EXPECT_EQ(RulesDecide(), ShownOnly(CustomShown));
  EXPECT_THAT(Standin::PlayedSoundNames(), ::testing::IsEmpty());
  // Nothing is left to read for the saved file.
  PlayFor(1000);
  EXPECT_EQ(ReadRounds(), 2);
}

TEST_F(WatchedFolderTest, TurnedOffInASavedFileTheFolderIsNoLongerWatched) {
  Save("OrlendiCustom", "[Global]\nbReloadOnFileChange=0\n");
  PlayFor(250);
  ASSERT_EQ(ReadRounds(), 1);
  ASSERT_EQ(Standin::FolderWatches().size(), 1u);
  EXPECT_FALSE(Standin::FolderWatches()[0].open);
  EXPECT_FALSE(Orlendi::globalSettings.bReloadOnFileChange);

  Save("OrlendiCustom", CustomEdit);
  PlayFor(1000);
  EXPECT_EQ(ReadRounds(), 1);
  EXPECT_FALSE(Orlendi::elementSettings[3].bShowAlways);
}

TEST_F(SettingsReloadTest, WithTheKeyOffNoWatchIsMadeAndNoFileIsAskedAbout) {
  Standin::ClearFileCalls();
  SaveLoad();  // NewIni: no bReloadOnFileChange
  EXPECT_THAT(Standin::FolderWatches(), ::testing::IsEmpty());
  EXPECT_THAT(Standin::FileInfoQueries(), ::testing::IsEmpty());
  EXPECT_THAT(Standin::FileOpens(), ::testing::IsEmpty());

  WatchedReader::Clear();
  Standin::SaveAsEditor(folder.IniPath("OrlendiCustom"), CustomEdit);
  ASSERT_TRUE(Standin::WaitForSettingsReader());
  PlayFor(1000);
  EXPECT_TRUE(WatchedReader::Reads().empty());
  EXPECT_FALSE(Orlendi::elementSettings[3].bShowAlways);
  EXPECT_THAT(Standin::FileInfoQueries(), ::testing::IsEmpty());
}

}  // namespace
