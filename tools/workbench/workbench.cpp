// The workbench's module: the plugin compiled for the page, the stand-in game
// linked to it, and the desk player and the check that the page runs on them.
// The page (page.js) and the headless player (play.js) call these functions
// through module.js; each text they give back is valid until the next call.
#include <emscripten.h>

#include <memory>
#include <optional>
#include <string>

#include "check_report.h"
#include "code_page.h"
#include "config/settings_table.h"
#include "config_check.h"
#include "controls.h"
#include "hud_drawing.h"
#include "ini_encoding.h"
#include "memory_folder.h"
#include "native_ini_file.h"
#include "orlendi_version.h"
#include "plugin_view.h"
#include "scenario.h"
#include "scenario_player.h"
#include "timeline.h"

namespace {

using namespace Orlendi;
using namespace Orlendi::Play;

std::string text;  // what the last call gives back
std::string bytes;

std::string_view View(const char* data, int length) {
  return std::string_view(data, length > 0 ? static_cast<std::size_t>(length) : 0);
}

void Key(std::string& out, const char* key) {
  out += '"';
  out += key;
  out += "\":";
}

// The two files as the game's reader and the check see them.
std::string iniBytes[2];
bool iniPresent[2] = {false, false};
constexpr const char* IniBaseNames[2] = {"Orlendi", "OrlendiCustom"};

int FileIndex(std::string_view baseName) { return baseName == IniBaseNames[1] ? 1 : 0; }

// The live play, one per module: the page makes a new module to start again.
std::unique_ptr<LivePlay> live;
Scenario liveScenario;
std::string liveStart;                                           // the scenario the play started with
std::vector<std::pair<std::int64_t, std::string>> liveCommands;  // every command added since, with its time
std::optional<Timeline> played;                                  // the headless play

// The play as a scenario: the one it started with, then each command at its
// time (after the start's last time: the page plays a scenario to its end
// before it takes commands), to the time played to.
std::string ScenarioOfThePlay() {
  std::string out = liveStart;
  if (!out.empty() && out.back() != '\n') out += '\n';
  out += "# played on in the workbench\n";
  char line[48];
  for (const auto& [time, command] : liveCommands) {
    std::snprintf(line, sizeof(line), "at %lldms ", static_cast<long long>(time / NsPerMs));
    out += line + command + "\n";
  }
  // Up to the moment played to, as the page played it.
  std::snprintf(line, sizeof(line), "at %lldms\n", static_cast<long long>(live->playedTo() / NsPerMs));
  return out + line;
}

// The bytes of a file of that encoding holding `text`: its mark, then its
// characters, as the editor the player wrote it with would save it.
std::string EncodeFile(const std::u16string& text, std::string_view encoding) {
  if (encoding == Check::EncodingName(Check::TextEncoding::Utf16Le) ||
      encoding == Check::EncodingName(Check::TextEncoding::Utf16Be)) {
    const bool little = encoding == Check::EncodingName(Check::TextEncoding::Utf16Le);
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
      const char low = static_cast<char>(unit & 0xFF);
      const char high = static_cast<char>(unit >> 8);
      out += little ? low : high;
      out += little ? high : low;
    }
    return out;
  }
  if (encoding == Check::EncodingName(Check::TextEncoding::Utf8))
    return "\xEF\xBB\xBF" + Check::Utf8FromUtf16(text);
  if (encoding == Check::EncodingName(Check::TextEncoding::Utf8NoMark)) return Check::Utf8FromUtf16(text);
  return Check::AnsiFromUtf16(text);
}

// The element's last change, or null before the first.
const AlphaChange* LastChange(const ElementLane& lane) {
  return lane.changes.empty() ? nullptr : &lane.changes.back();
}

void AddAlphaNumber(std::string& out, float alpha) {
  if (!std::isfinite(alpha)) {
    out += "null";
    return;
  }
  char number[32];
  std::snprintf(number, sizeof(number), "%.9g", static_cast<double>(alpha));
  out += number;
}

