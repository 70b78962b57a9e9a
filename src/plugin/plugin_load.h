// The load function the loader calls once, and what it records for the plugin.
#pragma once

#include <cstdint>

#include "host/loader.h"

namespace Orlendi {

// The handle the loader assigned to this plugin; passed back when the listener
// is registered. 0 until the load function runs.
extern std::uint32_t pluginHandle;

}  // namespace Orlendi

// Exported by its plain name (Orlendi.def). True once the listener for the
// loader's messages is registered; a failure before that ends the process with
// a fatal report.
extern "C" bool KelvarPlugin_Load(const Orlendi::LoaderInterface* loader);
