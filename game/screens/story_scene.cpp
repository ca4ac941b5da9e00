// SceneSequence: loading the scene files, stepping the scenes with their
// overlap, evaluating keyframes and drawing pictures, bars and texts.
#include "game/screens/story_scene.hpp"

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
#include "game/world/ini_reader.hpp"
#include "game/world/math_helpers.hpp"
#include "platform/files/files.hpp"

using Orvo::Color;
using Orvo::Graphics;
using Orvo::Rect;

namespace {

constexpr float kScenePi = 3.1415927f;
// Scene time also advances by a fixed 10 ms per update call.
constexpr int kTickMs = 10;

// The next shake of a generator of the shared kind: the new state's upper
// 16 bits as a signed number, -32768 to 32767.
float NextShake(int32_t& state)
{
    // The arithmetic is unsigned because it is meant to wrap, which signed overflow may not do.
    // From state 0 the new state is 2531011 and the result 38.
    state = int32_t(uint32_t(state) * 214013u + 2531011u);
    return float(int16_t(uint32_t(state) >> 16));
}

// The generator of the shakes drawn with the elements (see EvaluateSceneKey).
int32_t drawShakeState = kRandomSeed;

// Both ends belong to the window: of two elements timed 0 to 1000 and 1000 to 2000, both are
// visible at 1000.
bool InWindow(const SceneElement& element, uint32_t t) { return element.startTime <= t && t <= element.finishTime; }

// Key names carry the index in front, such as "(0)x" and "(1)x". Missing numbers read as 0, also
// for scale and alpha, so a visible element needs both of these in its file.
void LoadSceneKey(const std::string& path, const std::string& section, int index, SceneKey& key)
{
    char name[32];
    const auto keyName = [&](const char* what) {
        std::snprintf(name, sizeof name, "(%d)%s", index, what);
        return std::string(name);
    };
    key.x = StoryIniFloat(path, section, keyName("x"));
    key.y = StoryIniFloat(path, section, keyName("y"));
    key.scale = StoryIniFloat(path, section, keyName("scale"));
    // The files give degrees and the matrix takes radians: 90 becomes about 1.571.
    key.angle = StoryIniFloat(path, section, keyName("angle")) * kScenePi / 180.0f;
    key.alpha = StoryIniFloat(path, section, keyName("alpha"));
    key.frame = int(StoryIniFloat(path, section, keyName("frame")));
    key.noiseX = StoryIniFloat(path, section, keyName("noise_x"));
    // The y amplitude's key is spelled so in the files.
    key.noiseY = StoryIniFloat(path, section, keyName("nois_y"));
    const std::string type = StoryIniText(path, section, keyName("type"));
    // A missing or unknown type falls back to linear.
    key.type = type == "impulse" ? SCENE_KEY_IMPULSE
               : type == "sin"   ? SCENE_KEY_SIN
               : type == "cos"   ? SCENE_KEY_COS
               : type == "tan"   ? SCENE_KEY_TAN
                                 : SCENE_KEY_LINEAR;
}

// The frame of the strip. A negative frame counts back from the strip's end
// so that the source rectangle always lies inside the picture.
int32_t ModFrame(int frame, int count)
{
    if (count <= 0)
        return 0;
    // The remainder keeps the sign of the frame: with 4 frames, 5 gives 1, while -1 leaves -1 and
    // becomes 3.
    const int r = frame % count;
    return r < 0 ? r + count : r;
}

// The camera's alpha fades the whole scene by scaling each element's own: 128 and 128 give 64. The
// clamp keeps the result in a colour's range.
int RoundAlpha(float cameraAlpha, float alpha)
{
    const long a = std::lround(cameraAlpha * alpha / 255.0f);
    return int(a < 0 ? 0 : a > 255 ? 255 : a);
}

}  // namespace

SceneSequence::SceneSequence(const std::string& basePath) { LoadSceneFiles(*this, basePath); }