// What the page shows now: each element's alpha, and the parts that change
// less often, each with the number of its making so the page redraws a part
// only when it was made again: per element its last change, the latest
// events, sounds and boxes, the game's state and the key codes the plugin
// holds. A part is made again only when what it shows changed, so a frame
// costs what moved.
struct ViewPart {
  std::string json;
  std::uint64_t made = 0;
  void Make(std::string text) {
    json = std::move(text);
    ++made;
  }
};

struct ElementShown {
  std::size_t changes = 0;
  std::int64_t lastStep = 0;
  float reached = 0.0f;
  bool moving = false;
  bool operator==(const ElementShown&) const = default;
};

// What the controls show of the game's state (not where a number is moving to).
bool SameControls(const GameState& a, const GameState& b) {
  return a.values == b.values && a.none == b.none && a.hudBlocked == b.hudBlocked &&
         a.hudSuspended == b.hudSuspended && a.hudReady == b.hudReady && a.openMenus == b.openMenus &&
         a.keysDown == b.keysDown && a.objectMissing == b.objectMissing &&
         a.conditionHolds == b.conditionHolds;
}

struct LiveViewParts {
  std::array<ViewPart, ElementCount> elements;
  std::array<std::optional<ElementShown>, ElementCount> elementsShown;
  ViewPart log;
  std::array<std::size_t, 3> logShown{};
  bool logMade = false;
  ViewPart game;
  std::optional<GameState> gameShown;
  ViewPart keys;
};
LiveViewParts parts;

std::string ElementPart(const ElementLane& lane, bool moving) {
  std::string out = "{";
  Key(out, "initialWord");
  AddJsonString(out, InitialWord(lane));
  out += ',';
  // A fade the plugin is still moving has not ended yet: on its way, not cut short.
  Key(out, "moving");
  out += moving ? "true" : "false";
  out += ',';
  Key(out, "change");
  const AlphaChange* change = LastChange(lane);
  if (change != nullptr) {
    AddChangeJson(out, *change);
  } else {
    out += "null";
  }
  if (moving && change != nullptr && change->kind == ChangeKind::Fade) {
    out += ',';
    Key(out, "movingNote");
    AddJsonString(out,
                  "fade " + AlphaNumber(change->from) + " to " + AlphaNumber(change->alpha) + ", on its way");
  }
  out += '}';
  return out;
}

// The latest of each, newest last.
std::string LogPart(const Timeline& timeline) {
  constexpr std::size_t Latest = 8;
  const auto first = [](std::size_t size) { return size > Latest ? size - Latest : 0; };
  std::string out = "{";
  Key(out, "events");
  out += '[';
  for (std::size_t at = first(timeline.events.size()); at < timeline.events.size(); ++at) {
    if (at > first(timeline.events.size())) out += ',';
    out += "{\"time\":" + std::to_string(timeline.events[at].time) + ",\"text\":";
    AddJsonString(out, timeline.events[at].text);
    out += '}';
  }
  out += "],";
  Key(out, "sounds");
  out += '[';
  for (std::size_t at = first(timeline.sounds.size()); at < timeline.sounds.size(); ++at) {
    const PlayedSound& sound = timeline.sounds[at];
    if (at > first(timeline.sounds.size())) out += ',';
    out += "{\"time\":" + std::to_string(sound.time) + ",\"name\":";
    AddJsonString(out, sound.name);
    out += ",\"why\":";
    AddJsonString(out, sound.why);
    out += '}';
  }
  out += "],";
  Key(out, "boxes");
  out += '[';
  for (std::size_t at = first(timeline.boxes.size()); at < timeline.boxes.size(); ++at) {
    const ReportBox& box = timeline.boxes[at];
    if (at > first(timeline.boxes.size())) out += ',';
    out += "{\"time\":" + std::to_string(box.time) + ",\"caption\":";
    AddJsonString(out, box.caption);
    out += ",\"text\":";
    AddJsonString(out, box.text);
    out += ",\"yesNo\":";
    out += box.yesNo ? "true" : "false";
    out += ",\"answeredYes\":";
    out += box.answeredYes ? "true" : "false";
    out += '}';
  }
  out += "]}";
  return out;
}

