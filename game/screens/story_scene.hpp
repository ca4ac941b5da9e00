// The story slide shows: a SceneSequence plays the numbered scene files of
// one show one after the other, each scene overlapping the next by its
// "next_scene_time"; a scene's picture elements, texts and cameras move
// between two keyframes over their own time window, and the whole show is
// drawn under cinema bars.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvo {
class Font;
class Graphics;
class Image;
}  // namespace Orvo

// How a keyframe moves on to the next.
enum SceneKeyType : int {
    SCENE_KEY_IMPULSE = 0,  // no interpolation: key 0 held for the whole window
    SCENE_KEY_LINEAR = 1,
    SCENE_KEY_SIN = 2,  // fast start, slow end
    SCENE_KEY_COS = 3,  // slow start, fast end
    SCENE_KEY_TAN = 4,  // slow at both ends
};

// One keyframe, in the 800 x 600 scene space.
struct SceneKey {
    float x = 0.0f, y = 0.0f;
    float angle = 0.0f;  // radians
    float scale = 1.0f;
    float alpha = 255.0f;  // 0-255
    int frame = 0;
    float noiseX = 0.0f, noiseY = 0.0f;  // shake amplitudes, pixels
    int type = SCENE_KEY_LINEAR;
};

// A picture and/or text that exists from its start to its finish time; a
// camera section uses the same record.
struct SceneElement {
    uint32_t startTime = 0, finishTime = 0;  // ms of scene time
    SceneKey key0, key1;
    float centerX = 0.0f, centerY = 0.0f;  // rotation centre from the frame's middle
    Orvo::Image* image = nullptr;          // the image cache's
    int frameCount = 1;                    // the image is a vertical strip of frames
    int frameWidth = 0, frameHeight = 0;
    uint8_t flipX = 0;
    Orvo::Font* font = nullptr;  // none: no text
    float textX = 0.0f, textY = 0.0f, textWidth = 0.0f, textHeight = 0.0f;
    std::string text;
    int textAlign = 0;  // -1 left, 0 centre, 1 right
};

struct Scene {
    SceneKey camera;
    uint32_t duration = 0;  // the latest finish time of its cameras and elements
    std::vector<std::unique_ptr<SceneElement>> elements;
    std::vector<std::unique_ptr<SceneElement>> cameras;
    uint32_t time = 0;  // ms
    uint8_t active = 0;
    uint8_t done = 0;  // handed over to the next scene
    int32_t nextSceneTime = 0;  // ms before its end that the next scene starts
};

class SceneSequence {
public:
    // Loads the files base + "_0.ini", base + "_1.ini", ... and starts the
    // first scene; without a first file the sequence is finished at once.
    explicit SceneSequence(const std::string& basePath);
    SceneSequence(const SceneSequence&) = delete;
    SceneSequence& operator=(const SceneSequence&) = delete;

    std::vector<std::unique_ptr<Scene>> scenes;
    uint32_t current = 0;
    uint32_t counter = 0;  // ms
    uint8_t finished = 0;
    uint8_t paused = 0;
};

// One scene file into the scene: sections "main..." give the next scene
// time, "camera..." the cameras, all others the elements.
void LoadScene(const std::string& path, Scene& scene);
void LoadSceneElement(const std::string& path, const std::string& section, SceneElement& element);
// Inactive, time 0, the camera at its keys for time 0, the duration.
void ResetScene(Scene& scene);
void LoadSceneFiles(SceneSequence& sequence, const std::string& basePath);

// One 10 ms step of the sequence and of every scene.
void UpdateSceneSequence(SceneSequence& sequence);
void UpdateScene(Scene& scene);
// Ends the current scene's turn and starts the next.
void SkipScene(SceneSequence& sequence);
void ClearScenes(SceneSequence& sequence);

// How far into its window the element is at scene time t: 0 at the start,
// 1 at the finish. A window of no length counts as finished (1).
float SceneProgress(const SceneElement& element, uint32_t t);
// The eased value between two keys at progress t, shaken by the keys'
// noise (two draws of the given generator state per evaluation). The
// scene's update shakes its camera with gRandomState; drawing shakes the
// elements with a generator of its own, so that how many frames are drawn
// never changes the game's random sequence (a replayed demo draws its
// frames at other moments than the recorded run did).
SceneKey EvaluateSceneKey(const SceneKey& key0, const SceneKey& key1, float t, int32_t& noiseState);
// The easing factor of a key type at progress t.
float SceneEase(int type, float t);

// Every active scene's pictures, the cinema bars, then every active scene's
// texts.
void DrawSceneSequence(SceneSequence& sequence, Orvo::Graphics& g);
void DrawSceneElement(uint32_t time, const SceneElement& element, Orvo::Graphics& g, const SceneKey& camera);
void DrawSceneElementText(uint32_t time, const SceneElement& element, Orvo::Graphics& g, const SceneKey& camera);
