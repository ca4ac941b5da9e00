// Fuzzes the readers of the story and tutorial files: the input is read as a
// slide scene, a cast, a story script, a tutorial plate layout and the
// guide's animation file, and the scene and the dialogue are then played.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "game/objects/tutorial.hpp"
#include "game/screens/story_dialogue.hpp"
#include "game/screens/story_scene.hpp"
#include "game/screens/tutorial_plate.hpp"
#include "game/world/ini_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = OrvoFuzz::WriteInputFile(data, size, "story_0.ini");
    if (path.empty())
        return 0;
    static const std::string base = OrvoFuzz::ScratchFolder() + "/story";
    IniReleaseCache();  // the same name would otherwise keep the last input

    SceneSequence show(base);
    for (int i = 0; i < 50 && show.finished == 0; ++i)
        UpdateSceneSequence(show);
    int32_t shake = 1;
    for (const auto& scene : show.scenes)
        for (const auto& element : scene->elements)
            EvaluateSceneKey(element->key0, element->key1, SceneProgress(*element, scene->time), shake);

    StoryDialogue story;
    LoadStoryCharacters(story, path);
    LoadStoryScript(story, path);
    StartStory(story, true, true);
    for (int i = 0; i < 50; ++i)
        UpdateStory(story);
    NextStoryLine(story);
    SkipStory(story);

    TutorialPlate plate;
    LoadTutorialSettings(plate, "main", path);
    cTutorialPreset preset;
    preset.Load("o_tutorial", path);
    return 0;
}