void AddPart(std::string& out, const char* key, const ViewPart& part) {
  Key(out, key);
  out += "{\"made\":" + std::to_string(part.made) + ",\"part\":" + part.json + '}';
}

std::string LiveView() {
  const Timeline& timeline = live->result().timeline;
  const PluginView& plugin = live->plugin();
  std::string out = "{";
  Key(out, "now");
  out += std::to_string(live->playedTo());
  out += ',';
  Key(out, "ended");
  out += timeline.gameEnded ? "{\"time\":" + std::to_string(timeline.gameEnded->time) +
                                  ",\"exitCode\":" + std::to_string(timeline.gameEnded->exitCode) + "}"
                            : std::string("null");
  out += ',';
  Key(out, "alphas");
  out += '[';
  for (int element = 0; element < ElementCount; ++element) {
    if (element > 0) out += ',';
    AddAlphaNumber(out, CurrentAlpha(timeline, element));
  }
  out += "],";
  Key(out, "elements");
  out += '[';
  for (int element = 0; element < ElementCount; ++element) {
    const ElementLane& lane = timeline.lanes[element];
    const AlphaChange* change = LastChange(lane);
    const ElementShown shown{lane.changes.size(), change != nullptr ? change->lastStep : 0,
                             change != nullptr ? change->reached : 0.0f,
                             plugin.fades[static_cast<std::size_t>(element)].running};
    if (parts.elementsShown[element] != shown) {
      parts.elementsShown[element] = shown;
      parts.elements[element].Make(ElementPart(lane, shown.moving));
    }
    if (element > 0) out += ',';
    out += "{\"made\":" + std::to_string(parts.elements[element].made) +
           ",\"part\":" + parts.elements[element].json + '}';
  }
  out += "],";
  const std::array<std::size_t, 3> logShown{timeline.events.size(), timeline.sounds.size(),
                                            timeline.boxes.size()};
  if (!parts.logMade || parts.logShown != logShown) {
    parts.logMade = true;
    parts.logShown = logShown;
    parts.log.Make(LogPart(timeline));
  }
  AddPart(out, "log", parts.log);
  out += ',';
  if (!parts.gameShown || !SameControls(*parts.gameShown, live->game())) {
    parts.gameShown = live->game();
    std::string game;
    AddControlValues(game, live->game());
    parts.game.Make(std::move(game));
  }
  AddPart(out, "game", parts.game);
  out += ',';
  std::string keys;
  AddKeySettings(keys, plugin.global);
  if (keys != parts.keys.json) parts.keys.Make(std::move(keys));
  AddPart(out, "keys", parts.keys);
  out += '}';
  return out;
}

}  // namespace

