// The timeline as a page that plays the HUD back: a 16:9 game screen with
// each element drawn where it stands in the game, at the alpha the DLL last
// wrote; play, pause, three speeds and a scrubber with the events marked on
// it; beside the screen the last event and, per element, the rules holding
// and why it last changed, as the text timeline says them. The meters show the
// scenario's values, and an element is drawn only while its menu is open, as
// in the game.
//
// One file with its style, script and data inline, and no address of any kind
// in it, so it opens from a mail attachment or a bug report as it is. The data
// is one JSON object; the script only looks values up in it (what the game
// shows at a time is the last write at or before it: a step at each write, as
// the game showed it, never a curve drawn between them).
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "hud_drawing.h"
#include "timeline.h"

namespace Orlendi::Play {

// The text is repaired first and then escaped byte by byte. The bytes of a multi-byte character
// are 0x80 or higher, so they match none of the escapes and go out unchanged. Quotes are added
// here, so callers pass bare text. JSON.parse in the page undoes the escapes, so the script sees
// the repaired text itself.
void AddJsonString(std::string& out, std::string_view text) {
  out += '"';
  // ValidUtf8 returns a string by value; the range-for keeps that temporary alive until the loop
  // ends.
  for (const char c : ValidUtf8(text)) {
    // Where char is signed, a byte such as 0xC3 is negative and would pass the test for less than
    // 0x20. As unsigned it stays 195, and the number printed below is the byte's own value.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      // A raw line break is not allowed inside a JSON string. The script needs it back after
      // parsing, because it splits a report box's text into lines there.
      out += "\\n";
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&' || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

namespace {

// An alpha as the float the DLL wrote, to its last digit; NaN and the
// infinities have no JSON number and are written null.
void AddAlpha(std::string& out, float alpha) {
  // The script passes a null on as the alpha or meter value; a bare nan or inf would make
  // JSON.parse reject the whole data object and leave the page without any playback.
  if (!std::isfinite(alpha)) {
    out += "null";
    return;
  }
  // Nine significant digits are enough to get the same float back: 0.1f is written 0.100000001.
  // The longest such text, with sign, point and exponent, is far below 32 characters.
  char text[32];
  std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(alpha));
  out += text;
}

// Nanoseconds as a plain integer. The script reads it as a double, which is exact up to 2^53,
// about 104 days of play.
void AddTime(std::string& out, std::int64_t ns) { out += std::to_string(ns); }

// The key is written as it stands, without escaping, so it has to be a plain literal. The comma
// before a key is the caller's job, since only the caller knows whether a member came before.
void AddKey(std::string& out, const char* key) {
  out += '"';
  out += key;
  out += "\":";
}

// These words are part of the contract with the script, which compares a change's kind with 'fade'
// and 'set' to find the changes that write an alpha. Renaming one here means changing it there
// too.
const char* KindName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Set:
      return "set";
    case ChangeKind::Fade:
      return "fade";
    case ChangeKind::Linger:
      return "linger";
    case ChangeKind::Still:
      return "still";
  }
  // Reached only by a value outside the enumerators above. The script would then count the change
  // as one that writes.
  return "set";
}

}  // namespace

// The words, causes and notes are composed here, so the script only displays them and needs no
// rules for levels or wording. Members are appended in a fixed order, and each one after the first
// is preceded by its comma.
void AddChangeJson(std::string& out, const AlphaChange& change) {
  out += '{';
  AddKey(out, "time");
  AddTime(out, change.time);
  out += ',';
  AddKey(out, "kind");
  AddJsonString(out, KindName(change.kind));
  out += ',';
  AddKey(out, "word");
  AddJsonString(out, ChangeWord(change));
  out += ',';
  AddKey(out, "state");
  AddJsonString(out, change.state);
  out += ',';
  AddKey(out, "cause");
  AddJsonString(out, ShownCause(change));
  out += ',';
  AddKey(out, "note");
  // The key is present for the other kinds too, with an empty string, so a reader need not test
  // whether it exists.
  AddJsonString(out, change.kind == ChangeKind::Fade ? FadeText(change) : std::string());
  out += ',';
  AddKey(out, "byHand");
  out += change.byHand ? "true" : "false";
  // Only a fade has a last step. For another kind the field may still hold its default 0, which
  // would read as a step at the start of the play. As the optional member comes last and brings
  // its own comma, the object is valid with or without it.
  if (change.kind == ChangeKind::Fade) {
    out += ',';
    AddKey(out, "lastStep");
    AddTime(out, change.lastStep);
  }
  out += '}';
}

