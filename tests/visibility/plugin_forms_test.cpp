// The lookup of the game objects the rules consult and of the plugin's own
// condition forms, with the yes/no report for missing game objects.
#include "visibility/plugin_forms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "config/element_settings.h"
#include "report/error_report.h"
#include "standin/fixed_strings.h"
#include "standin/forms.h"
#include "standin/image.h"
#include "standin/platform.h"
#include "state/evaluation_state.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// These seven ids and the activation slot are the eight things a load needs. The report numbers
// them in lookup order: override form 1, readiness 2, health 3, oxygen 4, boost pack 5, HUD watch
// 7 and presence check 8. Code 6 is the activation holder, which has no form id here because it is
// read from a slot.
constexpr std::uint32_t OverrideFormId = 0x24EF9C;
constexpr std::uint32_t ReadinessFormId = 0x3448;
constexpr std::uint32_t HealthFormId = 0x2D4;
constexpr std::uint32_t OxygenFormId = 0x2D5;
constexpr std::uint32_t BoostPackFormId = 0x24021;
constexpr std::uint32_t HudWatchFormId = 0x24465D;
constexpr std::uint32_t PresenceCheckFormId = 0x5627;

// One a HUD element, in element order: 0x808 to 0x810 for the nine the game has always had.
constexpr auto ConditionLocalIds = [] {
  // The array is as long as the plugin's own element count, so the lookup tests follow that count,
  // while the two helpers below compare the first nine entries.
  std::array<std::uint32_t, Orlendi::HudMenuElementCount> ids{};
  // The id follows from the index: element 0 is asked as 0x808, element 4 as 0x80C and element 8
  // as 0x810. The tests that remove a single form rely on this sum.
  for (std::size_t element = 0; element < ids.size(); ++element)
    ids[element] = 0x808 + static_cast<std::uint32_t>(element);
  return ids;
}();

// The whole text is compared literally, so the function name, the line number and the spelling are
// all part of what the plugin must produce. Several codes are joined with a comma and a space, as
// in "3, 5".
std::string ExpectedReport(const std::string& codes) {
  return "An error has occured in function Orlendi::LoadStaticVariables at line 931\n\n\n"
         "Error text: \n -> error when loading variables, error code: " +
         codes + "\n\n\nWould you like to exit?";
}

std::array<void*, 9> ConditionForms() {
  // The pointers are copied out, so a test can hold the result across a later load and compare the
  // two states.
  std::array<void*, 9> forms{};
  for (std::size_t element = 0; element < forms.size(); ++element)
    forms[element] = Orlendi::elementSettings[element].conditionForm;
  return forms;
}

std::array<void*, 9> DataFileForms() {
  std::array<void*, 9> forms{};
  for (std::size_t element = 0; element < forms.size(); ++element)
    forms[element] = Standin::FileForm(Standin::PluginDataFile, ConditionLocalIds[element]);
  return forms;
}

// A game with every object the plugin looks up and the plugin's data file loaded.
class PluginFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Standin::InstallHostImage();
    // With a null name, GetModuleHandleA gives the module of the running test program itself.
    Standin::AttachPlatform(GetModuleHandleA(nullptr));
    Standin::InstallFixedStrings();
    Standin::InstallForms();
    Standin::LoadGameForms();
    Standin::LoadPluginDataFile();
  }

  // A first good load, so that what a later call keeps or overwrites shows.
  void LoadOnce() {
    // A fatal assertion leaves just this helper, not the test that called it. The logs are emptied
    // afterwards so that later counts cover the calls of the test proper.
    ASSERT_TRUE(Orlendi::LoadStaticVariables());
    Standin::ClearFormLookups();
    Standin::ClearFixedStringLog();
    Standin::ClearMessageBoxes();
  }
};

