// StoryDialogue: the cast and script files, the state machine of bars,
// lines and changes of speaker, and its drawing.
#include "game/screens/story_dialogue.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "game/screens/story_ini.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/text.hpp"
#include "game/world/image_cache.hpp"

using Orvo::Color;
using Orvo::Graphics;
using Orvo::Rect;

StoryDialogue* gStoryCharacters = nullptr;

namespace {

constexpr float kStoryPi = 3.1415927f;
// Each UpdateStory call counts as 10 ms however long it really took, so the times below are in
// fact counts of calls.
constexpr int kTickMs = 10;
constexpr uint32_t kBarsTime = 1000;  // ms the bars take to slide in or out
constexpr int kBarHeight = 150;
// A line's time on screen grows with its length: five words stay for 2000 ms.
constexpr uint32_t kMsPerWord = 400;

// Null means there is no picture, be it for an empty name, a missing cache or a failed lookup, and
// callers have to allow for it. The image is borrowed from its cache entry.
Orvo::Image* CachedImage(const std::string& name)
{
    if (name.empty() || gImageCache == nullptr)
        return nullptr;
    cImageCacheEntry* entry = FindOrLoadImage(gImageCache, name.c_str(), 0);
    return entry != nullptr ? entry->image : nullptr;
}

// The prefix picks the position, so "intro" reads intro_x, intro_y and intro_alpha. A missing
// alpha reads as 0 and replaces the default of 255, which leaves the speaker invisible at that
// key.
void LoadStoryKey(const std::string& file, const std::string& section, const char* which, StoryKey& key)
{
    const std::string prefix = which;
    key.x = StoryIniFloat(file, section, prefix + "_x");
    key.y = StoryIniFloat(file, section, prefix + "_y");
    key.alpha = StoryIniInt(file, section, prefix + "_alpha");
}

// The key names have to match the files letter by letter, including "ballon" here and "baloon" in
// the main section, because a name that is not found quietly reads as 0 or empty.
void LoadStoryCharacter(const std::string& file, const std::string& section, StoryCharacter& c)
{
    c.name = StoryIniText(file, section, "name");
    c.image = CachedImage(StoryIniText(file, section, "image"));
    c.balloonX = StoryIniFloat(file, section, "ballon_x");
    c.balloonY = StoryIniFloat(file, section, "ballon_y");
    c.textX = StoryIniFloat(file, section, "text_x");
    c.textY = StoryIniFloat(file, section, "text_y");
    c.textWidth = StoryIniFloat(file, section, "text_sx");
    c.textHeight = StoryIniFloat(file, section, "text_sy");
    c.align = StoryIniInt(file, section, "align");
    LoadStoryKey(file, section, "intro", c.intro);
    LoadStoryKey(file, section, "show", c.show);
    LoadStoryKey(file, section, "outro", c.outro);
}

// An index past the end is normal here: after the last line currentLine equals the number of
// lines.
const StoryLine* LineAt(const StoryDialogue& story, uint32_t index)
{
    return index < story.lines.size() ? &story.lines[index] : nullptr;
}

// One speaker between two of its keys, with its line beside it. A speaker
// without image still says its line; without a font no text is written.
void DrawStoryCharacter(const StoryDialogue& story, Graphics& g, const StoryCharacter* c, const StoryLine* line,
                        const StoryKey StoryCharacter::*from, const StoryKey StoryCharacter::*to, float t)
{
    if (c == nullptr)
        return;
    // The two member pointers let one routine play intro to show, show to outro, or a speaker
    // standing still.
    const StoryKey k = EaseStoryKey(c->*from, c->*to, t);
    g.SetDrawMode(0);
    g.SetTintImages(true);
    // The colour stays set for the text below, so picture and words fade together.
    g.SetColor(Color(255, 255, 255, std::clamp(k.alpha, 0, 255)));
    const float w = c->image != nullptr ? float(c->image->GetWidth()) : 0.0f;
    // The width serves both axes.
    if (c->image != nullptr)
        g.DrawImageF(c->image, k.x - w / 2.0f, k.y - w / 2.0f);
    if (story.font == nullptr || line == nullptr)
        return;
    g.SetFont(story.font);
    const float bw = story.balloon != nullptr ? float(story.balloon->GetWidth()) : 0.0f;
    const float bh = story.balloon != nullptr ? float(story.balloon->GetHeight()) : 0.0f;
    // The balloon is not drawn. Its height only lifts the text box so that the box is placed from
    // the balloon's top edge.
    const int top = int(k.y - bh / 2.0f + c->balloonY + c->textY);
    const bool right = c->align <= 0;
    // The balloon offset is mirrored for the left side, but textX is added on both. With k.x 600,
    // w 100, balloonX 10, bw 300 and textX 5, the right side gives 665 and the left side 245.
    const int left = right ? int(k.x + w / 2.0f + c->balloonX + c->textX)
                           : int(k.x - w / 2.0f - c->balloonX - bw + c->textX);
    g.WriteWordWrapped(Rect(left, top, int(c->textWidth), int(c->textHeight)), line->text,
                       story.font->GetLineSpacing(), right ? -1 : 1);
}

}  // namespace