void LoadSceneElement(const std::string& path, const std::string& section, SceneElement& element)
{
    const std::string imageName = StoryIniText(path, section, "image");
    if (!imageName.empty() && gImageCache != nullptr) {
        if (cImageCacheEntry* entry = FindOrLoadImage(gImageCache, imageName.c_str(), 0))
            element.image = entry->image;
    }
    if (element.image != nullptr) {
        // At least one frame, since the picture's height is divided by this number below. Frames
        // are stacked vertically: a picture 400 high with 4 frames has frames 100 high.
        element.frameCount = std::max(StoryIniInt(path, section, "max_frame"), 1);
        element.flipX = StoryIniInt(path, section, "flip_x") != 0 ? 1 : 0;
        element.frameWidth = element.image->GetWidth();
        element.frameHeight = element.image->GetHeight() / element.frameCount;
    }
    const std::string textKey = StoryIniText(path, section, "text");
    if (!textKey.empty()) {
        element.text = GetDtmText(textKey);
        element.font = FontByResourceName(StoryIniText(path, section, "font"), nullptr);
        element.textX = StoryIniFloat(path, section, "text_x");
        element.textY = StoryIniFloat(path, section, "text_y");
        element.textWidth = StoryIniFloat(path, section, "text_sx");
        element.textHeight = StoryIniFloat(path, section, "text_sy");
        element.textAlign = int(StoryIniFloat(path, section, "text_align"));
    }
    // A negative time in the file wraps to a very late one, as the unsigned
    // window keeps it.
    element.startTime = uint32_t(StoryIniInt(path, section, "start_time"));
    element.finishTime = uint32_t(StoryIniInt(path, section, "finish_time"));
    element.centerX = StoryIniFloat(path, section, "c_x");
    element.centerY = StoryIniFloat(path, section, "c_y");
    LoadSceneKey(path, section, 0, element.key0);
    LoadSceneKey(path, section, 1, element.key1);
}

void LoadScene(const std::string& path, Scene& scene)
{
    std::vector<char> names;
    IniListSections(path, names);
    // The names lie one after another, each closed by a zero, and an empty name ends the list. The
    // step of size + 1 passes over the closing zero.
    for (size_t at = 0; at < names.size() && names[at] != '\0';) {
        const std::string section(&names[at]);
        at += section.size() + 1;
        if (section.rfind("main", 0) == 0) {
            scene.nextSceneTime = StoryIniInt(path, section, "next_scene_time");
            continue;
        }
        // Sections whose names begin with "camera" steer the view; the others are drawn in the
        // order of the file, later ones over earlier ones.
        auto element = std::make_unique<SceneElement>();
        LoadSceneElement(path, section, *element);
        (section.rfind("camera", 0) == 0 ? scene.cameras : scene.elements).push_back(std::move(element));
    }
    scene.done = 0;
    // Has to come after the loop, because the duration is worked out from the loaded elements.
    ResetScene(scene);
}

void ResetScene(Scene& scene)
{
    scene.active = 0;
    scene.duration = 0;
    scene.time = 0;
    // Sets the view for time 0, since a scene can be drawn before its first update. At progress 0
    // this is the camera's first key plus its shake.
    for (const auto& camera : scene.cameras)
        if (InWindow(*camera, 0))
            scene.camera = EvaluateSceneKey(camera->key0, camera->key1, 0.0f, gRandomState);
    // The scene lasts until its latest finish time, cameras included. A scene with no elements
    // gets 0.
    for (const auto* list : {&scene.cameras, &scene.elements})
        for (const auto& element : *list)
            scene.duration = std::max(scene.duration, element->finishTime);
}

// Files are numbered from 0 and the first missing number ends the show. With no file at all the
// sequence is finished from the start.
void LoadSceneFiles(SceneSequence& sequence, const std::string& basePath)
{
    for (int number = 0;; ++number) {
        char path[512];
        std::snprintf(path, sizeof path, "%s_%d.ini", basePath.c_str(), number);
        if (!Platform::FileExists(path))
            break;
        auto scene = std::make_unique<Scene>();
        LoadScene(path, *scene);
        sequence.scenes.push_back(std::move(scene));
    }
    sequence.current = 0;
    if (!sequence.scenes.empty()) {
        // Only the first scene starts here; each later one is started by the hand-over from the
        // scene before it.
        sequence.scenes[0]->active = 1;
        sequence.finished = 0;
        sequence.counter = 0;
    } else {
        sequence.finished = 1;
    }
    sequence.paused = 0;
}

