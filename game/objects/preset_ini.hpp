// Typed reads of a kind's preset INI file for the level objects: a missing
// key reads as 0 or empty, never as the constructor's value.
#pragma once

#include <cstdint>
#include <string>

#include "game/world/ini_reader.hpp"

inline float PresetIniFloat(const std::string& file, const char* section, const char* key)
{
    return IniGetFloat(file, section, key) ? gIniFloat : 0.0f;
}

inline int32_t PresetIniInt(const std::string& file, const char* section, const char* key)
{
    return IniGetInt(file, section, key) ? gIniInt : 0;
}

// A name of at most 512 characters, kept to its first 31 (the game's
// 32-byte name fields); empty when missing or longer.
inline std::string PresetIniName(const std::string& file, const char* section, const char* key)
{
    char text[513] = {};
    if (!IniGetString(file, section, key, text, 512))
        return std::string();
    return std::string(text).substr(0, 31);
}
