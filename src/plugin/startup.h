// Start-up once the loader reports that the game's data is loaded.
#pragma once

#include "host/loader.h"

namespace Orlendi {

void HandleOnPostDataLoad(LoaderMessage* message);

}  // namespace Orlendi
