// The plugin's ini access for the natively built fuzz targets, in place of
// src/config/ini_file.cpp: the two files are bytes in memory, and each value
// is what the model of the game's reader delivers. The plugin's settings load
// runs on it unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "reader_model.h"

namespace OrlendiFuzz {

struct IniFiles {
  std::optional<ReaderFile> defaultFile;  // Orlendi.ini; nothing: absent
  std::optional<ReaderFile> customFile;   // OrlendiCustom.ini
  std::string defaultBytes, customBytes;
};

// A fuzz input as the two files: its first byte says which are present (bit 0
// Orlendi.ini, bit 1 OrlendiCustom.ini), the rest is Orlendi.ini's bytes, a
// byte 0x1F, and OrlendiCustom.ini's bytes.
IniFiles SplitIniFiles(const std::uint8_t* data, std::size_t size);

// The files the plugin's ReadIniString and IniFileExists see from now on.
void UseIniFiles(const IniFiles& files);

}  // namespace OrlendiFuzz