TEST_F(PluginFormsTest, AllPresentStoresEveryObjectAndTheConditionForms) {
  EXPECT_TRUE(Orlendi::LoadStaticVariables());

  const Orlendi::PluginForms& forms = Orlendi::pluginForms;
  EXPECT_EQ(forms.overrideForm, Standin::GameForm(OverrideFormId));
  EXPECT_EQ(forms.readinessForm, Standin::GameForm(ReadinessFormId));
  EXPECT_EQ(forms.healthValueForm, Standin::GameForm(HealthFormId));
  EXPECT_EQ(forms.oxygenValueForm, Standin::GameForm(OxygenFormId));
  EXPECT_EQ(forms.boostPackValueForm, Standin::GameForm(BoostPackFormId));
  // The slot's value, the cell, not what the cell holds.
  EXPECT_EQ(forms.activationHolder, Standin::ActivationCell());
  EXPECT_EQ(forms.hudWatchValueForm, Standin::GameForm(HudWatchFormId));
  EXPECT_EQ(forms.presenceCheckForm, Standin::GameForm(PresenceCheckFormId));

  // The order is checked as well as the ids. The activation holder leaves no entry between boost
  // pack and HUD watch, since no id is looked up for it.
  EXPECT_THAT(Standin::LookedUpFormIds(),
              ElementsAre(OverrideFormId, ReadinessFormId, HealthFormId, OxygenFormId, BoostPackFormId,
                          HudWatchFormId, PresenceCheckFormId));
  EXPECT_EQ(ConditionForms(), DataFileForms());
  // The record for the sit and wait menu lies in the same settings array but must not be given a
  // condition form.
  EXPECT_EQ(Orlendi::elementSettings[Orlendi::SitWaitMenuSettingsRecord].conditionForm, nullptr);
  EXPECT_THAT(Standin::MessageBoxes(), IsEmpty());
}

TEST_F(PluginFormsTest, ConditionFormsAreAskedOfTheDataFileOneFixedStringEach) {
  ASSERT_TRUE(Orlendi::LoadStaticVariables());

  const std::vector<Standin::FileFormLookup> lookups = Standin::FileFormLookups();
  // The size is asserted before the loop because the loop indexes ConditionLocalIds with positions
  // from the lookup list.
  ASSERT_EQ(lookups.size(), ConditionLocalIds.size());
  for (std::size_t element = 0; element < lookups.size(); ++element) {
    SCOPED_TRACE(element);
    EXPECT_EQ(lookups[element].localId, ConditionLocalIds[element]);
    EXPECT_EQ(lookups[element].fileName, "Orlendi.esm");
    EXPECT_THAT(lookups[element].leading, ElementsAre(0u, 0u, 0u));
  }
  // The stand-in's lookup saw each name live; each was released afterwards.
  EXPECT_THAT(Standin::CreatedFixedStrings(),
              ElementsAreArray(std::vector<std::string>(ConditionLocalIds.size(), "Orlendi.esm")));
  EXPECT_EQ(Standin::ReleasedFixedStrings(), static_cast<int>(ConditionLocalIds.size()));
  // The release count alone would also match if one string were released twice and another never.
  // Zero live strings and zero bad releases together rule that out.
  EXPECT_EQ(Standin::LiveFixedStrings(), 0);
  EXPECT_EQ(Standin::BadFixedStringReleases(), 0);
}

// The activation holder needs a flag of its own because it cannot be named by a form id. The codes
// are written as they appear in the report, in ascending order.
struct MissingCase {
  const char* name;
  std::vector<std::uint32_t> missingIds;
  bool activationSlotNull;
  std::string codes;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of its raw contents.
void PrintTo(const MissingCase& row, std::ostream* out) { *out << row.name; }

class MissingObjectsTest : public PluginFormsTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingObjectsTest, ReportsTheirCodesAndKeepsTheConditionForms) {
  const MissingCase& row = GetParam();
  LoadOnce();
  // These pointers are taken before the data file changes, so the comparison at the end shows that
  // a failed load kept the old ones rather than looked them up again.
  const std::array<void*, 9> before = ConditionForms();
  // The data file changes too: a failed load must not look at it.
  Standin::RemoveFileForm(Standin::PluginDataFile, 0x808);
  for (std::uint32_t id : row.missingIds) Standin::RemoveGameForm(id);
  if (row.activationSlotNull) Standin::SetActivationHolderPresent(false);

  EXPECT_FALSE(Orlendi::LoadStaticVariables());

  const std::vector<Standin::MessageBoxRecord> boxes = Standin::MessageBoxes();
  // A load reports once, however many objects are missing. The assertion also guards the reads of
  // the first box below.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, ExpectedReport(row.codes));
  EXPECT_EQ(boxes[0].caption, Orlendi::ReportCaption());
  EXPECT_EQ(boxes[0].style, 0x00010004u);
  // No answer was queued here, so the report is shown and the call returns false without ending
  // the process.
  EXPECT_THAT(Standin::Terminations(), IsEmpty());

