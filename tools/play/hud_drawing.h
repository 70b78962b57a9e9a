// The HUD as the preview page and the workbench's page draw it: the game's
// 16:9 screen with each element as a labelled shape where the game has it,
// and beside it one row per element for its alpha, its state and its cause.
// One drawing for both pages, so they show the HUD alike.
#pragma once

#include <array>
#include <string>

#include "state/hud_element.h"
#include "timeline.h"

namespace Orlendi::Play {

// The style of the screen, its shapes and the rows.
extern const char* const HudDrawingStyle;
// The script that shows an element, on its shape and in its row, at an alpha
// and with a change (AddChangeJson's object): HudDrawing.showAlpha(shape,
// row, alpha), HudDrawing.showChange(row, change, initialWord),
// HudDrawing.showMoving(row, lastWritingChange, now) and
// HudDrawing.showMenu(slot, row, open); the meters, HudDrawing.showMeters(
// screen, health, oxygen, boostPack, vehicleBoost); HudDrawing.formatTime(ns)
// as the timeline writes a time.
extern const char* const HudDrawingScript;

// The screen (id "screen"), each shape (class "shape", data-element its name)
// at the opacity given, between 0 and 1 (not a number: 0).
std::string HudScreenMarkup(const std::array<float, ElementCount>& opacity);
// The rows (the list "causes", each row data-element its name): its name,
// alpha and bar, word and state, cause, since and note, all empty.
std::string ElementRowsMarkup();
// Where the element stands on the screen, in words.
const char* WhereOnScreen(HudElement element);

}  // namespace Orlendi::Play
