// The story dialogue: its timings, changes of speaker, skipping, the cast
// and script files, and the bars and speakers it draws.
#include <gtest/gtest.h>

#include <string>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/screens/story_dialogue.hpp"
#include "game/ui/dtm_database.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// Drives the story dialogue as a state machine in steps of 10 ms and checks how many steps each
// state takes, then its files and its drawing. With bars the states run from bars in, through a
// change and a shown line for each line, to a last change, bars out and finished. The fixture sets
// up a cast of two; Say adds lines and UpdatesInState runs the story to its next state. The
// running story points into the cast, so the cast has to be complete before StartStory and must
// not be resized afterwards.
class StoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        story.characters.resize(2);
        story.characters[0].name = "cat";
        story.characters[1].name = "owl";
        story.changeTime = 500;
    }
    // Builds a line by hand with the 400 ms a word that the script loader uses, so five words give
    // 2000 ms. The name is not checked here; it is looked up in the cast when the line's turn
    // comes.
    void Say(const char* who, const char* text)
    {
        StoryLine line;
        line.character = who;
        line.text = text;
        line.duration = uint32_t(CountWords(text)) * 400;
        story.lines.push_back(line);
    }
    // Updates until the state changes; the number of updates taken.
    int UpdatesInState(int limit = 10000)
    {
        const int state = story.state;
        int n = 0;
        while (story.state == state && n < limit) {
            UpdateStory(story);
            ++n;
        }
        return n;
    }

    StoryDialogue story;
};

TEST_F(StoryTest, WordsAreRunsOfCharactersOtherThanTheSpace)
{
    EXPECT_EQ(CountWords(""), 0);
    EXPECT_EQ(CountWords("   "), 0);
    EXPECT_EQ(CountWords("one"), 1);
    // Spaces at the ends and in a row add no words.
    EXPECT_EQ(CountWords("  Where has   the fish gone? "), 5);
    // Only the space separates words.
    EXPECT_EQ(CountWords("a\tb\nc"), 1);
}

TEST_F(StoryTest, AFiveWordLineShowsTwoSecondsAndChangesAtTheStepPastThem)
{
    Say("cat", "Where has the fish gone?");
    Say("owl", "Down the river.");
    StartStory(story, true, true);
    EXPECT_EQ(story.state, STORY_BARS_IN);
    EXPECT_EQ(story.currentCharacter, &story.characters[0]);
    EXPECT_FALSE(IsStoryIdle(story));
    EXPECT_EQ(UpdatesInState(), 100);  // bars in: 1000 ms
    EXPECT_EQ(story.state, STORY_CHANGE);
    EXPECT_EQ(UpdatesInState(), 50);  // the first speaker enters: 500 ms
    EXPECT_EQ(story.state, STORY_LINE_SHOWN);
    EXPECT_EQ(story.lines[0].duration, 2000u);
    // A line ends only when its time is exceeded, so 200 steps (2000 ms) are not enough. Bars and
    // changes end as soon as their time is reached, hence the even 100 and 50.
    EXPECT_EQ(UpdatesInState(), 201);  // 2010 ms: the first step past 2000
    EXPECT_EQ(story.state, STORY_CHANGE);
    EXPECT_EQ(story.previousCharacter, &story.characters[0]);
    EXPECT_EQ(story.currentCharacter, &story.characters[1]);
    EXPECT_EQ(UpdatesInState(), 50);
    EXPECT_EQ(UpdatesInState(), 121);  // three words: 1200 ms + one step
    // An index equal to the number of lines means past the end. Nobody speaks then, but one more
    // change runs so that the last speaker can leave.
    EXPECT_EQ(story.currentLine, 2u);
    EXPECT_EQ(story.currentCharacter, nullptr);
    EXPECT_EQ(UpdatesInState(), 50);  // the last speaker leaves
    EXPECT_EQ(story.state, STORY_BARS_OUT);
    EXPECT_EQ(UpdatesInState(), 100);
    EXPECT_EQ(story.state, STORY_FINISHED);
    EXPECT_TRUE(IsStoryIdle(story));
    EXPECT_TRUE(UpdateStory(story));
}

TEST_F(StoryTest, WithoutBarsTheFirstSpeakerEntersAtOnceAndTheEndIsImmediate)
{
    Say("cat", "Hi");
    StartStory(story, false, false);
    EXPECT_EQ(story.state, STORY_CHANGE);
    EXPECT_EQ(UpdatesInState(), 50);
    // One word lasts 400 ms: 40 steps reach it and the 41st goes past it.
    EXPECT_EQ(UpdatesInState(), 41);
    EXPECT_EQ(UpdatesInState(), 50);
    EXPECT_EQ(story.state, STORY_FINISHED);
}