namespace {

// The current scene hands over: done, and the next one starts (or the
// show is finished).
void HandOver(SceneSequence& sequence)
{
    // The outgoing scene stays active, so it goes on being updated and drawn beneath the next one
    // until its windows close; this makes the overlap. Callers have to check that current is a
    // valid index.
    sequence.scenes[sequence.current]->done = 1;
    sequence.current += 1;
    if (sequence.current < sequence.scenes.size())
        sequence.scenes[sequence.current]->active = 1;
    else
        sequence.finished = 1;
}

}  // namespace

void UpdateScene(Scene& scene)
{
    if (scene.active == 0)
        return;
    scene.time += kTickMs;
    // Past the end the time still runs on, which keeps all windows closed, and the camera keeps
    // its last view.
    if (scene.time > scene.duration)
        return;
    // The first camera with an open window decides. If none is open, the previous view stays.
    for (const auto& camera : scene.cameras) {
        if (InWindow(*camera, scene.time)) {
            scene.camera = EvaluateSceneKey(camera->key0, camera->key1, SceneProgress(*camera, scene.time), gRandomState);
            break;
        }
    }
}

void UpdateSceneSequence(SceneSequence& sequence)
{
    if (sequence.paused != 0)
        return;
    sequence.counter += kTickMs;
    // All scenes are stepped, not just the current one, because an outgoing scene may still be
    // playing. Those not yet started return at once.
    for (const auto& scene : sequence.scenes)
        UpdateScene(*scene);
    if (sequence.current >= sequence.scenes.size())
        return;
    // With a duration of 5000 and a next scene time of 1000 the hand-over comes at 4000, and the
    // two scenes overlap for the last 1000 ms.
    const Scene& scene = *sequence.scenes[sequence.current];
    // Signed: a next scene time longer than the scene hands over at once.
    if (scene.done == 0 && int64_t(scene.time) >= int64_t(scene.duration) - scene.nextSceneTime)
        HandOver(sequence);
}

// Makes the same hand-over as a scene reaching its time, so the skipped scene still plays out
// beneath the next. On the last scene it finishes the show; after that it does nothing.
void SkipScene(SceneSequence& sequence)
{
    if (sequence.current < sequence.scenes.size())
        HandOver(sequence);
}

// With current at 0 and no scenes left, the bounds checks in the update and skip functions stop
// before any scene is touched.
void ClearScenes(SceneSequence& sequence)
{
    sequence.scenes.clear();
    sequence.current = 0;
}

float SceneProgress(const SceneElement& element, uint32_t t)
{
    // A window without length counts as complete, which avoids dividing by zero. For the others t
    // has to lie inside the window, as the unsigned difference would wrap before the start. In a
    // window from 1000 to 3000, time 1500 gives 0.25.
    if (element.finishTime <= element.startTime)
        return 1.0f;
    return float(t - element.startTime) / float(element.finishTime - element.startTime);
}

float SceneEase(int type, float t)
{
    // At t 0.5 the sin type gives about 0.71 (quick start), cos about 0.29 (slow start) and tan
    // 0.5, being slow at both ends. All run from 0 to 1.
    switch (type) {
    case SCENE_KEY_SIN: return std::sin(t * kScenePi / 2.0f);
    case SCENE_KEY_COS: return 1.0f - std::cos(t * kScenePi / 2.0f);
    case SCENE_KEY_TAN: return (std::sin(t * kScenePi - kScenePi / 2.0f) + 1.0f) * 0.5f;
    default: return t;
    }
}

// The first key's type governs the whole window, and the second key's type is not used. An impulse
// holds the first key's values without moving, though its shake still applies.
SceneKey EvaluateSceneKey(const SceneKey& key0, const SceneKey& key1, float t, int32_t& noiseState)
{
    SceneKey out = key0;
    float e = 0.0f;
    if (key0.type != SCENE_KEY_IMPULSE) {
        e = SceneEase(key0.type, t);
        out.noiseX = key0.noiseX + e * (key1.noiseX - key0.noiseX);
        out.noiseY = key0.noiseY + e * (key1.noiseY - key0.noiseY);
        out.angle = key0.angle + e * (key1.angle - key0.angle);
        out.scale = key0.scale + e * (key1.scale - key0.scale);
        out.alpha = key0.alpha + e * (key1.alpha - key0.alpha);
        // Rounds to the nearest frame: halfway from 0 to 3 gives 2.
        out.frame = key0.frame + int(std::lround(e * float(key1.frame - key0.frame)));
    }
    // Two numbers are drawn even when the amplitudes are 0, so every call advances the generator
    // equally. An amplitude of 8 shifts the position by -8 to just under 8.
    const float r1 = NextShake(noiseState);
    const float r2 = NextShake(noiseState);
    out.x = key0.x + e * (key1.x - key0.x) + r1 * out.noiseX / 32768.0f;
    out.y = key0.y + e * (key1.y - key0.y) + r2 * out.noiseY / 32768.0f;
    return out;
}

