// A scenario played through the workbench's build without a page: the same
// desk player as orlendi-play, on the plugin compiled for the page and the
// stand-in game linked to it. play.js runs it under node.
#include <emscripten.h>

#include <optional>
#include <string>

#include "memory_folder.h"
#include "scenario.h"
#include "scenario_player.h"
#include "timeline.h"

namespace {

std::optional<Orlendi::Play::Timeline> played;
std::string output;

}  // namespace

extern "C" {

// The game folder's ini file `baseName` ("Orlendi", "OrlendiCustom"): `bytes`
// as the file holds them.
EMSCRIPTEN_KEEPALIVE void workbench_write_ini(const char* baseName, const char* bytes, int length) {
  Standin::WriteFolderIni(baseName, std::string_view(bytes, static_cast<std::size_t>(length)));
}

// Plays the scenario, once per module. Returns the exit code orlendi-play
// gives; workbench_output() then renders what was played, or gives the line
// that says why nothing was.
EMSCRIPTEN_KEEPALIVE int workbench_play(const char* scenario, int length, const char* fileName,
                                        const char* gameFolder, int answerYes) {
  using namespace Orlendi::Play;
  const ParseResult parsed =
      ParseScenario(std::string_view(scenario, static_cast<std::size_t>(length)), fileName);
  if (parsed.error) {
    output = parsed.error->Message() + "\n";
    return ExitBadInput;
  }
  PlayOptions options;
  options.gameFolder = gameFolder;
  options.answer = answerYes != 0 ? BoxAnswer::Yes : parsed.scenario.answer.value_or(BoxAnswer::No);
  PlayResult result = PlayScenario(parsed.scenario, options);
  if (!result.started) {
    output = "the plugin did not start: " + result.failure + "\n";
    return ExitCannotPlay;
  }
  played = std::move(result.timeline);
  return played->gameEnded ? ExitGameEnded : ExitPlayed;
}

// 0: the text timeline, 1: the preview page, 2: the chart; the failure's line
// when nothing was played.
EMSCRIPTEN_KEEPALIVE const char* workbench_output(int kind) {
  using namespace Orlendi::Play;
  if (played) {
    output = kind == 1   ? RenderTimelineHtml(*played)
             : kind == 2 ? RenderTimelineSvg(*played)
                         : RenderTimelineText(*played);
  }
  return output.c_str();
}

}  // extern "C"