namespace {

// Builds the object the script parses at load. The key names here and the properties read in the
// script have to match, as nothing checks them at build time. JSON allows no trailing comma, so
// each loop writes the separator before an item and leaves it out for the first. Free text goes
// through AddJsonString, because the result is placed in the page without further escaping.
std::string PlayData(const Timeline& timeline) {
  std::string out = "{";
  AddKey(out, "title");
  AddJsonString(out, timeline.title);
  out += ',';
  // The script clamps the play time to this value and rounds it up to whole milliseconds for the
  // scrubber's maximum: an end of 12.3456 s gives 12346 positions, and the last one is cut back to
  // 12.3456 s.
  AddKey(out, "end");
  AddTime(out, timeline.end);
  out += ",\n";
  AddKey(out, "elements");
  out += '[';
  // Lanes and HudElements share one index. The script finds an element's shape and its row by the
  // name written here, so the markup must use the same names.
  for (int element = 0; element < ElementCount; ++element) {
    const ElementLane& lane = timeline.lanes[element];
    out += element == 0 ? "\n{" : ",\n{";
    AddKey(out, "name");
    AddJsonString(out, HudElements[element].name);
    out += ',';
    // What the script shows while no write lies at or before the current time. With a first write
    // at 5 s, a search at 4 s gives index -1 and this value is drawn.
    AddKey(out, "initial");
    AddAlpha(out, lane.initialAlpha);
    out += ',';
    AddKey(out, "initialWord");
    AddJsonString(out, InitialWord(lane));
    out += ',';
    AddKey(out, "menuName");
    AddJsonString(out, HudElements[element].menu);
    out += ',';
    // The state before the first entry of "menu", used in the same way as the initial alpha is for
    // the writes.
    AddKey(out, "menuOpen");
    out += lane.menuOpenAtStart ? "true" : "false";
    out += ',';
    AddKey(out, "menu");
    out += '[';
    // Each entry is a pair [time, open] that the script reads by position, so the order of the two
    // matters. The times must ascend for its binary search.
    for (std::size_t at = 0; at < lane.menu.size(); ++at) {
      out += at == 0 ? "[" : ",[";
      AddTime(out, lane.menu[at].time);
      out += lane.menu[at].open ? ",true]" : ",false]";
    }
    out += "],\n";
    AddKey(out, "writes");
    out += '[';
    // Pairs [time, alpha] in ascending time, as the script's binary search needs. It looks for the
    // last entry at or before a time, so of two writes at the same time the later one in the list
    // wins: 0.5 and then 0, both at 2 s, show 0 from 2 s on.
    for (std::size_t at = 0; at < lane.writes.size(); ++at) {
      out += at == 0 ? "[" : ",[";
      AddTime(out, lane.writes[at].time);
      out += ',';
      AddAlpha(out, lane.writes[at].alpha);
      out += ']';
    }
    out += "],\n";
    AddKey(out, "changes");
    out += '[';
    // Lines that write nothing are included, since a row shows the latest change of any kind. The
    // script also keeps a list of just the set and fade changes, so that a fade still running is
    // found when a line that writes nothing came after it.
    for (std::size_t at = 0; at < lane.changes.size(); ++at) {
      if (at > 0) out += ",\n";
      AddChangeJson(out, lane.changes[at]);
    }
    out += "]}";
  }
  out += "],\n";
  AddKey(out, "events");
  out += '[';
  // Ascending times are needed here as well. When several events share the time of the latest one,
  // the script joins their texts with "; " in the last-event panel. A line of 0 gets no "line"
  // prefix there.
  for (std::size_t at = 0; at < timeline.events.size(); ++at) {
    const MarkedEvent& event = timeline.events[at];
    out += at == 0 ? "\n{" : ",\n{";
    AddKey(out, "time");
    AddTime(out, event.time);
    out += ',';
    AddKey(out, "line");
    out += std::to_string(event.line);
    out += ',';
    AddKey(out, "text");
    AddJsonString(out, event.text);
    out += '}';
  }
  out += "],\n";
  AddKey(out, "boxes");
  out += '[';
  // A box stays in the panel for 10 s of play time: one at 4 s is listed until just before 14 s.
  // On the scrubber, marks less than a pixel from the first of their group share one button, and a
  // box gives that button its colour before a sound or an event does.
  for (std::size_t at = 0; at < timeline.boxes.size(); ++at) {
    const ReportBox& box = timeline.boxes[at];
    out += at == 0 ? "\n{" : ",\n{";
    AddKey(out, "time");
    AddTime(out, box.time);
    out += ',';
    AddKey(out, "caption");
    AddJsonString(out, box.caption);
    out += ',';
    AddKey(out, "text");
    AddJsonString(out, box.text);
    out += ',';
    AddKey(out, "answer");
    // answeredYes counts only for a question; for an OK box it is not looked at.
    AddJsonString(out, box.yesNo ? (box.answeredYes ? "asked whether to exit, answered yes"
                                                    : "asked whether to exit, answered no")
                                 : "closed with OK");
    out += '}';
  }
  out += "],\n";
  AddKey(out, "sounds");
  out += '[';
  // The script lists the latest sound for 3 s of play time, so a second sound within that span
  // replaces the first in the panel. An empty "why" is left out there together with its brackets.
  for (std::size_t at = 0; at < timeline.sounds.size(); ++at) {
    const PlayedSound& sound = timeline.sounds[at];
    out += at == 0 ? "\n{" : ",\n{";
    AddKey(out, "time");
    AddTime(out, sound.time);
    out += ',';
    AddKey(out, "name");
    AddJsonString(out, sound.name);
    out += ',';
    AddKey(out, "why");
    AddJsonString(out, sound.why);
    out += '}';
  }
  out += "],\n";
  AddKey(out, "meters");
  out += '[';
  // Each reading is a flat array, the time first. While no reading lies at or before the current
  // time, the script leaves the meters as the markup drew them.
  for (std::size_t at = 0; at < timeline.meters.size(); ++at) {
    const MeterReading& reading = timeline.meters[at];
    out += at == 0 ? "[" : ",[";
    AddTime(out, reading.time);
    // The script drops the time and spreads the rest as the arguments of showMeters, so this order
    // is the order of its parameters. A negative vehicle boost is passed on as it is.
    for (const float value : {reading.health, reading.oxygen, reading.boostPack, reading.vehicleBoost}) {
      out += ',';
      AddAlpha(out, value);
    }
    out += ']';
  }
  out += "],\n";
  // The script tests this for truth before it compares times. An object is true even with time 0
  // and exit code 0, and null is false, so an end at the very start is not lost.
  AddKey(out, "gameEnded");
  if (timeline.gameEnded) {
    out += '{';
    AddKey(out, "time");
    AddTime(out, timeline.gameEnded->time);
    out += ',';
    AddKey(out, "exitCode");
    out += std::to_string(timeline.gameEnded->exitCode);
    out += '}';
  } else {
    out += "null";
  }
  out += "}";
  return out;
}

// The marks' strip is inset by 7px on both sides, half the 14px thumb, so a mark at 0% or 100%
// lies under the thumb's middle at that end of the track. The screen's width follows from the
// window's height less 150px for the controls and text: a height of 900px allows 750 * 16 / 9,
// about 1333px.
constexpr const char* Style = R"css(
*{box-sizing:border-box}
html,body{margin:0;height:100%}
body{background:#16181c;color:#e9e9e6;font:14px/1.35 system-ui,"Segoe UI",Roboto,"DejaVu Sans",sans-serif}
main{display:grid;grid-template-columns:minmax(0,1fr) minmax(20rem,36rem);gap:14px;padding:10px 12px;height:100%}
.stage{display:flex;flex-direction:column;gap:8px;min-width:0}
.screen{width:min(100%,calc((100vh - 150px)*16/9))}
.controls{display:flex;align-items:center;gap:10px;flex-wrap:wrap}
button{font:inherit;color:#e9e9e6;background:#2a2e35;border:1px solid #4a505a;border-radius:4px;padding:4px 10px;
  cursor:pointer}
button[aria-pressed=true]{background:#3e6fb0;border-color:#7aa7e0}
button:focus-visible,input:focus-visible{outline:2px solid #ffcf4a;outline-offset:2px}
#play{min-width:6.5em}
.speeds{display:flex;gap:4px}
.clock{font-variant-numeric:tabular-nums;font-size:15px;white-space:nowrap}
.scrub{position:relative;flex:1 1 18rem;min-width:12rem;padding-top:12px}
#scrubber{width:100%;margin:0;height:18px;-webkit-appearance:none;appearance:none;background:transparent}
#scrubber::-webkit-slider-runnable-track{height:6px;background:#3b3f47;border-radius:3px}
#scrubber::-webkit-slider-thumb{-webkit-appearance:none;width:14px;height:18px;margin-top:-6px;border-radius:3px;
  background:#e9e9e6;border:1px solid #111}
.marks{position:absolute;left:7px;right:7px;top:0;height:12px}
.mark{position:absolute;top:0;width:3px;height:10px;margin-left:-1px;padding:0;border:0;border-radius:0;
  background:#7aa7e0;cursor:pointer}
.mark.sound{background:#c59be0;top:2px;height:8px}
.mark.box{background:#e0664d}
.mark:focus-visible{outline:2px solid #ffcf4a;outline-offset:1px}
.keys,.title,.notes{margin:0;color:#a9aca8;font-size:12px;overflow-wrap:anywhere}
.title b{color:#e9e9e6}
.notes{color:#f0b44a}
aside{display:flex;flex-direction:column;gap:6px;min-height:0;overflow:auto}
.last{margin:0;padding:5px 8px;background:#1f2227;border-radius:4px;white-space:nowrap;overflow:hidden;
  text-overflow:ellipsis}
.last .time{color:#a9aca8;font-variant-numeric:tabular-nums}
@media (max-width:1000px){main{grid-template-columns:1fr;height:auto}.screen{width:100%}}
)css";

// The time "now", in nanoseconds, drives the page: seeking and playing change it, and render()
// looks the rest up again, so a jump back works like playing on. A frame adds the real time passed
// times the speed: 16 ms at a quarter speed is 4 ms of play. Pausing clears the last frame's
// stamp, so paused time is not added. shownChange avoids rebuilding a row whose change is the
// same; it starts at -2, because -1 already means "no change yet" and the first render must still
// draw that.
constexpr const char* Script = R"js(
'use strict';
(() => {
  const data = JSON.parse(document.getElementById('play-data').textContent);
  const byId = (id) => document.getElementById(id);
  const shapes = data.elements.map((e) => document.querySelector('.shape[data-element="' + e.name + '"]'));
  const slots = shapes.map((shape) => shape.parentElement);
  const screen = byId('screen');
  const rows = data.elements.map((e) => document.querySelector('.row[data-element="' + e.name + '"]'));
  const scrubber = byId('scrubber'), clock = byId('clock'), playButton = byId('play');
  const lastEvent = byId('last-event'), lastOther = byId('last-other');
  const NsPerMs = 1e6;
  // A sound or a box stays in the last-event panel this long after it came.
  const SoundShownNs = 3000 * NsPerMs, BoxShownNs = 10000 * NsPerMs;

  // The index of the last entry whose time is at or before t, or -1.
  function lastAtOrBefore(count, timeOf, t) {
    let low = 0, high = count;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (timeOf(middle) <= t) low = middle + 1; else high = middle;
    }
    return low - 1;
  }
  // What the game showed at t: the last value written at or before it.
  function writtenAt(element, t) {
    const i = lastAtOrBefore(element.writes.length, (k) => element.writes[k][0], t);
    return i < 0 ? element.initial : element.writes[i][1];
  }
  function menuOpenAt(element, t) {
    const i = lastAtOrBefore(element.menu.length, (k) => element.menu[k][0], t);
    return i < 0 ? element.menuOpen : element.menu[i][1];
  }
  const formatTime = HudDrawing.formatTime;

  // Each element's changes that write, for the fade under way whatever line is in force.
  const moves = data.elements.map((e) => e.changes.map((c, i) => i).filter((i) => e.changes[i].kind === 'fade' ||
                                                                               e.changes[i].kind === 'set'));

  // Every mark of the scrubber, in time order: the events, the sounds, the boxes.
  const markList = [
    ...data.events.map((e) => ({time: e.time, kind: 'event', text: (e.line > 0 ? 'line ' + e.line + ': ' : '') + e.text})),
    ...data.sounds.map((s) => ({time: s.time, kind: 'sound', text: 'sound ' + s.name})),
    ...data.boxes.map((b) => ({time: b.time, kind: 'box', text: 'report box "' + b.caption + '"'})),
  ].sort((a, b) => a.time - b.time);
  // One stop per time, for the arrow keys.
  const stops = [...new Set(markList.map((m) => m.time))];

  let now = 0, playing = false, speed = 1, lastStamp = null;
  const shownChange = data.elements.map(() => -2);

  function describeEvents(t) {
    const i = lastAtOrBefore(data.events.length, (k) => data.events[k].time, t);
    if (i < 0) return null;
    const at = data.events[i].time;
    const texts = data.events.filter((e) => e.time === at)
      .map((e) => (e.line > 0 ? 'line ' + e.line + ': ' : '') + e.text);
    return {time: at, text: texts.join('; ')};
  }

  function renderElement(index) {
    const element = data.elements[index], row = rows[index];
    HudDrawing.showAlpha(shapes[index], row, writtenAt(element, now));
    HudDrawing.showMenu(slots[index], row, menuOpenAt(element, now));
    const c = lastAtOrBefore(element.changes.length, (k) => element.changes[k].time, now);
    // The fade under way is the last change that writes, whatever line came since.
    const m = lastAtOrBefore(moves[index].length, (k) => element.changes[moves[index][k]].time, now);
    HudDrawing.showMoving(row, m < 0 ? null : element.changes[moves[index][m]], now);
    if (c === shownChange[index]) return;
    shownChange[index] = c;
    HudDrawing.showChange(row, c < 0 ? null : element.changes[c], element.initialWord);
  }

  function render() {
    data.elements.forEach((_, i) => renderElement(i));
    const meters = lastAtOrBefore(data.meters.length, (k) => data.meters[k][0], now);
    if (meters >= 0) HudDrawing.showMeters(screen, ...data.meters[meters].slice(1));
    clock.firstChild.nodeValue = formatTime(now);
    scrubber.value = String(Math.floor(now / NsPerMs));
    scrubber.setAttribute('aria-valuetext', formatTime(now));
    const event = describeEvents(now);
    lastEvent.querySelector('.time').textContent = event ? formatTime(event.time) : '';
    lastEvent.querySelector('.text').textContent = event ? event.text : 'none yet';
    // A sound and a box for a while after they came; the game's end from then on.
    const others = [];
    const sound = lastAtOrBefore(data.sounds.length, (k) => data.sounds[k].time, now);
    if (sound >= 0 && now - data.sounds[sound].time < SoundShownNs) {
      const s = data.sounds[sound];
      others.push(formatTime(s.time) + ' sound ' + s.name + (s.why ? ' (' + s.why + ')' : ''));
    }
    const box = lastAtOrBefore(data.boxes.length, (k) => data.boxes[k].time, now);
    if (box >= 0 && now - data.boxes[box].time < BoxShownNs) {
      const b = data.boxes[box];
      const text = b.text.split('\n').map((line) => line.trim()).filter((line) => line).join(' ');
      others.push(formatTime(b.time) + ' report box "' + b.caption + '", ' + b.answer + ': ' + text);
    }
    if (data.gameEnded && now >= data.gameEnded.time)
      others.push(formatTime(data.gameEnded.time) + ' the plugin ended the game (exit code ' +
                  data.gameEnded.exitCode + ')');
    lastOther.textContent = others.join(' \u00b7 ');
    lastOther.title = lastOther.textContent;
    lastOther.hidden = others.length === 0;
  }

  function seek(t) {
    now = Math.min(Math.max(t, 0), data.end);
    render();
  }

  function frame(stamp) {
    if (!playing) return;
    if (lastStamp !== null) now += (stamp - lastStamp) * NsPerMs * speed;
    lastStamp = stamp;
    if (now >= data.end) {
      now = data.end;
      setPlaying(false);
    }
    render();
    if (playing) requestAnimationFrame(frame);
  }

  function setPlaying(on) {
    if (on && now >= data.end) now = 0;
    playing = on;
    lastStamp = null;
    playButton.setAttribute('aria-pressed', String(on));
    playButton.textContent = on ? '\u275a\u275a Pause' : '\u25b6 Play';
    if (on) requestAnimationFrame(frame);
  }

  function step(forward) {
    const current = Math.floor(now / NsPerMs) * NsPerMs;
    const target = forward ? stops.find((t) => t > now) : [...stops].reverse().find((t) => t < current);
    seek(target === undefined ? (forward ? data.end : 0) : target);
  }

  playButton.addEventListener('click', () => setPlaying(!playing));
  document.querySelectorAll('button[data-speed]').forEach((button) => {
    button.addEventListener('click', () => {
      speed = Number(button.dataset.speed);
      document.querySelectorAll('button[data-speed]').forEach((b) => b.setAttribute('aria-pressed', String(b === button)));
    });
  });
  scrubber.max = String(Math.ceil(data.end / NsPerMs));
  scrubber.addEventListener('input', () => seek(Number(scrubber.value) * NsPerMs));

  // Space plays and pauses, wherever the focus is (it never presses the
  // focused button as well); the arrows step from mark to mark, Home and End
  // go to the ends.
  document.addEventListener('keydown', (e) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key === ' ') { if (!e.repeat) setPlaying(!playing); }
    else if (e.key === 'ArrowRight') step(true);
    else if (e.key === 'ArrowLeft') step(false);
    else if (e.key === 'Home') seek(0);
    else if (e.key === 'End') seek(data.end);
    else return;
    e.preventDefault();
  });
  document.addEventListener('keyup', (e) => { if (e.key === ' ') e.preventDefault(); });

  // The marks on the scrubber, each a button where its time lies on the
  // track; marks that would share a pixel are one, its title listing them.
  const marks = byId('marks');
  const MostListed = 12;
  const rank = {event: 0, sound: 1, box: 2};
  function placeMarks() {
    const width = marks.clientWidth;
    const groups = [];
    for (const mark of markList) {
      const x = data.end > 0 ? mark.time / data.end * width : 0;
      const last = groups[groups.length - 1];
      if (last && x - last.x < 1) last.marks.push(mark); else groups.push({x, marks: [mark]});
    }
    marks.replaceChildren(...groups.map((group) => {
      const button = document.createElement('button');
      button.type = 'button';
      const kind = group.marks.reduce((k, m) => (rank[m.kind] > rank[k] ? m.kind : k), 'event');
      button.className = 'mark ' + kind;
      button.style.left = (width > 0 ? group.x / width * 100 : 0) + '%';
      const lines = group.marks.slice(0, MostListed).map((m) => formatTime(m.time) + '  ' + m.text);
      if (group.marks.length > MostListed) lines.push('and ' + (group.marks.length - MostListed) + ' more');
      button.title = lines.join('\n');
      button.setAttribute('aria-label', lines.join('; '));
      button.addEventListener('click', () => seek(group.marks[0].time));
      return button;
    }));
  }
  placeMarks();
  new ResizeObserver(placeMarks).observe(marks);
  byId('end').textContent = formatTime(data.end);
  // The clock as wide as its longest time, so the track beside it never moves.
  clock.parentElement.style.width = (2 * formatTime(data.end).length + 3) + 'ch';
  seek(0);
})();
)js";

}  // namespace

// Puts the page together from top to bottom in the order the browser needs: styles, the elements,
// the data, then the scripts. The scripts run as soon as they are parsed and look up elements and
// data at once, so both must stand before them.
std::string RenderTimelineHtml(const Timeline& timeline) {
  std::string out;
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // The title is used three times, each escaped for its place: as markup here and in the paragraph
  // below the controls, and as a JSON string in the data.
  out += "<title>Orlendi preview: " + MarkupEscape(timeline.title) + "</title>\n";
  out += "<style>";
  // The shared drawing rules go first, so where two rules are equally specific the page's own,
  // added after them, win.
  out += HudDrawingStyle;
  out += Style;
  out += "</style>\n</head>\n<body>\n<main>\n<section class=\"stage\" aria-label=\"The game's screen\">\n";
  // The markup carries the starting alphas itself, so the screen is already right before the
  // script draws time 0.
  std::array<float, ElementCount> initial{};
  for (int element = 0; element < ElementCount; ++element)
    initial[element] = timeline.lanes[element].initialAlpha;
  // The script expects one .shape with a matching data-element for each element, and toggles the
  // menu on that shape's parent. A missing shape stops the script at load.
  out += HudScreenMarkup(initial);
  out += "<div class=\"controls\">\n";
  // The script does not set this button at load, so its label and pressed state must agree with
  // the script's start, which is paused.
  out += "<button id=\"play\" type=\"button\" aria-pressed=\"false\">&#9654; Play</button>\n";
  out += "<div class=\"speeds\" role=\"group\" aria-label=\"Speed\">";
  // The script turns data-speed into a number and multiplies the passed time by it. The button
  // marked as pressed has to be the one for the script's starting speed of 1.
  out += "<button type=\"button\" data-speed=\"0.25\" aria-pressed=\"false\">&frac14;&times;</button>";
  out += "<button type=\"button\" data-speed=\"1\" aria-pressed=\"true\">1&times;</button>";
  out += "<button type=\"button\" data-speed=\"4\" aria-pressed=\"false\">4&times;</button></div>\n";
  // The clock's span must not be empty: the script writes into its first child, the text node,
  // which exists only because of the 0.000s here. The end span may be empty, as its whole content
  // is set.
  out +=
      "<div class=\"clock\" aria-live=\"off\"><span id=\"clock\">0.000s</span> / <span "
      "id=\"end\"></span></div>\n";
  // The marks after the track: Tab goes from the track to its marks.
  out +=
      "<div class=\"scrub\"><input id=\"scrubber\" type=\"range\" min=\"0\" max=\"0\" step=\"1\" value=\"0\" "
      "aria-label=\"Time of play\"><div class=\"marks\" id=\"marks\" role=\"group\" aria-label=\"Marks\"></div></div>\n";
  out +=
      "</div>\n<p class=\"keys\">Space plays and pauses; &larr; and &rarr; step from mark to mark; Home and "
      "End go to the start and the end; Tab reaches each mark, Enter goes there. Marks: blue the scenario's "
      "events, violet sounds, red report boxes. Each element's opacity is the alpha the plugin last wrote, "
      "drawn while its menu is open; its line in orange: set by hand with the toggle key.</p>\n";
  out += "<p class=\"title\"><b>Orlendi preview</b> of " + MarkupEscape(timeline.title);
  if (!timeline.plugin.empty()) out += " with " + MarkupEscape(timeline.plugin);
  // The ini files are named only together with the folder they came from; without a folder the
  // list is not shown, even if it has entries.
  if (!timeline.gameFolder.empty()) {
    std::string files;
    // The separator goes in front of each name but the first, so two names a.ini and b.ini give
    // "a.ini, b.ini". An empty list leaves the string empty, which selects the wording for the
    // defaults below.
    for (const std::string& file : timeline.iniFiles) files += (files.empty() ? "" : ", ") + file;
    out += ", played in " + MarkupEscape(timeline.gameFolder) +
           " (settings: " + MarkupEscape(files.empty() ? "none, the built-in defaults" : files) + ")";
  }
  out += "</p>\n";
  // The full stop is added here, so the problem's text should come without one. The notes below
  // are printed with nothing after them.
  if (!timeline.recordsProblem.empty())
    out += "<p class=\"notes\">Causes not shown: " + MarkupEscape(timeline.recordsProblem) + ".</p>\n";
  for (const std::string& note : timeline.notes)
    out += "<p class=\"notes\">Note: " + MarkupEscape(note) + "</p>\n";
  out += "</section>\n<aside aria-label=\"What happened\">\n";
  // The script fills the two spans by their classes and leaves the words before them alone.
  out +=
      "<p class=\"last\" id=\"last-event\">Last event: <span class=\"time\"></span> <span "
      "class=\"text\"></span></p>\n";
  // Starts hidden, since the script shows it only while there is a sound, a box or the game's end
  // to tell.
  out += "<p class=\"last\" id=\"last-other\" hidden></p>\n";
  // The script looks for a .row with each element's name in here, and that row takes the element's
  // word, state and cause as the play moves on.
  out += ElementRowsMarkup();

  out += "</aside>\n</main>\n";
  // With this type the browser does not run the content but keeps it as text for the script to
  // parse. Entities are not decoded inside a script element, so the texts need JSON escapes here;
  // markup escapes would show up as literal &amp; in the page.
  out += "<script type=\"application/json\" id=\"play-data\">";
  out += PlayData(timeline);
  out += "</script>\n<script>";
  // Must come before the page's own script, which uses the HudDrawing object as soon as it starts.
  out += HudDrawingScript;
  out += Script;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace Orlendi::Play
