#include "host/loader.h"

// Placeholder until the load steps land.
extern "C" bool KelvarPlugin_Load(const Orlendi::LoaderInterface*) { return false; }
