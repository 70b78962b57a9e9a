#include "recorded_rules.h"

#include <algorithm>
#include <string>

#include "visibility/rule_reading.h"

namespace Orlendi::Play {
namespace {

// Answers the reading's calls from the answers given: each call finds the
// first answer to the same function with the same argument.
class RecordedCalls {
 public:
  explicit RecordedCalls(const std::vector<Standin::GameAnswer>& answers) : answers_(answers) {}
  bool complete() const { return complete_; }

  bool IsMenuOpen(const std::string& name) { return Find("UiIsMenuOpen", 0, 0, &name) != 0.0; }
  // A form's value is answered for its form, every other value for the object it was asked of.
  float Ask(const GameValueInfo& value, void* object, void* form) {
    return static_cast<float>(Find(value.function, form != nullptr ? form : object));
  }
  std::uint32_t WeaponDrawnExclusion(void* player) {
    return static_cast<std::uint32_t>(Find("WeaponDrawnExclusionQuery", player));
  }
  bool FormNumberCheck(void* form, std::int32_t number) {
    return Find("FormNumberCheck", form, number) != 0.0;
  }
  void BuildConditionParams(void*, void*) {}
  bool EvaluateConditionList(void* list, void*) { return Find("EvaluateConditionList", list) != 0.0; }

 private:
  double Find(const char* query, const void* first, std::int64_t number = 0,
              const std::string* name = nullptr) {
    const auto match = [&](const Standin::GameAnswer& answer) {
      // A menu-tracking call of the same frame (before the update, or during it on another
      // thread) asks the same menus: its answers are not the pass's.
      if (answer.query != query || answer.inTracking) return false;
      if (name != nullptr) return answer.name == *name;
      return answer.first == reinterpret_cast<std::uintptr_t>(first) && answer.number == number;
    };
    const auto found = std::find_if(answers_.begin(), answers_.end(), match);
    if (found == answers_.end()) {
      complete_ = false;
      return 0.0;
    }
    return found->value;
  }

  const std::vector<Standin::GameAnswer>& answers_;
  bool complete_ = true;
};

}  // namespace

std::optional<JudgedPass> JudgeRecordedPass(const std::vector<Standin::GameAnswer>& answers, void* player,
                                            const PluginView& plugin, float vehicleBoost,
                                            const RevealMemory& reveals, std::int64_t now) {
  // The rules' reads begin with the menus and always ask the first value with a call of its own.
  const auto firstAsked =
      std::find_if(std::begin(GameValues), std::end(GameValues),
                   [](const GameValueInfo& value) { return value.read != GameRead::ByHand; });
  const bool rulesPass = std::any_of(answers.begin(), answers.end(), [&](const Standin::GameAnswer& answer) {
    return answer.query == firstAsked->function;
  });
  if (!rulesPass || player == nullptr) return std::nullopt;
  RecordedCalls calls(answers);
  const RuleKeys keys{plugin.keys.vehicleAimKeyDown, plugin.keys.lastWeaponUsageTime};
  JudgedPass pass;
  pass.snapshot = ReadRuleSnapshotFrom(calls, player, keys, vehicleBoost, plugin.elements, plugin.forms);
  if (!calls.complete()) return std::nullopt;
  pass.outcome = JudgeRules(plugin.global, plugin.elements, pass.snapshot, now, reveals);
  return pass;
}

}  // namespace Orlendi::Play