extern "C" {

// --- what the page is built from ---

// The plugin's own tables that the page's controls are made from (controls.h).
EMSCRIPTEN_KEEPALIVE const char* workbench_tables() {
  text = "{";
  Key(text, "version");
  AddJsonString(text, ORLENDI_VERSION_TEXT);
  text += ',';
  AddControlTables(text);
  text += '}';
  return text.c_str();
}

// The HUD as the preview page draws it: {"style", "script", "screen", "rows"}.
EMSCRIPTEN_KEEPALIVE const char* workbench_drawing() {
  std::array<float, ElementCount> shown;
  shown.fill(1.0f);
  text = "{";
  Key(text, "style");
  AddJsonString(text, HudDrawingStyle);
  text += ',';
  Key(text, "script");
  AddJsonString(text, HudDrawingScript);
  text += ',';
  Key(text, "screen");
  AddJsonString(text, HudScreenMarkup(shown));
  text += ',';
  Key(text, "rows");
  AddJsonString(text, ElementRowsMarkup());
  text += '}';
  return text.c_str();
}

// --- the two ini files ---

// The game folder's ini file `baseName` ("Orlendi", "OrlendiCustom") holds
// `bytes` from now on, for the plugin's next reads and for the check.
EMSCRIPTEN_KEEPALIVE void workbench_write_ini(const char* baseName, const char* data, int length) {
  const int file = FileIndex(baseName);
  iniBytes[file] = std::string(View(data, length));
  iniPresent[file] = true;
  Standin::WriteFolderIni(baseName, iniBytes[file]);
}

EMSCRIPTEN_KEEPALIVE void workbench_remove_ini(const char* baseName) {
  const int file = FileIndex(baseName);
  iniBytes[file].clear();
  iniPresent[file] = false;
  Standin::RemoveFolderIni(baseName);
}

// The check of the two files as they stand: orlendi-check's --json report.
EMSCRIPTEN_KEEPALIVE const char* workbench_check() {
  std::optional<Check::IniFileText> texts[2];
  std::optional<OrlendiFuzz::ReaderFile> readers[2];
  for (int file = 0; file < 2; ++file) {
    if (!iniPresent[file]) continue;
    readers[file].emplace(iniBytes[file]);
    const OrlendiFuzz::ReaderFile* reader = &*readers[file];
    texts[file] = Check::IniFileText{
        Check::DecodeIniBytes(iniBytes[file]),
        [reader](std::string_view section, std::string_view key) { return reader->Deliver(section, key); }};
  }
  Check::CheckReport report;
  report.pluginFolder = "Data\\Kelvar\\Plugins\\";
  report.checkVersion = ORLENDI_VERSION_TEXT;
  if (!iniPresent[0] && !iniPresent[1]) {
    report.status = Check::CheckStatus::NoIniFile;
    report.problem = "there is no Orlendi.ini and no OrlendiCustom.ini";
  } else {
    Check::CheckIniTexts(report, texts[0], texts[1]);
  }
  text = Check::FormatJsonReport(report);
  return text.c_str();
}

// A file's text as the game's reader reads it (UTF-8 or UTF-16 after a
// byte-order mark, anything else byte for byte in the ANSI code page):
// {"encoding", "text"} with the text in UTF-8.
EMSCRIPTEN_KEEPALIVE const char* workbench_decode(const char* data, int length) {
  const Check::DecodedIni decoded = Check::DecodeIniBytes(View(data, length));
  text = "{";
  Key(text, "encoding");
  AddJsonString(text, Check::EncodingName(decoded.encoding));
  text += ',';
  Key(text, "text");
  AddJsonString(text, Check::Utf8FromUtf16(decoded.text));
  text += '}';
  return text.c_str();
}

// The text (UTF-8) as the bytes of a file in `encoding` (a name
// workbench_decode gives): the edited file saved as it was written.
EMSCRIPTEN_KEEPALIVE int workbench_encode(const char* utf8, int length, const char* encoding) {
  bytes = EncodeFile(Check::Utf16FromUtf8(View(utf8, length)), encoding);
  return static_cast<int>(bytes.size());
}
EMSCRIPTEN_KEEPALIVE const char* workbench_encoded() { return bytes.data(); }

// --- the live play ---

// Starts the game with the plugin, the scenario's events to come (empty: the
// game as it starts). 0: started; 1: the plugin did not start, 2: the
// scenario does not parse; workbench_text() then says why.
EMSCRIPTEN_KEEPALIVE int workbench_live_start(const char* scenario, int length, const char* fileName) {
  const ParseResult parsed = ParseScenario(View(scenario, length), fileName);
  if (parsed.error) {
    text = parsed.error->Message();
    return ExitBadInput;
  }
  liveScenario = parsed.scenario;
  liveStart = DecodeScenarioText(View(scenario, length));
  PlayOptions options;
  options.gameFolder = "C:\\Games\\Tavorin";
  options.answer = liveScenario.answer.value_or(BoxAnswer::No);
  options.everyKeySample = true;
  Timeline heading;
  heading.title = fileName;
  heading.gameFolder = options.gameFolder;
  for (int file = 0; file < 2; ++file)
    if (iniPresent[file]) heading.iniFiles.push_back(std::string(IniBaseNames[file]) + ".ini");
  live = std::make_unique<LivePlay>(liveScenario, options, std::move(heading));
  if (!live->result().started) {
    text = "the plugin did not start: " + live->result().failure;
    return ExitCannotPlay;
  }
  return ExitPlayed;
}

// Where the scenario the play started with ends: its last time and the tail
// that lets its last change reach the HUD; 0 when it names no time.
EMSCRIPTEN_KEEPALIVE double workbench_live_scenario_end() {
  return liveScenario.end > 0 ? static_cast<double>(liveScenario.end + PlayTail) : 0.0;
}

// One scenario command ("combat on", "key press 0x24 1.5s"), a millisecond
// after the time played to: the frame and the key sample of that very time
// are behind it, as they are for a scenario's line a millisecond later, so
// the play and its scenario (workbench_live_render) play alike. 0: added;
// 2: not a command, workbench_text() says why.
EMSCRIPTEN_KEEPALIVE int workbench_live_command(const char* command, int length) {
  const std::string_view line = View(command, length);
  // One line that acts now: a time of its own would play out of turn, and the
  // play's scenario could not say it.
  const std::string_view first = line.substr(
      line.find_first_not_of(" \t") == std::string_view::npos ? line.size() : line.find_first_not_of(" \t"));
  if (line.find_first_of("\r\n") != std::string_view::npos || first.rfind("at ", 0) == 0 ||
      first.rfind("wait ", 0) == 0) {
    text = "one command for now, on one line, without a time: " + std::string(line);
    return ExitBadInput;
  }
  const ParseResult parsed = ParseScenario(line, "command");
  if (parsed.error || parsed.scenario.events.empty()) {
    text = parsed.error ? parsed.error->Message() : "no command: " + std::string(line);
    return ExitBadInput;
  }
  const std::int64_t now = live->playedTo() + NsPerMs;
  liveCommands.emplace_back(now, std::string(line));
  for (ScenarioEvent event : parsed.scenario.events) {
    event.time += now;
    live->Add(std::move(event));
  }
  return ExitPlayed;
}

// Plays on to `ns` (since the game's data was loaded).
EMSCRIPTEN_KEEPALIVE void workbench_live_play_to(double ns) { live->PlayTo(static_cast<std::int64_t>(ns)); }

EMSCRIPTEN_KEEPALIVE const char* workbench_live_view() {
  text = LiveView();
  return text.c_str();
}

// The play so far: 0 its text timeline, 1 its preview page, 2 its chart,
// 3 the scenario that plays it again.
EMSCRIPTEN_KEEPALIVE const char* workbench_live_render(int kind) {
  if (kind == 3) {
    text = ScenarioOfThePlay();
    return text.c_str();
  }
  Timeline timeline = live->result().timeline;
  timeline.end = live->playedTo();
  text = kind == 1   ? RenderTimelineHtml(timeline)
         : kind == 2 ? RenderTimelineSvg(timeline)
                     : RenderTimelineText(timeline);
  return text.c_str();
}

// --- the headless play (play.js) ---

// Plays the scenario as orlendi-play does, once per module. Returns
// orlendi-play's exit code; workbench_output() then renders the play, or
// workbench_text() says why nothing was played.
EMSCRIPTEN_KEEPALIVE int workbench_play(const char* scenario, int length, const char* fileName,
                                        const char* gameFolder, int answerYes) {
  const ParseResult parsed = ParseScenario(View(scenario, length), fileName);
  if (parsed.error) {
    text = parsed.error->Message();
    return ExitBadInput;
  }
  PlayOptions options;
  options.gameFolder = gameFolder;
  options.answer = answerYes != 0 ? BoxAnswer::Yes : parsed.scenario.answer.value_or(BoxAnswer::No);
  PlayResult result = PlayScenario(parsed.scenario, options);
  if (!result.started) {
    text = "the plugin did not start: " + result.failure;
    return ExitCannotPlay;
  }
  played = std::move(result.timeline);
  return played->gameEnded ? ExitGameEnded : ExitPlayed;
}

// 0: the text timeline, 1: the preview page, 2: the chart.
EMSCRIPTEN_KEEPALIVE const char* workbench_output(int kind) {
  text = !played     ? std::string()
         : kind == 1 ? RenderTimelineHtml(*played)
         : kind == 2 ? RenderTimelineSvg(*played)
                     : RenderTimelineText(*played);
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* workbench_text() { return text.c_str(); }

}  // extern "C"
