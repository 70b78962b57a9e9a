// The key-polling thread: one sample per cycle, published in keyPollState.
#include "hud/key_poll.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "config/global_settings.h"
#include "standin/platform.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr int WeaponKeyA = 0x01;  // left mouse button
constexpr int WeaponKeyB = 0x02;
constexpr int WeaponKeyC = 0x52;
constexpr int ToggleKey = 0x2D;
constexpr int AimKey = 0x12;

// Each test starts with released keys, an empty query log and default settings and state, then
// usually calls KeyPollCycle itself on the test thread. One call is one sample, so query lists and
// times can be compared exactly. Only the last test starts the real thread.
class KeyPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Standin::AttachPlatform(GetModuleHandleA(nullptr));
    Standin::ReleaseAllKeys();
    Standin::ClearKeyStateQueries();
    Orlendi::globalSettings = {};
    Orlendi::keyPollState = {};
  }

  // As the settings load does: only under the lock.
  static void SetKeys(std::int32_t toggle, std::int32_t aim, std::vector<std::uint32_t> weaponKeys) {
    // One lock spans all three writes, so a sample taken under the same lock cannot pair a new
    // toggle key with the old weapon keys.
    std::lock_guard guard(Orlendi::KeyPollLock);
    Orlendi::globalSettings.iHUDToggle = toggle;
    Orlendi::globalSettings.iVehicleAimKeyDown = aim;
    Orlendi::globalSettings.ePlayerWeaponUsageKeys = std::move(weaponKeys);
  }

  // Returns a copy taken under the lock: its fields belong together, and the lock is free again
  // before the test runs its next cycle.
  static Orlendi::KeyPollState Published() {
    std::lock_guard guard(Orlendi::KeyPollLock);
    return Orlendi::keyPollState;
  }
};

// The weapon key is held throughout, but with an empty list it is not even asked. The clock moves
// between the samples so that a wrongly stored time would show.
TEST_F(KeyPollTest, WithoutWeaponKeysUsageTimeNeverMoves) {
  SetKeys(0, 0, {});
  Standin::SetKeyDown(WeaponKeyA, true);
  for (int sample = 0; sample < 5; ++sample) {
    Orlendi::KeyPollCycle();
    Standin::AdvanceClockMs(15);
  }
  EXPECT_EQ(Published().lastWeaponUsageTime, 0);
  EXPECT_THAT(Standin::KeyStateQueries(), IsEmpty());
}

// The time follows the key being down, not the moment of the press: samples 15, 30 and 45 ms in
// each store their own time, and the one at 60 ms, after the release, leaves the 45 ms value.
TEST_F(KeyPollTest, AHeldWeaponKeyMovesUsageTimeOnEverySampleUntilReleased) {
  SetKeys(0, 0, {static_cast<std::uint32_t>(WeaponKeyA)});
  Standin::SetKeyDown(WeaponKeyA, true);
  for (int sample = 0; sample < 3; ++sample) {
    Standin::AdvanceClockMs(15);
    Orlendi::KeyPollCycle();
    EXPECT_EQ(Published().lastWeaponUsageTime, Standin::VirtualNow()) << "sample " << sample;
  }
  // Taken before the clock moves on, since VirtualNow would otherwise give the time of the sample
  // that sees the key up.
  const std::int64_t lastSeenDown = Standin::VirtualNow();
  Standin::SetKeyDown(WeaponKeyA, false);
  Standin::AdvanceClockMs(15);
  Orlendi::KeyPollCycle();
  EXPECT_EQ(Published().lastWeaponUsageTime, lastSeenDown);
}

// The first key in the list is already down, yet the other two must still be asked. The list is
// not in numeric order, so asking in sorted order would fail too.
TEST_F(KeyPollTest, EveryWeaponKeyIsAskedInListOrderEvenAfterAHit) {
  SetKeys(0, 0, {WeaponKeyC, WeaponKeyA, WeaponKeyB});
  Standin::SetKeyDown(WeaponKeyC, true);
  Standin::SetKeyDown(WeaponKeyB, true);
  Standin::AdvanceClockMs(40);

  Orlendi::KeyPollCycle();

  EXPECT_THAT(Standin::KeyStateQueries(), ElementsAre(WeaponKeyC, WeaponKeyA, WeaponKeyB));
  EXPECT_EQ(Published().lastWeaponUsageTime, Standin::VirtualNow());
}