TEST_F(StoryTest, AChangeTimeOfZeroLastsOneStepAndDrawsTheEndOfTheChange)
{
    story.changeTime = 0;
    Say("cat", "one two");
    Say("cat", "three");
    // With the first flag false there are no bars to wait for and the story begins in the change.
    StartStory(story, false, true);
    // At the start of a change of no length the speakers stand at their
    // end keys (no division by zero).
    EXPECT_EQ(StoryChangeProgress(story), 1.0f);
    EXPECT_EQ(UpdatesInState(), 1);
    // Two words, 800 ms, and the step past them. The change that follows runs although the same
    // speaker has both lines.
    EXPECT_EQ(UpdatesInState(), 81);
    EXPECT_EQ(UpdatesInState(), 1);
    story.changeTime = 400;
    // 100 of 400 ms have passed, a quarter of the change.
    story.timer = 100;
    EXPECT_EQ(StoryChangeProgress(story), 0.25f);
}

TEST_F(StoryTest, SkippingDuringTheBarsSendsTheFirstSpeakerOffAndEnds)
{
    Say("cat", "a b c");
    Say("owl", "d e f");
    StartStory(story, true, true);
    UpdateStory(story);
    // Skipping jumps past the last line and restarts the timer in a change. The first speaker
    // becomes the previous one, so the usual way of leaving ends the story even though the line
    // was never shown.
    SkipStory(story);
    EXPECT_EQ(story.state, STORY_CHANGE);
    EXPECT_EQ(story.timer, 0u);
    EXPECT_EQ(story.previousCharacter, &story.characters[0]);
    EXPECT_EQ(story.previousLine, 0u);
    EXPECT_EQ(story.currentLine, 2u);
    EXPECT_EQ(story.currentCharacter, nullptr);
    EXPECT_EQ(UpdatesInState(), 50);
    EXPECT_EQ(story.state, STORY_BARS_OUT);
    // Skipping again, or a next line past the end, changes nothing.
    SkipStory(story);
    // Both calls have to do nothing once the lines are used up; otherwise the bars would start
    // again or the index would run past the end.
    NextStoryLine(story);
    EXPECT_EQ(story.state, STORY_BARS_OUT);
}

TEST_F(StoryTest, ADialogueWithoutLinesIsIdleAndAnUnknownSpeakerIsNobody)
{
    // Without lines there is nothing to wait for: the story counts as idle at once, and an update
    // reports the end without moving the timer.
    StartStory(story, true, true);
    EXPECT_TRUE(IsStoryIdle(story));
    EXPECT_TRUE(UpdateStory(story));
    EXPECT_EQ(story.timer, 0u);
    Say("dog", "Woof");
    StartStory(story, false, false);
    EXPECT_EQ(story.currentCharacter, nullptr);
    // Names are compared with their case, so "Cat" does not find "cat".
    EXPECT_EQ(FindStoryCharacter(story, "Cat"), nullptr);
    EXPECT_EQ(FindStoryCharacter(story, "owl"), &story.characters[1]);
}

TEST_F(StoryTest, TheCastAndTheScriptComeFromTheirFiles)
{
    TestSupport::TempDir dir;
    dir.Write("char.ini",
              "[main]\r\nfont=NO_SUCH_FONT\r\n[change]\r\ntime=300\r\n"
              "[char0]\r\nname=cat\r\nballon_x=5\r\ntext_sx=200\r\nalign=1\r\nintro_x=-50\r\nintro_alpha=0\r\n"
              "show_x=120\r\nshow_y=300\r\nshow_alpha=255\r\n"
              "[char1]\r\nname=owl\r\n"
              "[char2]\r\nimage=nobody\r\n"
              "[char3]\r\nname=lost\r\n");
    StoryDialogue cast;
    LoadStoryCharacters(cast, dir.File("char.ini"));
    // Sections are read in number order up to the first without a name, so char3 is not reached
    // although it has one.
    ASSERT_EQ(cast.characters.size(), 2u);  // char2 has no name: the cast ends
    EXPECT_EQ(cast.changeTime, 300u);
    EXPECT_EQ(cast.font, nullptr);
    const StoryCharacter& cat = cast.characters[0];
    EXPECT_EQ(cat.balloonX, 5.0f);
    EXPECT_EQ(cat.textWidth, 200.0f);
    EXPECT_EQ(cat.align, 1);
    EXPECT_EQ(cat.intro.x, -50.0f);
    EXPECT_EQ(cat.show.alpha, 255);
    // A missing alpha key reads 0: the character stays invisible.
    EXPECT_EQ(cast.characters[1].show.alpha, 0);
    EXPECT_EQ(cat.outro.alpha, 0);

    dir.Write("story.ini", "[0]\r\nchar=cat\r\ntext=NO_KEY\r\n[1]\r\nchar=owl\r\n[2]\r\ntext=x\r\n[3]\r\nchar=cat\r\n");
    LoadStoryScript(cast, dir.File("story.ini"));
    // The script ends in the same way at the first section without a speaker: section 2 has only a
    // text, and section 3 is not read.
    ASSERT_EQ(cast.lines.size(), 2u);
    EXPECT_EQ(cast.lines[1].character, "owl");
    // A text key that is not in the table gives an empty line of no time.
    EXPECT_EQ(cast.lines[0].text, "");
    EXPECT_EQ(cast.lines[0].duration, 0u);
    EXPECT_EQ(cast.state, STORY_LOADED);

    StoryDialogue empty;
    // A file that is not there gives an empty cast and an empty script, and such a story is idle
    // from the start.
    LoadStoryCharacters(empty, dir.File("missing.ini"));
    EXPECT_TRUE(empty.characters.empty());
    LoadStoryScript(empty, dir.File("missing.ini"));
    EXPECT_TRUE(IsStoryIdle(empty));
}

