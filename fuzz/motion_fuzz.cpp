// How the two files combine into each element's motion, natively, through
// the plugin's own settings load and MotionOf on two in-memory files read by
// a model of the game's reader. What must hold for every element:
// - it rests at or below where it shows, both in 0 to 1;
// - each time is whole milliseconds in 0 to 10000, the custom file's usable
//   value, else the default file's, else [Global]'s (combined the same way),
//   else 0;
// - each file's two opacities are taken together or not at all: a pair that
//   would show the element fainter than it rests leaves both as they were;
//   a section's unset one is [Global]'s, in that judgement and in the motion.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "config/element_motion.h"
#include "config/element_settings.h"
#include "config/ini_values.h"
#include "native_ini_file.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "motion: %s\n", what.c_str());
  std::abort();
}

// The two files in the plugin's order, default first.
template <class Use>
void EachFile(const OrlendiFuzz::IniFiles& files, Use use) {
  if (files.defaultFile) use(*files.defaultFile);
  if (files.customFile) use(*files.customFile);
}

std::int32_t ExpectedTime(const OrlendiFuzz::IniFiles& files, const char* section, const char* key,
                          std::int32_t unset) {
  std::int32_t time = unset;
  EachFile(files, [&](const OrlendiFuzz::ReaderFile& file) {
    if (const std::optional<std::int32_t> value = Orlendi::ParseIniTime(file.Deliver(section, key)))
      time = *value;
  });
  return time;
}

struct Opacities {
  float shown;
  float resting;
};

// Each file's pair of `section`, judged with `global` standing in for an
// unset one; [Global]'s own pair starts at 100/0, a section's unset.
Opacities ExpectedOpacities(const OrlendiFuzz::IniFiles& files, const char* section, Opacities start,
                            const Opacities* global) {
  Opacities pair = start;
  EachFile(files, [&](const OrlendiFuzz::ReaderFile& file) {
    const auto read = [&](const char* key) -> std::optional<float> {
      const std::string text = file.Deliver(section, key);
      return text.empty() ? std::nullopt : Orlendi::ParseIniPercent(text);
    };
    const std::optional<float> shown = read("fShownOpacityPercent");
    const std::optional<float> resting = read("fHiddenOpacityPercent");
    if (!shown && !resting) return;
    const auto standing = [&](float own, float other) {
      return own == Orlendi::UseGlobalPercent ? other : own;
    };
    const float judgedShown = shown.value_or(global ? standing(pair.shown, global->shown) : pair.shown);
    const float judgedResting =
        resting.value_or(global ? standing(pair.resting, global->resting) : pair.resting);
    if (judgedShown < judgedResting) return;
    if (shown) pair.shown = *shown;
    if (resting) pair.resting = *resting;
  });
  return pair;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const OrlendiFuzz::IniFiles files = OrlendiFuzz::SplitIniFiles(data, size);
  OrlendiFuzz::UseIniFiles(files);
  Orlendi::SettingsRecords records;
  Orlendi::BuildSettings(records);
  const char* const keys[] = {"tFadeIn", "tFadeOut", "tLinger"};
  std::int32_t global[3];
  for (int at = 0; at < 3; ++at) global[at] = ExpectedTime(files, "Global", keys[at], 0);
  const Opacities globalPair = ExpectedOpacities(files, "Global", {100.0f, 0.0f}, nullptr);
  if (records.global.fShownOpacityPercent != globalPair.shown ||
      records.global.fHiddenOpacityPercent != globalPair.resting)
    Fail("[Global] opacities " + std::to_string(records.global.fShownOpacityPercent) + "/" +
         std::to_string(records.global.fHiddenOpacityPercent) + ", not " + std::to_string(globalPair.shown) +
         "/" + std::to_string(globalPair.resting));

  for (std::size_t index = 0; index < Orlendi::ElementSettingsCount; ++index) {
    const Orlendi::ElementSettings& record = records.elements[index];
    const char* section = Orlendi::ElementSectionNames[index];
    const Orlendi::ElementMotion motion = Orlendi::MotionOf(record, records.global);
    const std::string where = std::string("[") + section + "] ";
    if (!(motion.restingAlpha >= 0.0f && motion.restingAlpha <= motion.shownAlpha &&
          motion.shownAlpha <= 1.0f))
      Fail(where + "rests at " + std::to_string(motion.restingAlpha) + " and shows at " +
           std::to_string(motion.shownAlpha));
    const std::int32_t times[] = {motion.fadeInMs, motion.fadeOutMs, motion.lingerMs};
    for (int at = 0; at < 3; ++at) {
      if (times[at] < 0 || times[at] > Orlendi::MaxIniTimeMs)
        Fail(where + keys[at] + " is " + std::to_string(times[at]));
      const std::int32_t own = ExpectedTime(files, section, keys[at], Orlendi::UseGlobalTime);
      const std::int32_t expected = own == Orlendi::UseGlobalTime ? global[at] : own;
      if (times[at] != expected)
        Fail(where + keys[at] + " is " + std::to_string(times[at]) + ", not " + std::to_string(expected));
    }
    const Opacities pair = ExpectedOpacities(
        files, section, {Orlendi::UseGlobalPercent, Orlendi::UseGlobalPercent}, &globalPair);
    if (record.fShownOpacityPercent != pair.shown || record.fHiddenOpacityPercent != pair.resting)
      Fail(where + "opacities " + std::to_string(record.fShownOpacityPercent) + "/" +
           std::to_string(record.fHiddenOpacityPercent) + ", not " + std::to_string(pair.shown) + "/" +
           std::to_string(pair.resting));
    const float shown = pair.shown == Orlendi::UseGlobalPercent ? globalPair.shown : pair.shown;
    const float resting = pair.resting == Orlendi::UseGlobalPercent ? globalPair.resting : pair.resting;
    if (motion.shownAlpha != shown / 100.0f || motion.restingAlpha != std::min(resting, shown) / 100.0f)
      Fail(where + "alphas that are not the opacities in effect over 100");
  }
  return 0;
}
