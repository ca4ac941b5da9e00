// The story dialogue: letterbox bars slide in, the characters of the cast
// slide and fade in one after the other, each says its line as word-wrapped
// text beside it, and the bars slide out again. One dialogue, the global
// gStoryCharacters, holds the cast for the whole run and plays the level
// stories and the epilogues.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvo {
class Font;
class Graphics;
class Image;
}  // namespace Orvo

constexpr const char* kStoryCastFile = "DATA\\STORY\\char.ini";

// Where a character stands and how opaque it and its text are.
struct StoryKey {
    float x = 0.0f, y = 0.0f;
    int alpha = 255;
};

struct StoryCharacter {
    StoryKey intro, show, outro;
    float balloonX = 0.0f, balloonY = 0.0f;
    float textX = 0.0f, textY = 0.0f;
    float textWidth = 0.0f, textHeight = 0.0f;
    Orvo::Image* image = nullptr;  // the image cache's
    std::string name;
    int align = 0;  // <= 0: text on the right, left-aligned; >= 1: on the left, right-aligned
};

struct StoryLine {
    std::string text;  // already looked up in the UI text table
    std::string character;
    uint32_t duration = 0;  // ms
};

enum StoryState : int {
    STORY_LOADED = 0,
    STORY_BARS_IN = 1,
    STORY_LINE_SHOWN = 2,
    STORY_CHANGE = 3,
    STORY_BARS_OUT = 4,
    STORY_FINISHED = 5,
};

struct StoryDialogue {
    std::vector<StoryCharacter> characters;
    Orvo::Image* balloon = nullptr;  // only its size places the text
    Orvo::Font* font = nullptr;
    std::vector<StoryLine> lines;
    uint32_t currentLine = 0;
    const StoryCharacter* currentCharacter = nullptr;
    uint32_t previousLine = 0;
    const StoryCharacter* previousCharacter = nullptr;
    int state = STORY_LOADED;
    uint8_t closeWithBars = 1;
    uint32_t changeTime = 0;  // ms
    uint32_t timer = 0;       // ms in the current state
};

// The game's one dialogue; made and filled by the loading procedure.
extern StoryDialogue* gStoryCharacters;

// Appends the cast of the file, then reads the balloon, the font and the
// change time; state 0, timer 0, closing with bars.
void LoadStoryCharacters(StoryDialogue& story, const std::string& castFile = kStoryCastFile);
// State 0 with the script's lines (sections "0", "1", ... while "char" is
// present and not empty).
void LoadStoryScript(StoryDialogue& story, const std::string& path);
void ClearStoryLines(StoryDialogue& story);
void StartStory(StoryDialogue& story, bool withBars, bool closeWithBars);
// One 10 ms step; true when the dialogue is finished or has no lines.
bool UpdateStory(StoryDialogue& story);
// Ends the shown line at once.
void NextStoryLine(StoryDialogue& story);
// The speaker on screen leaves and the dialogue ends.
void SkipStory(StoryDialogue& story);
bool IsStoryIdle(const StoryDialogue& story);
// The bars and the speakers of the state; drawn over the scene.
void DrawStory(const StoryDialogue& story, Orvo::Graphics& g);
const StoryCharacter* FindStoryCharacter(const StoryDialogue& story, const std::string& name);
// Runs of characters other than the space character.
int CountWords(const std::string& text);
// Slow at both ends: e = (sin(pi t - pi/2) + 1) / 2.
StoryKey EaseStoryKey(const StoryKey& from, const StoryKey& to, float t);
// How far a change of speaker is: timer / change time, and 1 (the end
// state) for a change time of 0.
float StoryChangeProgress(const StoryDialogue& story);
// The height of the bars for the state and timer.
int StoryBarHeight(const StoryDialogue& story);