  // Every field is overwritten: the missing ones with null, the others found again.
  const struct {
    std::uint32_t id;
    void* stored;
  } fields[] = {
      {OverrideFormId, Orlendi::pluginForms.overrideForm},
      {ReadinessFormId, Orlendi::pluginForms.readinessForm},
      {HealthFormId, Orlendi::pluginForms.healthValueForm},
      {OxygenFormId, Orlendi::pluginForms.oxygenValueForm},
      {BoostPackFormId, Orlendi::pluginForms.boostPackValueForm},
      {HudWatchFormId, Orlendi::pluginForms.hudWatchValueForm},
      {PresenceCheckFormId, Orlendi::pluginForms.presenceCheckForm},
  };
  // The activation holder is checked apart from this loop, because it has no id to search for
  // among the missing ones.
  for (const auto& field : fields) {
    const bool missing =
        std::find(row.missingIds.begin(), row.missingIds.end(), field.id) != row.missingIds.end();
    EXPECT_EQ(field.stored, missing ? nullptr : Standin::GameForm(field.id)) << std::hex << field.id;
  }
  EXPECT_EQ(Orlendi::pluginForms.activationHolder,
            row.activationSlotNull ? nullptr : Standin::ActivationCell());

  EXPECT_EQ(ConditionForms(), before);
  // LoadOnce emptied the lookup log, so an entry here could come from the failed load alone.
  EXPECT_THAT(Standin::FileFormLookups(), IsEmpty());
  EXPECT_EQ(Standin::LiveFixedStrings(), 0);
}

// The rows cover single objects, pairs and all eight. In the row around the activation holder, ids
// give codes 5 and 7 and the null slot gives 6; the report must still list them as "5, 6, 7".
INSTANTIATE_TEST_SUITE_P(
    PluginForms, MissingObjectsTest,
    ::testing::Values(MissingCase{"Oxygen", {OxygenFormId}, false, "4"},
                      MissingCase{"HealthAndBoostPack", {HealthFormId, BoostPackFormId}, false, "3, 5"},
                      MissingCase{"ActivationSlotNull", {}, true, "6"},
                      MissingCase{"OverrideForm", {OverrideFormId}, false, "1"},
                      MissingCase{"PresenceCheckOnly", {PresenceCheckFormId}, false, "8"},
                      MissingCase{
                          "AroundTheActivationHolder", {BoostPackFormId, HudWatchFormId}, true, "5, 6, 7"},
                      MissingCase{"Everything",
                                  {OverrideFormId, ReadinessFormId, HealthFormId, OxygenFormId,
                                   BoostPackFormId, HudWatchFormId, PresenceCheckFormId},
                                  true,
                                  "1, 2, 3, 4, 5, 6, 7, 8"}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

TEST_F(PluginFormsTest, AnsweringYesEndsTheProcessWithExitCodeZero) {
  Standin::RemoveGameForm(OxygenFormId);
  // The answer has to be queued before the load, since the message box is answered inside that
  // call.
  Standin::QueueMessageBoxAnswer(IDYES);

  // The stand-in's TerminateProcess returns, so the call comes back here.
  Orlendi::LoadStaticVariables();

  ASSERT_EQ(Standin::MessageBoxes().size(), 1u);
  const std::vector<Standin::TerminateRecord> ends = Standin::Terminations();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].currentProcess);
  EXPECT_EQ(ends[0].exitCode, 0u);
}

TEST_F(PluginFormsTest, FailedFirstLoadLeavesNoConditionForms) {
  Standin::RemoveGameForm(HudWatchFormId);

  EXPECT_FALSE(Orlendi::LoadStaticVariables());

  // The extra parentheses keep the comma in the array type from being read as a separator between
  // macro arguments.
  EXPECT_EQ(ConditionForms(), (std::array<void*, 9>{}));
  EXPECT_EQ(Standin::MessageBoxes().size(), 1u);
}