void DrawSceneElement(uint32_t time, const SceneElement& element, Graphics& g, const SceneKey& camera)
{
    if (!InWindow(element, time))
        return;
    // Evaluated before the image test, so elements with text alone also advance the shake
    // generator.
    const SceneKey v = EvaluateSceneKey(element.key0, element.key1, SceneProgress(element, time), drawShakeState);
    if (element.image == nullptr)
        return;
    g.SetDrawMode(0);
    g.SetTintImages(true);
    g.SetColor(Color(255, 255, 255, RoundAlpha(camera.alpha, v.alpha)));
    Orvo::Matrix3 m;
    // The turn is made around the element's own centre point by moving that point to the origin
    // and back. The scale comes last, so a flip mirrors the picture already turned.
    m.Translate(-element.centerX, -element.centerY);
    m.Rotate(v.angle);
    m.Translate(element.centerX, element.centerY);
    const float scale = camera.scale * v.scale;
    m.Scale(element.flipX != 0 ? -scale : scale, scale);
    const int frame = ModFrame(v.frame, element.frameCount);
    const Rect source(0, element.frameHeight * frame, element.frameWidth, element.frameHeight);
    // The position is the frame's top left corner. Its middle is taken relative to the camera and
    // zoomed around the screen centre: x 300, width 200, camera x 50 and zoom 2 give (300 - 400 -
    // 50 + 100) * 2 + 400 = 300.
    const float cx = (v.x - 400.0f - camera.x + float(element.frameWidth) * 0.5f) * camera.scale + 400.0f;
    const float cy = (v.y - 300.0f - camera.y + float(element.frameHeight) * 0.5f) * camera.scale + 300.0f;
    g.DrawImagePartMatrix(element.image, m, source, cx, cy);
    g.SetTintImages(false);
}

void DrawSceneElementText(uint32_t time, const SceneElement& element, Graphics& g, const SceneKey& camera)
{
    if (!InWindow(element, time) || element.font == nullptr)
        return;
    // Text takes only the alpha from the camera and neither moves nor zooms with it. This second
    // evaluation draws new shake numbers, apart from those of the element's picture.
    const SceneKey v = EvaluateSceneKey(element.key0, element.key1, SceneProgress(element, time), drawShakeState);
    g.SetColor(Color(255, 255, 255, RoundAlpha(camera.alpha, v.alpha)));
    g.SetFont(element.font);
    // Half of textX and textY is subtracted from the position: x 400 with textX 200 puts the left
    // edge at 300.
    const Rect box(int(v.x - element.textX * 0.5f), int(v.y - element.textY * 0.5f), int(element.textWidth),
                   int(element.textHeight));
    g.WriteWordWrapped(box, element.text, element.font->GetLineSpacing(), element.textAlign);
}

void DrawSceneSequence(SceneSequence& sequence, Graphics& g)
{
    // Turned and zoomed pictures are filtered.
    const bool bilinear = g.bilinear;
    g.SetBilinear(true);
    // Scenes are drawn in playing order, so an incoming scene covers the outgoing one.
    for (const auto& scene : sequence.scenes)
        if (scene->active != 0)
            for (const auto& element : scene->elements)
                DrawSceneElement(scene->time, *element, g, scene->camera);
    g.SetBilinear(bilinear);
    g.SetDrawMode(0);
    g.SetTintImages(true);
    g.SetColor(Color(0, 0, 0, 255));
    // The bars leave the rows from 150 to 450 free and cover whatever pictures reach beyond them.
    g.FillRect(0, 0, 800, 150);
    g.FillRect(0, 450, 800, 150);
    // Texts need this second pass after the bars; drawn along with the pictures, they would be
    // hidden wherever they stand on a bar.
    for (const auto& scene : sequence.scenes)
        if (scene->active != 0)
            for (const auto& element : scene->elements)
                DrawSceneElementText(scene->time, *element, g, scene->camera);
    g.SetTintImages(false);
}