// The script's lines take their texts from the UI text table and last 400
// ms a word: the first level's story of the sample data.
TEST_F(StoryTest, AScriptLineLastsFourHundredMsAWordOfItsText)
{
    const std::string data = TestSupport::GameDataDir();
    // The table has to be open while the script is loaded, because the texts are looked up then.
    // The lines are checked after it is closed, so they must hold their own texts.
    ASSERT_TRUE(OpenResourceDatabase(data + "/data/resources.dtm")) << GetResourceDatabaseError();
    StoryDialogue script;
    LoadStoryScript(script, data + "/data/story/story1-1.ini");
    CloseResourceDatabase();
    ASSERT_GE(script.lines.size(), 2u);
    for (const StoryLine& line : script.lines) {
        const int words = CountWords(line.text);
        // A key that is not found would give 0 words and 0 ms, and the check of the duration would
        // pass; this one makes sure that real texts were read.
        ASSERT_GT(words, 1) << "a text of several words from the table: " << line.text;
        EXPECT_EQ(line.duration, uint32_t(words) * 400u) << line.text;
    }
}

TEST_F(StoryTest, TheEaseIsSlowAtBothEndsAndTruncatesTheAlpha)
{
    const StoryKey from{-100.0f, 300.0f, 0}, to{100.0f, 200.0f, 255};
    const StoryKey start = EaseStoryKey(from, to, 0.0f), middle = EaseStoryKey(from, to, 0.5f);
    EXPECT_NEAR(start.x, -100.0f, 1e-4);
    EXPECT_EQ(start.alpha, 0);
    EXPECT_NEAR(middle.x, 0.0f, 1e-4);
    EXPECT_NEAR(middle.y, 250.0f, 1e-4);
    EXPECT_EQ(middle.alpha, 127);  // 127.5 truncated
    EXPECT_EQ(EaseStoryKey(from, to, 1.0f).alpha, 255);
    // A straight line would have covered 20 of the 200 pixels at a tenth of the way; a slow start
    // has to stay below that.
    EXPECT_LT(EaseStoryKey(from, to, 0.1f).x - from.x, 0.1f * 200.0f);
}

TEST_F(StoryTest, TheBarsSlideInAndOutAndTheSpeakerFadesWithoutImageOrFont)
{
    Say("cat", "Hello there");
    // Both keys stand at the same place and differ only in alpha, so the speaker fades in without
    // moving.
    story.characters[0].intro = {100.0f, 300.0f, 0};
    story.characters[0].show = {100.0f, 300.0f, 255};
    StartStory(story, true, true);
    // 50 steps are 500 of the 1000 ms, so the bars have half of their full height of 150.
    for (int i = 0; i < 50; ++i)
        UpdateStory(story);
    EXPECT_EQ(StoryBarHeight(story), 75);
    Orvo::MemoryImage dest;
    dest.Create(800, 600);
    Orvo::Graphics g(&dest);
    // The image is filled with white so that the black bars stand out. The pixels are written
    // directly, and BitsChanged tells the image so before it is drawn on.
    for (int i = 0; i < 800 * 600; ++i)
        dest.GetBits()[i] = 0xFFFFFFFFu;
    dest.BitsChanged();
    DrawStory(story, g);
    // The mask drops the alpha byte, so only the colour is compared.
    const auto at = [&](int x, int y) { return dest.GetBits()[y * 800 + x] & 0xFFFFFFu; };
    // At a height of 75 the top bar covers rows 0 to 74 and the bottom bar rows 525 to 599; the
    // rows next to them have to stay white.
    EXPECT_EQ(at(5, 74), 0u);
    EXPECT_EQ(at(5, 75), 0xFFFFFFu);
    EXPECT_EQ(at(5, 525), 0u);
    EXPECT_EQ(at(5, 524), 0xFFFFFFu);
    while (story.state != STORY_LINE_SHOWN)
        UpdateStory(story);
    EXPECT_EQ(StoryBarHeight(story), 150);
    DrawStory(story, g);  // no image, balloon or font: only the bars
    EXPECT_EQ(at(5, 149), 0u);
    SkipStory(story);
    while (story.state != STORY_BARS_OUT)
        UpdateStory(story);
    // 20 steps are 200 of 1000 ms, so a fifth of the 150 is gone and 120 is left.
    for (int i = 0; i < 20; ++i)
        UpdateStory(story);
    EXPECT_EQ(StoryBarHeight(story), 120);
    story.state = STORY_FINISHED;
    EXPECT_EQ(StoryBarHeight(story), 0);
}

}  // namespace