// ElementsAre checks order and count: weapon keys first, then toggle, then aim, with no key read
// twice.
TEST_F(KeyPollTest, ASampleAsksEachKeyOnceAndNothingElse) {
  SetKeys(ToggleKey, AimKey, {WeaponKeyA, WeaponKeyB});

  Orlendi::KeyPollCycle();

  EXPECT_THAT(Standin::KeyStateQueries(), ElementsAre(WeaponKeyA, WeaponKeyB, ToggleKey, AimKey));
}

// A peek key costs one more read a sample when set, and none when not.
TEST_F(KeyPollTest, APeekKeyIsOneMoreReadOnlyWhenSet) {
  constexpr int PeekKey = 0x14;
  SetKeys(ToggleKey, AimKey, {});
  Standin::SetKeyDown(PeekKey, true);
  // Set beforehand so that the cycle has to clear it; starting from false, a cycle that never
  // wrote the field would pass as well.
  Orlendi::keyPollState.peekKeyDown = true;
  Orlendi::KeyPollCycle();
  EXPECT_THAT(Standin::KeyStateQueries(), ElementsAre(ToggleKey, AimKey));
  EXPECT_FALSE(Published().peekKeyDown);

  // The log grows across cycles, so it is emptied here to make the next list that of a single
  // sample.
  Standin::ClearKeyStateQueries();
  {
    std::lock_guard guard(Orlendi::KeyPollLock);
    Orlendi::globalSettings.iHUDPeekKey = PeekKey;
  }
  Orlendi::KeyPollCycle();
  EXPECT_THAT(Standin::KeyStateQueries(), ElementsAre(ToggleKey, AimKey, PeekKey));
  EXPECT_TRUE(Published().peekKeyDown);
  Standin::SetKeyDown(PeekKey, false);
  Orlendi::KeyPollCycle();
  EXPECT_FALSE(Published().peekKeyDown);
}

// One row of settings, held keys and expected results. keysDown may name keys that are not set,
// which must then be missing from expectedQueries.
struct SingleKeyCase {
  const char* name;
  std::int32_t toggle;
  std::int32_t aim;
  std::vector<int> keysDown;
  std::vector<int> expectedQueries;
  bool toggleDown;
  bool aimDown;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SingleKeyCase; failures then show the row's name.
void PrintTo(const SingleKeyCase& row, std::ostream* out) { *out << row.name; }

// KeyPollTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SingleKeysTest : public KeyPollTest, public ::testing::WithParamInterface<SingleKeyCase> {};

TEST_P(SingleKeysTest, PublishTheirLevelAndANoneKeyIsNeverAsked) {
  const SingleKeyCase& row = GetParam();
  SetKeys(row.toggle, row.aim, {});
  // A key set to none must read as up, whatever the last sample saw.
  Orlendi::keyPollState.toggleKeyDown = true;
  Orlendi::keyPollState.vehicleAimKeyDown = true;
  for (int key : row.keysDown) Standin::SetKeyDown(key, true);

  Orlendi::KeyPollCycle();

  EXPECT_THAT(Standin::KeyStateQueries(), ElementsAreArray(row.expectedQueries));
  EXPECT_EQ(Published().toggleKeyDown, row.toggleDown);
  EXPECT_EQ(Published().vehicleAimKeyDown, row.aimDown);
}

// A setting of 0 means no key: in BothNone both keys are held, yet nothing is asked and both
// levels read false. The lambda makes each row's name part of the test name, so names must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    KeyPoll, SingleKeysTest,
    ::testing::Values(
        SingleKeyCase{"BothNone", 0, 0, {ToggleKey, AimKey}, {}, false, false},
        SingleKeyCase{"ToggleDownAimNone", ToggleKey, 0, {ToggleKey, AimKey}, {ToggleKey}, true, false},
        SingleKeyCase{"ToggleNoneAimDown", 0, AimKey, {ToggleKey, AimKey}, {AimKey}, false, true},
        SingleKeyCase{"ToggleUpAimDown", ToggleKey, AimKey, {AimKey}, {ToggleKey, AimKey}, false, true},
        SingleKeyCase{"BothUp", ToggleKey, AimKey, {}, {ToggleKey, AimKey}, false, false},
        SingleKeyCase{"BothDown", ToggleKey, AimKey, {ToggleKey, AimKey}, {ToggleKey, AimKey}, true, true},
        SingleKeyCase{"HighestCode", 0xFF, 0, {0xFF}, {0xFF}, true, false}),
    [](const ::testing::TestParamInfo<SingleKeyCase>& info) { return std::string(info.param.name); });

