#include "report/version_record.h"

// Constant data, complete in the image: nothing writes it at run time.
extern "C" const Orlendi::PluginVersionRecord KelvarPlugin_Version = {
    1,
    (Orlendi::PluginVersionMajor << 24) | (Orlendi::PluginVersionMinor << 16),
    "Orlendi",
    "The Orlendi team",
    0,
    0,
    {0x010F0DE0},
    0,
    0,
    0,
};