// The whole cast has to be loaded before StartStory, because the dialogue then keeps pointers into
// the characters vector and appending to it can move its elements.
void LoadStoryCharacters(StoryDialogue& story, const std::string& castFile)
{
    for (int i = 0;; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "char%d", i);
        // Sections run char0, char1 and so on, and the first one without a name ends the cast, so
        // a gap in the numbers hides everything after it.
        if (StoryIniText(castFile, section, "name").empty())
            break;
        StoryCharacter c;
        LoadStoryCharacter(castFile, section, c);
        story.characters.push_back(std::move(c));
    }
    story.balloon = CachedImage(StoryIniText(castFile, "main", "baloon"));
    story.font = FontByResourceName(StoryIniText(castFile, "main", "font"), nullptr);
    // A negative time would wrap to a huge unsigned one. With 0 a change ends on the next update.
    story.changeTime = uint32_t(std::max(StoryIniInt(castFile, "change", "time"), 0));
    story.state = STORY_LOADED;
    story.timer = 0;
    story.closeWithBars = 1;
}

// The speaker pointers and line numbers go together with the lines they refer to. The cast stays,
// and the dialogue counts as idle until new lines are loaded.
void ClearStoryLines(StoryDialogue& story)
{
    story.lines.clear();
    story.currentCharacter = story.previousCharacter = nullptr;
    story.currentLine = story.previousLine = 0;
}

// Replaces the lines but does not start them: in STORY_LOADED an update only advances the timer,
// so StartStory has to follow.
void LoadStoryScript(StoryDialogue& story, const std::string& path)
{
    story.state = STORY_LOADED;
    ClearStoryLines(story);
    story.timer = 0;
    for (int i = 0;; ++i) {
        const std::string section = std::to_string(i);
        StoryLine line;
        line.character = StoryIniText(path, section, "char");
        if (line.character.empty())
            break;
        const std::string key = StoryIniText(path, section, "text");
        line.text = key.empty() ? std::string() : GetDtmText(key);
        // Three words give 1200 ms. An empty text gives 0, and such a line ends on its first
        // update.
        line.duration = uint32_t(CountWords(line.text)) * kMsPerWord;
        story.lines.push_back(std::move(line));
    }
}

// Without bars the first speaker enters at once through STORY_CHANGE. Without lines the dialogue
// is idle whatever state is set here.
void StartStory(StoryDialogue& story, bool withBars, bool closeWithBars)
{
    story.previousCharacter = nullptr;
    story.previousLine = 0;
    story.currentLine = 0;
    story.currentCharacter = story.lines.empty() ? nullptr : FindStoryCharacter(story, story.lines[0].character);
    story.timer = 0;
    story.closeWithBars = closeWithBars ? 1 : 0;
    story.state = withBars ? STORY_BARS_IN : STORY_CHANGE;
}

// Idleness is tested before the step, so the call that reaches STORY_FINISHED still returns false
// and the next one returns true.
bool UpdateStory(StoryDialogue& story)
{
    if (IsStoryIdle(story))
        return true;
    story.timer += kTickMs;
    const uint32_t count = uint32_t(story.lines.size());
    switch (story.state) {
    case STORY_BARS_IN:
        if (story.timer >= kBarsTime) {
            story.state = STORY_CHANGE;
            story.timer = 0;
        }
        break;
    case STORY_LINE_SHOWN: {
        const StoryLine* line = LineAt(story, story.currentLine);
        if (line == nullptr || story.timer > line->duration)
            NextStoryLine(story);
        break;
    }
    case STORY_CHANGE:
        // The same state serves the entrance, the changes between speakers and the last exit. Only
        // when no line is left does it lead to the bars or straight to the end.
        if (story.timer >= story.changeTime) {
            story.timer = 0;
            if (story.currentLine < count)
                story.state = STORY_LINE_SHOWN;
            else
                story.state = story.closeWithBars != 0 ? STORY_BARS_OUT : STORY_FINISHED;
        }
        break;
    case STORY_BARS_OUT:
        if (story.timer >= kBarsTime)
            story.state = STORY_FINISHED;
        break;
    default: break;
    }
    return false;
}