TEST_F(PluginFormsTest, AFormMissingFromTheDataFileIsNoError) {
  // 0x80C is 0x808 plus 4, so the test also pins HitAndKillIndicator to element index 4.
  Standin::RemoveFileForm(Standin::PluginDataFile, 0x80C);

  EXPECT_TRUE(Orlendi::LoadStaticVariables());

  std::array<void*, 9> expected = DataFileForms();
  expected[static_cast<std::size_t>(Orlendi::HudElement::HitAndKillIndicator)] = nullptr;
  EXPECT_EQ(ConditionForms(), expected);
  EXPECT_THAT(Standin::MessageBoxes(), IsEmpty());
}

TEST_F(PluginFormsTest, AnUnloadedDataFileLeavesEveryElementWithoutConditionForm) {
  Standin::UnloadDataFile(Standin::PluginDataFile);

  // Condition forms are optional: even with none of them found the load succeeds, whereas a
  // missing game object makes it fail.
  EXPECT_TRUE(Orlendi::LoadStaticVariables());

  EXPECT_EQ(ConditionForms(), (std::array<void*, 9>{}));
  EXPECT_THAT(Standin::MessageBoxes(), IsEmpty());
}

TEST_F(PluginFormsTest, ALaterGoodLoadClearsAFormTheDataFileLost) {
  LoadOnce();
  // Without this check the final null could just mean that the form had never been stored.
  ASSERT_NE(Orlendi::elementSettings[4].conditionForm, nullptr);
  Standin::RemoveFileForm(Standin::PluginDataFile, 0x80C);

  EXPECT_TRUE(Orlendi::LoadStaticVariables());

  EXPECT_EQ(Orlendi::elementSettings[4].conditionForm, nullptr);
  // The neighbour, 0x808 plus 3, still has its form, so the load cleared one element and not the
  // whole table.
  EXPECT_EQ(Orlendi::elementSettings[3].conditionForm, Standin::FileForm(Standin::PluginDataFile, 0x80B));
}

TEST_F(PluginFormsTest, AGoodLoadAfterAFailedOneRefreshesEverything) {
  LoadOnce();
  Standin::RemoveGameForm(ReadinessFormId);
  Standin::RemoveFileForm(Standin::PluginDataFile, 0x810);
  // The two removals meet different fates: the readiness field becomes null at once, while element
  // 8 keeps its old pointer because a failed load stops before the data file.
  ASSERT_FALSE(Orlendi::LoadStaticVariables());
  ASSERT_EQ(Orlendi::pluginForms.readinessForm, nullptr);
  ASSERT_NE(Orlendi::elementSettings[8].conditionForm, nullptr);

  Standin::AddGameForm(ReadinessFormId);
  EXPECT_TRUE(Orlendi::LoadStaticVariables());

  EXPECT_EQ(Orlendi::pluginForms.readinessForm, Standin::GameForm(ReadinessFormId));
  EXPECT_EQ(Orlendi::elementSettings[8].conditionForm, nullptr);
  // LoadOnce cleared the earlier boxes, so the one counted here belongs to the failed load and the
  // good load after it added none.
  EXPECT_EQ(Standin::MessageBoxes().size(), 1u);
}

TEST_F(PluginFormsTest, AnEmptyActivationCellIsNoError) {
  // Only a null slot is missing; a cell that holds no object is the rules' business.
  Standin::SetActivationObjectPresent(false);

  EXPECT_TRUE(Orlendi::LoadStaticVariables());

  EXPECT_EQ(Orlendi::pluginForms.activationHolder, Standin::ActivationCell());
  EXPECT_THAT(Standin::MessageBoxes(), IsEmpty());
}

TEST_F(PluginFormsTest, RepeatedLoadsLeakNoFixedString) {
  for (int load = 0; load < 3; ++load) ASSERT_TRUE(Orlendi::LoadStaticVariables());
  Standin::RemoveGameForm(OxygenFormId);
  // The failed load stops before it creates a data file name, so the total stays at three loads of
  // one string an element, 27 for nine elements.
  ASSERT_FALSE(Orlendi::LoadStaticVariables());

  // The data file's name for each condition form of each of the three complete loads.
  EXPECT_EQ(Standin::CreatedFixedStrings().size(), 3 * ConditionLocalIds.size());
  EXPECT_EQ(Standin::LiveFixedStrings(), 0);
  EXPECT_EQ(Standin::BadFixedStringReleases(), 0);
}

}  // namespace
