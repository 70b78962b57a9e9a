// The three sinks that connect the plugin to the game's event sources.
#pragma once

#include "host/event_sink.h"

namespace Orlendi::OrlendiEvents {

// Player updates drive the evaluation, save/load events reload settings and restart the grace, and
// a game reset leaves a flag for a later evaluation; the three meet only in evaluationState.
class OrlendiMenus_PlayerUpdateEventClass final : public BSTEventSink<PlayerUpdateEvent> {
 public:
  BSEventNotifyControl OnEvent(const PlayerUpdateEvent* event,
                               BSTEventSource<PlayerUpdateEvent>* source) override;
};

// Settings are reloaded on each event, the forms only if PauseMenu or MainMenu is open when it
// arrives.
class OrlendiMenus_SaveLoadEventClass final : public BSTEventSink<SaveLoadEvent> {
 public:
  BSEventNotifyControl OnEvent(const SaveLoadEvent* event, BSTEventSource<SaveLoadEvent>* source) override;
};

class OrlendiMenus_GameResetEventClass final : public BSTEventSink<Events::GameResetEvent> {
 public:
  BSEventNotifyControl OnEvent(const Events::GameResetEvent* event,
                               BSTEventSource<Events::GameResetEvent>* source) override;
};

extern OrlendiMenus_PlayerUpdateEventClass playerUpdateSink;
extern OrlendiMenus_SaveLoadEventClass saveLoadSink;
extern OrlendiMenus_GameResetEventClass gameResetSink;

}  // namespace Orlendi::OrlendiEvents
