// A planted fault for the layer check's own test: config/ reaching up into hud/.
#pragma once

#include "host/addresses.h"
#include "hud/key_poll.h"
