// INI reads of the story, scene and tutorial files: a missing number reads
// as 0 and a missing string as empty.
#pragma once

#include <string>

std::string StoryIniText(const std::string& file, const std::string& section, const std::string& key);
int StoryIniInt(const std::string& file, const std::string& section, const std::string& key);
float StoryIniFloat(const std::string& file, const std::string& section, const std::string& key);
