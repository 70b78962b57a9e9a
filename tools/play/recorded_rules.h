// The rules of one of the plugin's passes, judged again afterwards by the
// plugin's own reading and judging, from the very answers the stand-in game
// gave that pass.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game_answers.h"
#include "plugin_view.h"
#include "visibility/rules.h"

namespace Orlendi::Play {

struct JudgedPass {
  RuleSnapshot snapshot;
  RuleOutcome outcome;
};

// The pass whose answers `answers` holds, judged at `now` with what the
// plugin held then, the boost value as the pass took it (`vehicleBoost`: the
// game may have handed over another since) and what its reveals remembered
// before the pass; nothing
// when the answers hold no rules pass (a guard or the apply phase ended it)
// or lack one the reading asks for.
std::optional<JudgedPass> JudgeRecordedPass(const std::vector<Standin::GameAnswer>& answers, void* player,
                                            const PluginView& plugin, float vehicleBoost,
                                            const RevealMemory& reveals, std::int64_t now);

}  // namespace Orlendi::Play