// After the first sample all three keys change, so a skipped sample and a completed one give
// different values for every field checked.
TEST_F(KeyPollTest, ABusyLockCostsOneSampleAndKeepsTheValues) {
  SetKeys(ToggleKey, AimKey, {WeaponKeyA});
  Standin::SetKeyDown(ToggleKey, true);
  Orlendi::KeyPollCycle();
  Standin::ClearKeyStateQueries();
  Standin::SetKeyDown(ToggleKey, false);
  Standin::SetKeyDown(AimKey, true);
  Standin::SetKeyDown(WeaponKeyA, true);
  Standin::AdvanceClockMs(15);

  {
    // The lock is held by another thread (a reader), as the evaluation would.
    std::lock_guard reader(Orlendi::KeyPollLock);
    // The cycle runs on a second thread because a thread must not try a std::mutex it already
    // holds. Joining inside the block keeps the lock busy for the whole cycle, and a cycle that
    // waited for the lock would hang here.
    std::thread sampler(Orlendi::KeyPollCycle);
    sampler.join();
  }

  // An empty log shows that the lock is tried before any key is asked.
  EXPECT_THAT(Standin::KeyStateQueries(), IsEmpty());
  Orlendi::KeyPollState kept = Published();
  EXPECT_TRUE(kept.toggleKeyDown);
  EXPECT_FALSE(kept.vehicleAimKeyDown);
  EXPECT_EQ(kept.lastWeaponUsageTime, 0);

  // With the lock free again, a single cycle catches up on all three changes.
  Orlendi::KeyPollCycle();
  Orlendi::KeyPollState next = Published();
  EXPECT_FALSE(next.toggleKeyDown);
  EXPECT_TRUE(next.vehicleAimKeyDown);
  EXPECT_EQ(next.lastWeaponUsageTime, Standin::VirtualNow());
}

TEST_F(KeyPollTest, ANewToggleKeyIsReadAtTheNextSample) {
  constexpr int OtherKey = 0x2E;
  SetKeys(ToggleKey, 0, {WeaponKeyA});
  Standin::SetKeyDown(ToggleKey, true);
  Orlendi::KeyPollCycle();
  ASSERT_TRUE(Published().toggleKeyDown);
  Standin::ClearKeyStateQueries();

  // The old key is still held; the reload moves the toggle to another key and
  // drops the weapon keys.
  SetKeys(OtherKey, 0, {});
  // The settings are read afresh in each cycle: only the new key is asked, and as it is up, the
  // level drops although the old key is still held.
  Orlendi::KeyPollCycle();

  EXPECT_FALSE(Published().toggleKeyDown);
  EXPECT_THAT(Standin::KeyStateQueries(), ElementsAre(OtherKey));
}

TEST_F(KeyPollTest, TheThreadSleepsThenSamplesEveryCycle) {
  SetKeys(ToggleKey, 0, {WeaponKeyA});
  Standin::SetKeyDown(WeaponKeyA, true);
  Standin::SetKeyDown(ToggleKey, true);

  Orlendi::StartKeyPollThread();
  // The cycle begins with its sleep: nothing is sampled before the first one ends.
  for (int wait = 0; wait < 500 && Standin::KeyPollSleeps() == 0; ++wait) Sleep(2);
  // The loop above gives the thread about a second of real time to reach its first sleep. It then
  // stays there until RunKeyPollCycles lets it go on, which makes the checks below free of races.
  ASSERT_EQ(Standin::KeyPollSleeps(), 1);
  EXPECT_THAT(Standin::KeyStateQueries(), IsEmpty());
  EXPECT_EQ(Published().lastWeaponUsageTime, 0);

  Standin::AdvanceClockMs(15);
  ASSERT_TRUE(Standin::RunKeyPollCycles(1));
  EXPECT_THAT(Standin::KeyStateQueries(), ElementsAre(WeaponKeyA, ToggleKey));
  EXPECT_EQ(Published().lastWeaponUsageTime, Standin::VirtualNow());
  EXPECT_TRUE(Published().toggleKeyDown);

  Standin::SetKeyDown(ToggleKey, false);
  Standin::AdvanceClockMs(15);
  ASSERT_TRUE(Standin::RunKeyPollCycles(2));
  // The log was not cleared: two queries from the first cycle plus two from each of the next two
  // make six.
  EXPECT_EQ(Standin::KeyStateQueries().size(), 6u);
  EXPECT_EQ(Published().lastWeaponUsageTime, Standin::VirtualNow());
  EXPECT_FALSE(Published().toggleKeyDown);
  // One sleep at the start and one more after each of the three samples: the thread is asleep
  // again when the test ends.
  EXPECT_EQ(Standin::KeyPollSleeps(), 4);
}

}  // namespace