// The current speaker and line become the previous ones, so that DrawStory can slide one out while
// the next comes in. After the last of three lines previousLine is 2, currentLine is 3 and nobody
// is entering.
void NextStoryLine(StoryDialogue& story)
{
    const uint32_t count = uint32_t(story.lines.size());
    const uint32_t a = story.currentLine;
    if (a >= count)
        return;
    story.timer = 0;
    story.previousCharacter = story.currentCharacter;
    story.previousLine = a;
    story.currentLine = a + 1;
    story.currentCharacter = a + 1 < count ? FindStoryCharacter(story, story.lines[a + 1].character) : nullptr;
    story.state = STORY_CHANGE;
}

// Jumps past all remaining lines, so the change that follows only shows the exit. A second call
// finds currentLine at the count and does not restart it.
void SkipStory(StoryDialogue& story)
{
    const uint32_t count = uint32_t(story.lines.size());
    if (story.currentLine >= count)
        return;
    story.previousCharacter = story.currentCharacter;
    story.previousLine = story.currentLine;
    story.timer = 0;
    story.currentLine = count;
    story.currentCharacter = nullptr;
    story.state = STORY_CHANGE;
}

bool IsStoryIdle(const StoryDialogue& story) { return story.state == STORY_FINISHED || story.lines.empty(); }

// Names are compared exactly, and the first match wins. For an unknown name the line still runs
// its full time, but nothing of it is drawn.
const StoryCharacter* FindStoryCharacter(const StoryDialogue& story, const std::string& name)
{
    for (const StoryCharacter& c : story.characters)
        if (c.name == name)
            return &c;
    return nullptr;
}

// Only the space separates words: "well - done" counts as 3, while two words joined by a line
// break count as 1.
int CountWords(const std::string& text)
{
    int words = 0;
    bool inWord = false;
    for (char c : text) {
        if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

StoryKey EaseStoryKey(const StoryKey& from, const StoryKey& to, float t)
{
    // Gives 0 at t 0, about 0.15 at 0.25, 0.5 at 0.5 and 1 at 1.
    const float e = (std::sin(kStoryPi * t - kStoryPi / 2.0f) + 1.0f) * 0.5f;
    StoryKey out;
    out.x = from.x + (to.x - from.x) * e;
    out.y = from.y + (to.y - from.y) * e;
    // The fraction is cut off: halfway from 0 to 255 gives 127.
    out.alpha = int(float(from.alpha) + e * float(to.alpha - from.alpha));
    return out;
}

float StoryChangeProgress(const StoryDialogue& story)
{
    if (story.changeTime == 0)
        return 1.0f;
    return std::min(float(story.timer) / float(story.changeTime), 1.0f);
}

int StoryBarHeight(const StoryDialogue& story)
{
    switch (story.state) {
    // The timer is capped before the arithmetic, so the height stays within 0 to 150 and the
    // unsigned subtraction for the closing bars cannot wrap. At 500 ms both directions give 75.
    case STORY_BARS_IN: return int(std::min(story.timer, kBarsTime) * kBarHeight / kBarsTime);
    case STORY_BARS_OUT: return int((kBarsTime - std::min(story.timer, kBarsTime)) * kBarHeight / kBarsTime);
    case STORY_LINE_SHOWN:
    case STORY_CHANGE: return kBarHeight;
    default: return 0;
    }
}

void DrawStory(const StoryDialogue& story, Graphics& g)
{
    if (story.state == STORY_LOADED || story.state == STORY_FINISHED || story.lines.empty())
        return;
    g.SetDrawMode(0);
    g.SetTintImages(true);
    g.SetColor(Color(0, 0, 0, 255));
    const int h = StoryBarHeight(story);
    g.FillRect(0, 0, 800, h);
    g.FillRect(0, 600 - h, 800, h);
    const uint32_t count = uint32_t(story.lines.size());
    if (story.state == STORY_LINE_SHOWN) {
        // With show as both ends the easing changes nothing, so the speaker stands still.
        DrawStoryCharacter(story, g, story.currentCharacter, LineAt(story, story.currentLine), &StoryCharacter::show,
                           &StoryCharacter::show, 0.0f);
    } else if (story.state == STORY_CHANGE) {
        const float p = StoryChangeProgress(story);
        // At the first change currentLine is 0 and nobody leaves; after the last line it equals
        // count and nobody enters. In between both are drawn with the same progress, the entering
        // speaker on top.
        const bool leaving = story.currentLine >= count || story.currentLine > 0;
        const bool entering = story.currentLine < count;
        if (leaving)
            DrawStoryCharacter(story, g, story.previousCharacter, LineAt(story, story.previousLine),
                               &StoryCharacter::show, &StoryCharacter::outro, p);
        if (entering)
            DrawStoryCharacter(story, g, story.currentCharacter, LineAt(story, story.currentLine),
                               &StoryCharacter::intro, &StoryCharacter::show, p);
    }
    g.SetTintImages(false);
}
