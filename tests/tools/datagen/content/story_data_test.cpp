#include "tools/datagen/content/story_data.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/ui/dtm_database.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/datagen/content/diamond_slides_data.hpp"
#include "tools/datagen/content/story_art.hpp"

namespace {

std::string FileText(const DataGen::GeneratorContext& ctx, const std::string& path)
{
    const DataGen::Bytes* bytes = ctx.files.Find(path);
    return bytes == nullptr ? std::string() : std::string(bytes->begin(), bytes->end());
}

// The value of the first "key=" line after "[section]" in INI text.
std::string Key(const std::string& text, const std::string& section, const std::string& key)
{
    const size_t at = text.find("[" + section + "]");
    if (at == std::string::npos)
        return {};
    const size_t line = text.find("\r\n" + key + "=", at);
    if (line == std::string::npos)
        return {};
    const size_t from = line + 2 + key.size() + 1;
    return text.substr(from, text.find("\r\n", from) - from);
}

// Every picture a slide show's scene names is in the set; the opening fades
// in, while the final show's scenes, which stand still at their start while
// the epilogue is told, are seen from their first moment.
TEST(DataGenStory, TheShowsNameTheirPicturesAndTheFinalOnesAreSeenFromTheStart)
{
    TestSupport::TempDir dir;
    DataGen::GeneratorContext ctx;
    ctx.workFolder = dir.Path();
    DataGen::DtmWriter writer;
    ASSERT_TRUE(DataGen::AddStoryData(ctx, writer)) << ctx.error;
    DataGen::AddDiamondSlides(ctx, writer);
    std::vector<std::string> scenes = {"scene_0", "scene_1", "final_0", "final_1", "final_2"};
    for (const char* show : {"diamond_red", "diamond_magenta"})
        for (const char* part : {"_0", "_1"})
            scenes.push_back(std::string(show) + part);
    for (const std::string& scene : scenes) {
        const std::string text = FileText(ctx, "data/story/" + scene + ".ini");
        ASSERT_FALSE(text.empty()) << scene;
        for (size_t at = text.find("image=DATA\\STORY\\"); at != std::string::npos;
             at = text.find("image=DATA\\STORY\\", at + 1)) {
            const size_t from = at + 17;
            const std::string name = text.substr(from, text.find("\r\n", from) - from);
            EXPECT_NE(ctx.files.Find("data/story/" + name + ".png"), nullptr) << scene << ": " << name;
        }
        const bool final = scene.rfind("final_", 0) == 0;
        EXPECT_EQ(Key(text, "camera0", "(0)alpha"), final ? "255" : "0") << scene;
    }
    for (const char* picture : {"cat", "owl", "balloon"})
        EXPECT_NE(ctx.files.Find(std::string("data/story/") + picture + ".png"), nullptr) << picture;
}

// The places are full pictures, each its own; the walking cat's cels differ
// (it steps) and stand on the same line.
TEST(DataGenStory, ThePlacesAndTheWalkingCatAreDrawn)
{
    std::vector<std::vector<uint32_t>> places;
    for (DataGen::StoryPlace place : {DataGen::StoryPlace::kValley, DataGen::StoryPlace::kDryValley,
                                      DataGen::StoryPlace::kSeaside, DataGen::StoryPlace::kMeadowDusk,
                                      DataGen::StoryPlace::kNight}) {
        const std::vector<uint32_t> pixels = DataGen::DrawStoryPlace(place);
        ASSERT_EQ(pixels.size(), size_t(DataGen::kStoryWidth * DataGen::kStoryHeight));
        for (uint32_t p : {pixels.front(), pixels.back(), pixels[pixels.size() / 2]})
            EXPECT_EQ(p >> 24, 255u);
        for (const std::vector<uint32_t>& other : places)
            EXPECT_NE(pixels, other);
        places.push_back(pixels);
    }
    const int size = 48, frames = 4;
    const std::vector<uint32_t> strip = DataGen::DrawWalkingCat(size, frames);
    ASSERT_EQ(strip.size(), size_t(size * size * frames));
    const auto cel = [&](int f) {
        return std::vector<uint32_t>(strip.begin() + f * size * size, strip.begin() + (f + 1) * size * size);
    };
    EXPECT_NE(cel(0), cel(1));
    // Its feet: the lowest opaque row of every cel is the same, near 94%.
    for (int f = 0; f < frames; ++f) {
        const std::vector<uint32_t> c = cel(f);
        int lowest = -1;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if ((c[size_t(y * size + x)] >> 24) > 128)
                    lowest = y;
        EXPECT_NEAR(lowest, size * 94 / 100, 2) << f;
    }
}

// Each stage's home scene shows the gems its text counts: the one the cat
// carries and those of the stages before, each in its own colour.
TEST(DataGenStory, EachHomeSceneShowsAsManyGemsAsItsTextCounts)
{
    TestSupport::TempDir dir;
    DataGen::GeneratorContext ctx;
    ctx.workFolder = dir.Path();
    DataGen::DtmWriter writer;
    DataGen::AddDiamondSlides(ctx, writer);
    const char* const shows[] = {"diamond_red", "diamond_yellow", "diamond_green", "diamond_blue", "diamond_magenta"};
    for (int stage = 0; stage < 5; ++stage) {
        const std::string text = FileText(ctx, std::string("data/story/") + shows[stage] + "_1.ini");
        ASSERT_FALSE(text.empty()) << shows[stage];
        std::set<std::string> gems;
        int elements = 0;
        for (size_t at = text.find("_gem\r\n"); at != std::string::npos; at = text.find("_gem\r\n", at + 1)) {
            const size_t from = text.rfind('\\', at) + 1;
            gems.insert(text.substr(from, at - from));
            ++elements;
        }
        std::set<std::string> wanted;
        for (int earlier = 0; earlier <= stage; ++earlier)
            wanted.insert(shows[earlier]);
        EXPECT_EQ(gems, wanted) << shows[stage];
        EXPECT_EQ(elements, stage + 1) << shows[stage];
    }
}

}  // namespace
