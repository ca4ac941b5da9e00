/*
 * Wraps the INI reader, which reports success and leaves numbers in globals, so that callers
 * simply get a value back.
 */
#include "game/screens/story_ini.hpp"

#include "game/world/ini_reader.hpp"

std::string StoryIniText(const std::string& file, const std::string& section, const std::string& key)
{
    char text[513] = {};
    // The reader writes max + 1 bytes.
    if (!IniGetString(file, section, key, text, int(sizeof text) - 1))
        return {};
    return text;
}

int StoryIniInt(const std::string& file, const std::string& section, const std::string& key)
{
    // The global is read right after the successful call, before another read can replace it.
    return IniGetInt(file, section, key) ? int(gIniInt) : 0;
}

float StoryIniFloat(const std::string& file, const std::string& section, const std::string& key)
{
    return IniGetFloat(file, section, key) ? gIniFloat : 0.0f;
}
