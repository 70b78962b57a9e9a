#include "hud_drawing.h"

#include <cmath>
#include <cstdio>

#include "timeline.h"

namespace Orlendi::Play {
namespace {

// Where an element stands on the game's screen, in percent of the screen's
// width and height from its top left corner, and the shape that stands for it:
//   TopCenterGroup           the compass, top centre
//   EnemyHealthHolder        an enemy's health bar, top, below the compass
//   CenterGroup              the crosshair, in the middle
//   HitAndKillIndicator      a ring around the crosshair
//   FloatingQuestMarkerBase  a quest marker out in the world, right of centre
//   RolloverWidget           the activate prompt, centre, below the crosshair
//   SocialCommandIcons       the companion commands, left, above the health
//   BottomLeftGroup          health and oxygen, bottom left
//   RightMeters              the ammunition and meters, bottom right
//   ButtonBackground         the sit-and-wait menu's panel, bottom centre
//   ButtonBar                that menu's buttons, on its panel
// Roughly where the game draws them: enough to see which part of the HUD moves.
// Each is drawn at its alpha while its menu is open (the sit-and-wait menu's
// two only while that menu is).
struct Placement {
  double left, top, width, height;
  const char* shape;  // the style that draws it
  const char* where;  // in words, beside its causes
  bool labelAbove;    // its name above the box; otherwise below
};

// No default: an element added to the table must be placed here.
Placement PlacementOf(HudElement element) {
  switch (element) {
    case HudElement::TopCenterGroup:
      return {32, 3, 36, 6, "compass", "top centre: the compass", false};
    case HudElement::BottomLeftGroup:
      return {3, 81, 24, 13, "vitals", "bottom left: health and oxygen", true};
    case HudElement::RightMeters:
      return {73, 77, 24, 17, "meters", "bottom right: ammunition and meters", true};
    case HudElement::CenterGroup:
      return {48, 46.5, 4, 7, "crosshair", "centre: the crosshair", false};
    case HudElement::HitAndKillIndicator:
      return {44, 39, 12, 22, "ring", "around the crosshair: hits and kills", true};
    case HudElement::RolloverWidget:
      return {41, 65, 18, 7, "prompt", "centre, low: the activate prompt", false};
    case HudElement::EnemyHealthHolder:
      return {38, 17, 24, 4, "enemy", "top: an enemy's health", false};
    case HudElement::FloatingQuestMarkerBase:
      return {67, 31, 4, 7, "marker", "in the world: a quest marker", false};
    case HudElement::SocialCommandIcons:
      return {3, 62, 15, 8, "icons", "left: companion commands", false};
    case HudElement::ButtonBar:
      return {34, 87, 32, 5.5, "buttons", "bottom centre: the sit-and-wait menu's buttons", false};
    case HudElement::ButtonBackground:
      return {30, 84.5, 40, 11.5, "panel", "bottom centre: under the sit-and-wait menu's buttons", true};
  }
  return {0, 0, 10, 10, "panel", "", false};
}

// What each shape holds inside, so that it reads as that part of the HUD.
const char* ShapeMarkup(std::string_view shape) {
  if (shape == "compass") return "<i>W</i><i>NW</i><b>N</b><i>NE</i><i>E</i>";
  // The meters show the values the page gives them (showMeters), full at first.
  if (shape == "vitals")
    return "<span class=\"meter health\" title=\"health\"><i></i></span>"
           "<span class=\"meter oxygen\" title=\"oxygen\"><i></i></span>";
  if (shape == "meters")
    return "<span class=\"ammo\">30 | 120</span><span class=\"meter fuel\" title=\"boost pack\"><i></i></span>"
           "<span class=\"meter boost\" title=\"vehicle boost\"><i></i></span>";
  if (shape == "prompt") return "<kbd>E</kbd> Activate";
  if (shape == "enemy") return "<span class=\"meter foe\"></span>";
  if (shape == "icons") return "<span></span><span></span><span></span>";
  if (shape == "buttons") return "<span>Wait 1 h</span><span>Wait 24 h</span><span>Back</span>";
  return "";
}

}  // namespace

const char* const HudDrawingStyle = R"css(
.screen{position:relative;aspect-ratio:16/9;overflow:hidden;
  border-radius:6px;border:1px solid #3b3f47;
  background:linear-gradient(#32475e 0,#6f8ba3 46%,#8c8a6c 50%,#5a5640 64%,#35321f 100%)}
.slot{position:absolute;border:1px dashed rgba(255,255,255,.28);border-radius:4px}
.slot>.label{position:absolute;left:-40px;right:-40px;text-align:center;font-size:11px;line-height:14px;
  color:#f4f4f0;text-shadow:0 0 3px #000,0 0 2px #000;white-space:nowrap;pointer-events:none}
.slot>.label.below{top:100%}
.slot>.label.above{bottom:100%}
.shape{position:absolute;inset:0;display:flex;align-items:center;justify-content:center;gap:6%;
  color:#fff;font-weight:600;text-shadow:0 0 2px #000}
.compass{border-bottom:2px solid #fff;background:repeating-linear-gradient(90deg,rgba(255,255,255,.9) 0 2px,
  transparent 2px 8%);background-size:100% 30%;background-repeat:no-repeat;background-position:bottom;
  justify-content:space-around;font-size:12px}
.compass b{color:#ffcf4a}
.vitals,.meters{flex-direction:column;align-items:stretch;justify-content:flex-end;padding:6%}
.meter{display:block;height:18%;border:1px solid rgba(0,0,0,.6);border-radius:3px;background:rgba(0,0,0,.35)}
.meter>i{display:block;height:100%;width:100%}
.health>i{background:#d8413a}
.oxygen>i{background:#47a7e6}
.fuel>i{background:#e8b03a}
.boost>i{background:#e0e0e0}
.foe{height:60%;width:100%;background:linear-gradient(90deg,#c0262d 55%,rgba(0,0,0,.45) 55%)}
.ammo{text-align:right;font-size:18px}
.crosshair::before,.crosshair::after{content:"";position:absolute;background:#fff;box-shadow:0 0 2px #000}
.crosshair::before{left:calc(50% - 1px);top:0;bottom:0;width:2px}
.crosshair::after{top:calc(50% - 1px);left:0;right:0;height:2px}
.ring{border:3px dashed #ff6b57;border-radius:50%}
.prompt{background:rgba(10,12,16,.75);border:1px solid #d9d9d9;border-radius:4px;font-size:13px}
.prompt kbd{border:1px solid #fff;border-radius:3px;padding:0 4px;margin-right:6px}
.marker{background:#ffcf4a;transform:rotate(45deg) scale(.7);border:2px solid #6b4b00}
.icons{gap:8%}
.icons span{width:22%;aspect-ratio:1;border-radius:50%;background:#7fd1b9;border:2px solid #134}
.buttons{gap:3%;font-size:12px;font-weight:500}
.buttons span{background:#e9e9e6;color:#111;text-shadow:none;border-radius:3px;padding:2px 8px}
.panel{background:rgba(8,10,14,.78);border-radius:4px}
#causes{margin:0;padding:0;list-style:none;font-size:12.5px;line-height:1.25}
.row{display:grid;grid-template-columns:15.5em 3em 1fr;column-gap:6px;padding:2px 4px;border-top:1px solid #2c3036}
.name{font-weight:600;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.alpha{font-variant-numeric:tabular-nums;text-align:right}
.bar{display:block;height:3px;background:#2e8b57;margin-top:2px;border-radius:2px;transform-origin:left}
.word{font-weight:600}
.why{grid-column:1/-1}
.what,.why{white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.cause{color:#d6d29a}
.since,.note{color:#a9aca8;font-variant-numeric:tabular-nums}
.note:not(:empty)::before{content:"\00b7  "}
.row.moving .word::after{content:" (on its way)";font-weight:400;color:#a9aca8}
.row.hand .word{color:#f0b44a}
.slot.closed{border-color:rgba(255,255,255,.12)}
.slot.closed>.shape{visibility:hidden}
.row.closed .name{color:#a9aca8}
)css";

const char* const HudDrawingScript = R"js(
'use strict';
const HudDrawing = (() => {
  const NsPerMs = 1e6;
  // As the timeline writes a time: milliseconds, never rounded up.
  function formatTime(ns) {
    const ms = Math.floor(ns / NsPerMs);
    return Math.floor(ms / 1000) + '.' + String(ms % 1000).padStart(3, '0') + 's';
  }
  function alphaText(alpha) { return alpha === null ? 'not a number' : String(Number(alpha.toPrecision(3))); }
  // The game shows an alpha between 0 and 1; not a number shows nothing.
  function showAlpha(shape, row, alpha) {
    const shown = alpha === null ? 0 : Math.min(1, Math.max(0, alpha));
    shape.style.opacity = String(shown);
    row.querySelector('.alpha').firstChild.nodeValue = alphaText(alpha);
    // Scaled rather than sized: the bar moves without laying the row out again.
    row.querySelector('.bar').style.transform = 'scaleX(' + shown + ')';
  }
  function showChange(row, change, initialWord) {
    const set = (name, text) => { row.querySelector('.' + name).textContent = text; };
    set('word', change ? change.word : initialWord);
    set('state', change ? change.state : 'at the start');
    set('cause', change && change.cause ? '(' + change.cause + ')' : '');
    set('note', change ? change.note : '');
    set('since', change ? 'since ' + formatTime(change.time) : '');
    // A line cut to the width of the panel keeps its whole text for the pointer.
    for (const part of row.querySelectorAll('.what,.why')) part.title = part.textContent;
    row.classList.toggle('hand', change !== null && change.byHand);
  }
  // `change`: the element's last change that writes, a fade under way until its last step.
  function showMoving(row, change, now) {
    row.classList.toggle('moving', change !== null && change.kind === 'fade' && now < change.lastStep);
  }
  // The game shows an element only while its menu is open.
  function showMenu(slot, row, open) {
    slot.classList.toggle('closed', !open);
    row.classList.toggle('closed', !open);
  }
  // Percentages; a vehicle's boost negative or null: none (out of a vehicle, or no value).
  function showMeters(screen, health, oxygen, boostPack, vehicleBoost) {
    const values = {health, oxygen, fuel: boostPack, boost: vehicleBoost};
    for (const [name, value] of Object.entries(values)) {
      const fill = screen.querySelector('.meter.' + name + '>i');
      fill.style.width = (value === null || value < 0 ? 0 : Math.min(100, value)) + '%';
    }
  }
  return {formatTime, showAlpha, showChange, showMoving, showMenu, showMeters};
})();
)js";

const char* WhereOnScreen(HudElement element) { return PlacementOf(element).where; }

std::string HudScreenMarkup(const std::array<float, ElementCount>& opacity) {
  std::string out = "<div class=\"screen\" id=\"screen\">\n";
  // In the table's order from its end, so that the buttons' panel lies under the buttons.
  for (int element = ElementCount - 1; element >= 0; --element) {
    const HudElementInfo& info = HudElements[element];
    const Placement place = PlacementOf(static_cast<HudElement>(element));
    char box[160];
    std::snprintf(box, sizeof(box), "left:%g%%;top:%g%%;width:%g%%;height:%g%%", place.left, place.top,
                  place.width, place.height);
    char shown[32];
    std::snprintf(shown, sizeof(shown), "%g",
                  std::isfinite(opacity[element]) ? std::fmin(1.0, std::fmax(0.0, opacity[element])) : 0.0);
    out += "<div class=\"slot\" style=\"" + std::string(box) + "\" title=\"" + MarkupEscape(info.name) +
           ", " + MarkupEscape(place.where) + "\">";
    out += "<div class=\"shape " + std::string(place.shape) + "\" data-element=\"" + MarkupEscape(info.name) +
           "\" style=\"opacity:" + shown + "\">" + ShapeMarkup(place.shape) + "</div>";
    out += "<span class=\"label " + std::string(place.labelAbove ? "above" : "below") + "\">" +
           MarkupEscape(info.name) + "</span></div>\n";
  }
  out += "</div>\n";
  return out;
}

std::string ElementRowsMarkup() {
  std::string out = "<ul id=\"causes\">\n";
  for (int element = 0; element < ElementCount; ++element) {
    const HudElementInfo& info = HudElements[element];
    const char* where = WhereOnScreen(static_cast<HudElement>(element));
    out += "<li class=\"row\" data-element=\"" + MarkupEscape(info.name) + "\" title=\"" +
           MarkupEscape(info.name) + ", " + MarkupEscape(where) + "\"><span class=\"name\">" +
           MarkupEscape(info.name) + "</span>";
    out += "<span class=\"alpha\"> <span class=\"bar\"></span></span>";
    out += "<span class=\"what\"><span class=\"word\"></span> <span class=\"state\"></span></span>";
    out +=
        "<span class=\"why\"><span class=\"cause\"></span> <span class=\"since\"></span> <span "
        "class=\"note\"></span></span></li>\n";
  }
  out += "</ul>\n";
  return out;
}

}  // namespace Orlendi::Play
