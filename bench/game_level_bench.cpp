// The game itself on the generated data: the game application on the
// headless window system, drawing on the software 3D device at 800x600, with
// the play screen built on level 1-1 and on the densest generated level (the
// map with the most objects, found when the run starts). Per level: the level
// load (building the play screen with its images from a cold image cache),
// one game update, one frame drawn and presented (in the window and full
// screen, whose processor times are printed side by side with their ratio
// when the run ends; the goal is a full-screen frame within 1.25 times the
// windowed one), and the peak memory of the process while the level loads
// and runs. With ORVO_BENCH_VIDEO=sdl the game runs in a real SDL window
// instead (under the X server of DISPLAY, whose process id
// ORVO_BENCH_XSERVER_PID names so that its processor time is counted).
// ORVO_BENCH_GAMEDATA names another build's generated data to run on (the
// side-by-side script runs an older build on this one's), by default this
// build's.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/play_screen.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/map_file.hpp"
#include "game/world/world.hpp"
#include "platform/files/files.hpp"
#include "platform/headless/headless_window.hpp"
#include "platform/draw/scene_cache_device3d.hpp"
#include "platform/sdl/sdl_window.hpp"
#include "platform/files/settings_store.hpp"
#include "tests/support/screens_test_access.hpp"

namespace {

using OrvoBench::ThreadCpuMs;

namespace fs = std::filesystem;

// Peak resident memory of the process in kB (VmHWM); ResetPeakMemory starts
// the peak again from the present size.
long PeakMemoryKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The settings store outlives the application part, whose destructor still
// stores settings.
struct StoreHolder {
    explicit StoreHolder(const std::string& path) : store(std::make_unique<Platform::SettingsStore>(path)) {}
    std::unique_ptr<Platform::SettingsStore> store;
};

class BenchGameApp : private StoreHolder, public Orvo::GameApp {
public:
    BenchGameApp(const std::string& folder) : StoreHolder(folder + "/settings.dat")
    {
        // ORVO_BENCH_VIDEO=sdl runs it in a real window (under the X server
        // of DISPLAY); headless otherwise.
        const char* video = std::getenv("ORVO_BENCH_VIDEO");
        if (video != nullptr && std::string(video) == "sdl")
            SetWindowSystem(Platform::CreateWindowSystem("sdl"));
        else
            SetWindowSystem(std::make_unique<Platform::HeadlessWindowSystem>());
        SetSettingsStore(store.get());
        singleInstanceFolder = folder;
    }
    void DoExit(int code) override { exitCode = code; }
    int exitCode = -1;
};

// The game started once for the whole run in a scratch folder that sees the
// generated data: initialised, its loading thread finished, the overlay idle.
class GameRig {
public:
    static GameRig& Get()
    {
        static GameRig rig;
        return rig;
    }
    bool Ready() const { return app != nullptr && app->exitCode == -1 && gImageCache != nullptr && StartShown(); }

    // The generated levels by their data path; the densest is the one with
    // the most objects (the world map and the test scenes are no levels).
    std::string densestMap, densestName;
    uint32_t densestObjects = 0;
    std::unique_ptr<Orvo::AppInstance<BenchGameApp>> app;

private:
    GameRig()
    {
        char pattern[] = "/tmp/orvo_bench_game_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        folder = pattern;
        const char* other = std::getenv("ORVO_BENCH_GAMEDATA");
        const std::string data =
            std::string(other != nullptr && *other != '\0' ? other : ORVO_GAMEDATA_DIR) + "/data";
        if (symlink(data.c_str(), (folder + "/data").c_str()) != 0)
            return;
        setenv("XDG_DATA_HOME", (folder + "/appdata").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("ORVO_AUDIO", "offline", 1);
        oldFolder = Platform::GetWorkingDirectory();
        Platform::SetWorkingDirectory(folder);
        FindDensestMap();
        app = std::make_unique<Orvo::AppInstance<BenchGameApp>>(folder);
        app->Init();
        // A game that could not start (no window system for a real window)
        // has asked to exit: the benchmarks that need it are skipped.
        if (app->exitCode != -1) {
            std::fprintf(stderr, "the game did not start (exit code %d): its benchmarks are skipped\n", app->exitCode);
            return;
        }
        // Without a player the game starts in full screen, which headless is
        // a stretch of the frame to the 1920x1080 desktop: the bench measures
        // the 800x600 window.
        app->SwitchScreenMode(true, true, true);
        app->StartLoadingThread();
        app->WaitForLoadingThread();
        app->LoadingThreadCompleted();
        // The start plays on until the splash has handed over to the loading
        // screen: a level shown earlier would have that screen faded in over it.
        for (int i = 0; i < 3000 && !StartShown(); ++i)
            app->UpdateFrames();
        if (app->Fade() != nullptr)
            ScreensTestAccess::SetFadeState(*app->Fade(), Orvo::FADE_IDLE);
        // The pointer rests over the window, as a player's does: the game's
        // own cursor is shown, which in a window is drawn into the frame for
        // each present and taken out again.
        app->mouseInWindow = true;
        app->SetCursor(app->cursorKind);
    }
    bool StartShown() const
    {
        const Orvo::CBaseMenu* loading = app->Screen(Orvo::SCREEN_LOADING);
        const Orvo::CBaseMenu* splash = app->Screen(Orvo::SCREEN_SPLASH);
        return loading != nullptr && loading->mVisible && (splash == nullptr || !splash->mVisible) &&
               (app->Fade() == nullptr || app->Fade()->State() == Orvo::FADE_IDLE);
    }
    ~GameRig()
    {
        app.reset();
        Platform::SetWorkingDirectory(oldFolder);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    void FindDensestMap()
    {
        for (const auto& entry : fs::directory_iterator("data/maps")) {
            if (entry.path().extension() != ".map" ||
                !std::regex_match(entry.path().stem().string(), std::regex("map[0-9]+-[0-9]+")))
                continue;
            const std::string path = "data/maps/" + entry.path().filename().string();
            cWorld world;
            if (!LoadMap(&world, path))
                continue;
            if (world.GetObjectList().count > densestObjects || densestMap.empty()) {
                densestObjects = world.GetObjectList().count;
                densestMap = path;
                densestName = entry.path().stem().string();
            }
        }
    }

    std::string folder, oldFolder;
};

std::string LevelPath(int which)
{
    return which == 0 ? std::string("data/maps/map1-1.map") : GameRig::Get().densestMap;
}

// The play screen on the level, shown as the game shows it: on the screen
// list, with the overlay idle, and the only screen (the game takes the
// screen it leaves off the list; the rig's start screen is hidden while
// the level plays, so that no frame draws it under the level).
struct PlayLevel {
    Orvo::cGame* game = nullptr;
    std::vector<int> hidden;  // screen ids, as the game may delete a screen meanwhile
    explicit PlayLevel(const std::string& path)
    {
        Orvo::GameApp& app = *GameRig::Get().app;
        for (int id = 0; id < Orvo::SCREEN_COUNT; ++id) {
            if (app.Screen(id) != nullptr && app.Screen(id)->mVisible) {
                app.Screen(id)->SetVisible(false);
                hidden.push_back(id);
            }
        }
        app.PutScreen(Orvo::SCREEN_PLAY, std::make_unique<Orvo::cGame>("mnGame", 0, 0, path, 0));
        game = static_cast<Orvo::cGame*>(app.Screen(Orvo::SCREEN_PLAY));
        game->Resize(0, 0, app.width, app.height);
        app.widgetManager->AddWidget(game);
        if (app.Fade() != nullptr)
            app.widgetManager->BringToFront(app.Fade());
    }
    ~PlayLevel()
    {
        Orvo::GameApp& app = *GameRig::Get().app;
        app.widgetManager->RemoveWidget(game);
        app.TakeScreen(Orvo::SCREEN_PLAY).reset();
        for (const int id : hidden)
            if (app.Screen(id) != nullptr)
                app.Screen(id)->SetVisible(true);
    }
    PlayLevel(const PlayLevel&) = delete;
    PlayLevel& operator=(const PlayLevel&) = delete;
};

// The view running along the level and back at a running hero's pace (4
// units a frame) from where the level starts it, so that no two frames in a
// row show the same picture: a still view would let the display repeat what
// it drew.
struct RunningView {
    PlayLevel& level;
    cWorld* world = level.game->Level().GetWorld();
    const float startX = world->GetViewCenterX(), startY = world->GetViewCenterY();
    int step = 0;
    void Step()
    {
        const int phase = step++ % 800;
        vec2 centre{startX + 4.0f * float(phase < 400 ? phase : 800 - phase), startY};
        ClampCamera(centre, &level.game->Level().GetCamera());
        SetViewCenter(centre.x, centre.y, world);
    }
};

// Plays the level's first second as a player who skips its story: the
// story's bars and speakers are gone, the HUD is up and the hero has entered.
// False when the story does not end.
bool EnterLevel(PlayLevel& level)
{
    Orvo::GameApp& app = *GameRig::Get().app;
    if (level.game->Level().IsStoryActive())
        level.game->OnButton("btnSkip");
    for (int i = 0; i < 1000 && (level.game->Level().IsStoryActive() || !level.game->HudShown()); ++i)
        app.UpdateFrames();
    for (int i = 0; i < 100; ++i)
        app.UpdateFrames();
    return !level.game->Level().IsStoryActive() && level.game->HudShown();
}

// A later level purges what this one loaded: the next load finds none of
// its images in the cache.
void ForgetLevelImages()
{
    gImageCacheGeneration += 1;
    PurgeOtherLevelImages();
}

bool CheckRig(benchmark::State& state)
{
    GameRig& rig = GameRig::Get();
    if (!rig.Ready()) {
        state.SkipWithError("the game did not start on the generated data");
        return false;
    }
    state.SetLabel(state.range(0) == 0 ? "map1-1" : rig.densestName + " (densest)");
    return true;
}

void BM_GameLevelLoad(benchmark::State& state)
{
    if (!CheckRig(state))
        return;
    const std::string path = LevelPath(int(state.range(0)));
    uint32_t objects = 0;
    for (auto _ : state) {
        auto level = std::make_unique<PlayLevel>(path);
        state.PauseTiming();
        if (level->game->LoadFailed())
            state.SkipWithError(level->game->LoadError().c_str());
        objects = level->game->Level().GetWorld()->GetObjectList().count;
        level.reset();
        ForgetLevelImages();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(objects);
}
BENCHMARK(BM_GameLevelLoad)->Arg(0)->Arg(1)->ArgNames({"densest"})->Unit(benchmark::kMillisecond);

// One update of the whole game (the play screen's tick with the world, the
// camera and the HUD) after the hero has entered the level.
void BM_GameUpdate(benchmark::State& state)
{
    if (!CheckRig(state))
        return;
    PlayLevel level(LevelPath(int(state.range(0))));
    Orvo::GameApp& app = *GameRig::Get().app;
    if (!EnterLevel(level)) {
        state.SkipWithError("the level's story did not end");
        return;
    }
    const uint32_t startMs = level.game->Level().GetPlayTimeMs();
    for (auto _ : state)
        app.UpdateFrames();
    // Each update is one 10 ms tick of the level's clock.
    if (level.game->Level().GetPlayTimeMs() - startMs != 10 * uint32_t(state.iterations()))
        state.SkipWithError("the level did not tick once per update");
    state.counters["objects"] = double(level.game->Level().GetWorld()->GetObjectList().count);
}
BENCHMARK(BM_GameUpdate)->Arg(0)->Arg(1)->ArgNames({"densest"})->Unit(benchmark::kMicrosecond);

// Processor time of a frame by level and window mode, printed side by side
// when the run ends (the best of the repetitions: other work on the machine
// only ever slows a run down).
struct FrameTable {
    std::map<std::string, double> windowed, fullScreen;
    void Record(const std::string& level, bool full, double ms)
    {
        double& slot = (full ? fullScreen : windowed)[level];
        if (slot == 0 || ms < slot)
            slot = ms;
    }
    ~FrameTable()
    {
        if (windowed.empty())
            return;
        std::printf("\n%-22s %12s %12s %8s\n", "game frame (CPU ms)", "windowed", "full screen", "ratio");
        for (const auto& [level, ms] : windowed) {
            const auto it = fullScreen.find(level);
            if (it == fullScreen.end())
                std::printf("%-22s %12.3f %12s %8s\n", level.c_str(), ms, "-", "-");
            else
                std::printf("%-22s %12.3f %12.3f %8.2f\n", level.c_str(), ms, it->second, it->second / ms);
        }
    }
};
FrameTable gFrames;

// One whole 800x600 frame: every widget drawn (the play screen with the
// world and the HUD, the view scrolling) on the software 3D device and
// presented, in the window or (fullscreen:1) stretched to the whole
// 1920x1080 desktop.
void BM_GameFrame(benchmark::State& state)
{
    if (!CheckRig(state))
        return;
    Orvo::GameApp& app = *GameRig::Get().app;
    const bool fullScreen = state.range(1) != 0;
    if (fullScreen)
        app.SwitchScreenMode(false, true, true);
    {
        PlayLevel level(LevelPath(int(state.range(0))));
        const bool entered = EnterLevel(level);
        if (!entered)
            state.SkipWithError("the level's story did not end");
        RunningView view{level};
        const double start = ThreadCpuMs();
        for (auto _ : state) {
            view.Step();
            app.widgetManager->MarkAllDirty();
            app.widgetManager->DrawScreen();
            app.PresentScreen(nullptr);
        }
        if (entered && state.iterations() > 0)
            gFrames.Record(state.range(0) == 0 ? "map1-1" : GameRig::Get().densestName + " (densest)", fullScreen,
                           (ThreadCpuMs() - start) / double(state.iterations()));
    }
    state.counters["width"] = app.width;
    state.counters["height"] = app.height;
    if (fullScreen)
        app.SwitchScreenMode(true, true, true);
}
BENCHMARK(BM_GameFrame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->ArgNames({"densest", "fullscreen"})
    ->Unit(benchmark::kMillisecond);

// Turns the scene cache of the display's 3D device on or off. False when
// the device has no scene cache, or the cache cannot be switched off (a
// build from before it had a switch runs it always): the bench of an older
// build, run side by side with this one, then measures only its own way.
template <class Cache = Platform::SceneCacheDevice3D>
bool SwitchSceneCache(Orvo::GameApp& app, bool on)
{
    auto* cache = dynamic_cast<Cache*>(app.ddInterface->GetD3DInterface()->GetDevice());
    if (cache == nullptr)
        return false;
    if constexpr (requires(Cache* c) { c->SetEnabled(on); }) {
        cache->SetEnabled(on);
        return true;
    } else {
        return on;
    }
}

// The frame path as played: each frame one game update (objects, particles
// and the hero alive, on the virtual clock of the updates), the view moving
// along the level, the screen drawn and presented, in the window or full
// screen, with the scene cache of the 3D device on (the default) and off.
// `still` keeps the view where it is (the objects and particles still
// move): a standing level, whose present overhead (everything after the
// scene is drawn: the scene's end, the copy to the window, the scaling) is
// measured against its frame.
// Every case draws the same fixed number of frames (four trips of the view
// along the level and back, over a second on this machine), so that two
// builds run side by side draw the same frames, whatever their speed.
// Each case reports its processor time per frame and per present as the
// counters frame_ms and present_ms (bench/frame_path_side_by_side.sh reads
// them to set this build beside an older one); the table printed at the end
// holds the best of each case and the ratio of the cache off to the cache on.
struct FramePathTable {
    struct Row {
        double frameMs[2] = {0, 0};    // [cache off, cache on]
        double presentMs[2] = {0, 0};  // the part after the scene was drawn
    };
    std::map<std::string, Row> rows;
    void Record(const std::string& name, bool cache, double frameMs, double presentMs)
    {
        Row& r = rows[name];
        if (r.frameMs[cache] == 0 || frameMs < r.frameMs[cache]) {
            r.frameMs[cache] = frameMs;
            r.presentMs[cache] = presentMs;
        }
    }
    ~FramePathTable()
    {
        if (rows.empty())
            return;
        std::printf("\n%-36s %10s %10s %8s %12s %12s\n", "frame path (CPU ms a frame)", "cache on", "cache off",
                    "off/on", "present on", "present off");
        for (const auto& [name, r] : rows) {
            const double ratio = r.frameMs[1] > 0 ? r.frameMs[0] / r.frameMs[1] : 0;
            const auto share = [](double present, double frame) { return frame > 0 ? 100.0 * present / frame : 0; };
            std::printf("%-36s %10.3f %10.3f %8.2f %7.3f %3.0f%% %7.3f %3.0f%%\n", name.c_str(), r.frameMs[1],
                        r.frameMs[0], ratio, r.presentMs[1], share(r.presentMs[1], r.frameMs[1]), r.presentMs[0],
                        share(r.presentMs[0], r.frameMs[0]));
        }
    }
};
FramePathTable gFramePath;

constexpr benchmark::IterationCount kFramePathFrames = 3200;

// Processor time (user and system) the process ORVO_BENCH_XSERVER_PID (the
// X server a real window is shown by) has used so far, in milliseconds;
// negative when no such process is named or it cannot be read. Summed in
// nanoseconds over the process's threads where the kernel keeps that
// count: in clock ticks (10 ms) a run's few dozen milliseconds of the
// server would be read a sixth off either way.
double XServerCpuMs()
{
    static const char* pid = std::getenv("ORVO_BENCH_XSERVER_PID");
    if (pid == nullptr || *pid == '\0')
        return -1;
    const std::string process = std::string("/proc/") + pid;
    std::error_code error;
    double onCpuNs = 0;
    bool counted = false;
    for (const auto& task : std::filesystem::directory_iterator(process + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double ns = 0;
        if (!(schedstat >> ns)) {
            counted = false;
            break;
        }
        onCpuNs += ns;
        counted = true;
    }
    if (counted)
        return onCpuNs / 1e6;
    std::ifstream stat(process + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return -1;
    // The fields after the command (which may hold spaces) in parentheses:
    // state is the 3rd field, utime and stime the 14th and 15th.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::strtod(field.c_str(), nullptr);
        if (i == 15)
            stime = std::strtod(field.c_str(), nullptr);
    }
    return (utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The real window showing frames in its own pixels; null for any other.
Platform::SdlWindowSystem* SurfaceWindow(Orvo::GameApp& app)
{
    auto* sdl = dynamic_cast<Platform::SdlWindowSystem*>(app.windowSystem);
    return sdl != nullptr && sdl->PresentWay() == Platform::WindowPresent::Surface ? sdl : nullptr;
}

// Before a present: the window keeps the rectangles it sent last until it
// sends again, so they are dropped here, and a present the display leaves
// out (nothing changed) counts none.
void ForgetSent(Orvo::GameApp& app)
{
    if (Platform::SdlWindowSystem* sdl = SurfaceWindow(app))
        const_cast<std::vector<Platform::SurfaceRect>&>(sdl->LastSentRects()).clear();
}

// The pixels the present sent to the display, those of the window's
// rectangles sent, and how many rectangles (each a request of its own);
// false when that is not known.
bool Sent(Orvo::GameApp& app, double& pixels, double& rects)
{
    const Platform::SdlWindowSystem* sdl = SurfaceWindow(app);
    if (sdl == nullptr)
        return false;
    for (const Platform::SurfaceRect& r : sdl->LastSentRects())
        pixels += double(r.Width()) * double(r.Height());
    rects += double(sdl->LastSentRects().size());
    return true;
}

// With ORVO_BENCH_BANDS=1, a yardstick for the pixels sent: what a window
// would send that compared every present's whole output with the one
// before in bands of 16 frame rows, each band sent as the one rectangle
// holding its differing rows from their first to their last differing
// pixel. It reads the output back, so it costs time: the times of such a
// run are not to be compared.
class BandYardstick {
public:
    static bool On()
    {
        static const bool on = [] {
            const char* v = std::getenv("ORVO_BENCH_BANDS");
            return v != nullptr && std::string(v) == "1";
        }();
        return on;
    }

    // The pixels such a window sends for the present just made; negative
    // when the output cannot be read.
    double Sent(Orvo::GameApp& app)
    {
        const Platform::SdlWindowSystem* known = SurfaceWindow(app);
        auto* sdl = const_cast<Platform::SdlWindowSystem*>(known);
        int w = 0, h = 0, fw = 0, fh = 0;
        if (sdl == nullptr || !sdl->ReadBackOutput(mNow, w, h) || !sdl->CaptureFrame(mFrame, fw, fh) || fh <= 0)
            return -1;
        double pixels = double(w) * double(h);  // the first, or a new size: all of it
        if (w == mWidth && h == mHeight) {
            pixels = 0;
            const int bandRows = std::max(1, 16 * h / fh);
            for (int top = 0; top < h; top += bandRows) {
                int left = w, right = 0, first = -1, last = -1;
                for (int y = top; y < std::min(top + bandRows, h); ++y) {
                    const uint32_t* a = mNow.data() + size_t(y) * size_t(w);
                    const uint32_t* b = mLast.data() + size_t(y) * size_t(w);
                    int x0 = 0, x1 = w;
                    while (x0 < w && a[x0] == b[x0])
                        ++x0;
                    if (x0 == w)
                        continue;
                    while (a[x1 - 1] == b[x1 - 1])
                        --x1;
                    left = std::min(left, x0);
                    right = std::max(right, x1);
                    if (first < 0)
                        first = y;
                    last = y;
                }
                if (first >= 0)
                    pixels += double(right - left) * double(last - first + 1);
            }
        }
        std::swap(mNow, mLast);
        mWidth = w;
        mHeight = h;
        return pixels;
    }

private:
    std::vector<uint32_t> mNow, mLast, mFrame;
    int mWidth = 0, mHeight = 0;
};

// The ways the display's scene cache took with the frames' scenes so far:
// left out, beginning put back, drawn again in bands or boxes, drawn whole
// over the beginning but marked in boxes; zero without a scene cache, and
// each way the cache of an older build does not count.
struct SceneCacheWays {
    double skipped = 0, reused = 0, banded = 0, boxed = 0;
};
template <class Cache = Platform::SceneCacheDevice3D>
SceneCacheWays SceneCacheWaysSoFar(Orvo::GameApp& app)
{
    const auto* cache = dynamic_cast<const Cache*>(app.ddInterface->GetD3DInterface()->GetDevice());
    SceneCacheWays ways;
    if (cache == nullptr)
        return ways;
    if constexpr (requires(const Cache* c) { c->SkippedScenes(); })
        ways.skipped = double(cache->SkippedScenes());
    if constexpr (requires(const Cache* c) { c->ReusedBeginnings(); })
        ways.reused = double(cache->ReusedBeginnings());
    if constexpr (requires(const Cache* c) { c->BandedScenes(); })
        ways.banded = double(cache->BandedScenes());
    if constexpr (requires(const Cache* c) { c->BoxedScenes(); })
        ways.boxed = double(cache->BoxedScenes());
    return ways;
}

// The benchmark's frames, each a game update, `step` (the view's move),
// every widget drawn (the 3D scene ended) and the screen presented; records
// the processor time per frame and per present.
template <class Step>
void RunFrames(benchmark::State& state, const std::string& name, bool cache, Step step)
{
    Orvo::GameApp& app = *GameRig::Get().app;
    double presentMs = 0, sentPixels = 0, sentRects = 0, bandPixels = 0, bandFrames = 0;
    bool sentKnown = true, bandsKnown = BandYardstick::On();
    BandYardstick bands;
    // The output before the first frame; a window that has shown nothing
    // yet (the first case of a run) has none, and the yardstick then starts
    // from the first frame's output, counting the frames after it.
    bool primed = bandsKnown && bands.Sent(app) >= 0;
    const SceneCacheWays waysBefore = SceneCacheWaysSoFar(app);
    const double xStart = XServerCpuMs();
    const double start = ThreadCpuMs();
    for (auto _ : state) {
        app.UpdateFrames();
        step();
        app.widgetManager->MarkAllDirty();
        app.widgetManager->DrawScreen();
        // The 3D scene is drawn when it ends: that is part of drawing.
        if (app.ddInterface->is3D)
            app.ddInterface->GetD3DInterface()->Flush();
        ForgetSent(app);
        const double drawn = ThreadCpuMs();
        app.PresentScreen(nullptr);
        presentMs += ThreadCpuMs() - drawn;
        sentKnown = Sent(app, sentPixels, sentRects) && sentKnown;
        if (bandsKnown && !primed) {
            primed = bands.Sent(app) >= 0;
            bandsKnown = primed;
        } else if (bandsKnown) {
            const double b = bands.Sent(app);
            bandsKnown = b >= 0;
            bandPixels += b;
            bandFrames += 1;
        }
    }
    if (state.iterations() == 0)
        return;
    const double n = double(state.iterations());
    const double frameMs = (ThreadCpuMs() - start) / n;
    const double xEnd = XServerCpuMs();
    gFramePath.Record(name, cache, frameMs, presentMs / n);
    state.counters["frame_ms"] = frameMs;
    state.counters["present_ms"] = presentMs / n;
    // In a real window: the X server's processor time a frame and the
    // pixels and rectangles sent a present.
    if (xStart >= 0 && xEnd >= 0)
        state.counters["xserver_ms"] = (xEnd - xStart) / n;
    if (sentKnown) {
        state.counters["sent_px"] = sentPixels / n;
        state.counters["sent_rects"] = sentRects / n;
    }
    if (bandsKnown && bandFrames > 0)
        state.counters["bands_px"] = bandPixels / bandFrames;
    // The share of frames whose scene went each way.
    if (cache) {
        const SceneCacheWays ways = SceneCacheWaysSoFar(app);
        state.counters["left_out"] = (ways.skipped - waysBefore.skipped) / n;
        state.counters["put_back"] = (ways.reused - waysBefore.reused) / n;
        state.counters["banded"] = (ways.banded - waysBefore.banded) / n;
        state.counters["boxed"] = (ways.boxed - waysBefore.boxed) / n;
    }
}

void BM_GameFramePath(benchmark::State& state)
{
    if (!CheckRig(state))
        return;
    Orvo::GameApp& app = *GameRig::Get().app;
    const bool fullScreen = state.range(1) != 0;
    const bool cache = state.range(2) != 0;
    const bool still = state.range(3) != 0;
    if (fullScreen)
        app.SwitchScreenMode(false, true, true);
    if (!SwitchSceneCache(app, cache)) {
        state.SkipWithError("the display's scene cache cannot be switched off");
    } else {
        PlayLevel level(LevelPath(int(state.range(0))));
        const bool entered = EnterLevel(level);
        if (!entered)
            state.SkipWithError("the level's story did not end");
        RunningView view{level};
        const std::string name = std::string(state.range(0) == 0 ? "map1-1" : "densest") +
                                 (fullScreen ? " full screen" : " windowed") + (still ? " standing" : " played");
        if (entered)
            RunFrames(state, name, cache, [&] {
                if (!still)
                    view.Step();
            });
        SwitchSceneCache(app, true);
    }
    if (fullScreen)
        app.SwitchScreenMode(true, true, true);
}
BENCHMARK(BM_GameFramePath)
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}, {0, 1}})
    ->ArgNames({"densest", "fullscreen", "cache", "still"})
    ->Iterations(kFramePathFrames)
    ->Unit(benchmark::kMillisecond);

// The floor a frame is measured against: one copy of an 800 x 600 frame of
// 32-bit pixels (a memcpy), in processor time as the frames are, reported
// as copy_ms (the side-by-side script gives each frame in these copies).
void BM_FrameCopy(benchmark::State& state)
{
    std::vector<uint32_t> from(800 * 600, 0x00336699u), to(800 * 600);
    const double start = ThreadCpuMs();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        from[0] += 1;
    }
    if (state.iterations() > 0)
        state.counters["copy_ms"] = (ThreadCpuMs() - start) / double(state.iterations());
}
BENCHMARK(BM_FrameCopy)->Iterations(3200)->Unit(benchmark::kMillisecond);

// The main menu as shown after the start, its animations running (an update
// and a frame each time), with the scene cache on and off; its figures go
// into the frame path table.
void BM_MenuFramePath(benchmark::State& state)
{
    GameRig& rig = GameRig::Get();
    if (!rig.Ready()) {
        state.SkipWithError("the game did not start on the generated data");
        return;
    }
    Orvo::GameApp& app = *rig.app;
    const bool cache = state.range(0) != 0;
    Orvo::SwitchScreen(-1, Orvo::SCREEN_MAIN_MENU);
    if (app.Fade() != nullptr)
        ScreensTestAccess::SetFadeState(*app.Fade(), Orvo::FADE_IDLE);
    Orvo::CBaseMenu* menu = app.Screen(Orvo::SCREEN_MAIN_MENU);
    if (menu == nullptr || !menu->mVisible) {
        state.SkipWithError("the main menu is not shown");
        return;
    }
    for (int i = 0; i < 100; ++i)
        app.UpdateFrames();
    if (!SwitchSceneCache(app, cache)) {
        state.SkipWithError("the display's scene cache cannot be switched off");
        return;
    }
    RunFrames(state, "main menu windowed", cache, [] {});
    SwitchSceneCache(app, true);
}
BENCHMARK(BM_MenuFramePath)
    ->Arg(1)
    ->Arg(0)
    ->ArgNames({"cache"})
    ->Iterations(kFramePathFrames)
    ->Unit(benchmark::kMillisecond);

// The peak resident memory of the game (started, on the data) while the
// level loads and runs 1,000 updates with a frame every second update.
void BM_GamePeakMemory(benchmark::State& state)
{
    if (!CheckRig(state))
        return;
    Orvo::GameApp& app = *GameRig::Get().app;
    long peakKb = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        {
            PlayLevel level(LevelPath(int(state.range(0))));
            for (int i = 0; i < 1000; ++i) {
                app.UpdateFrames();
                if (i % 2 == 0) {
                    app.widgetManager->MarkAllDirty();
                    app.widgetManager->DrawScreen();
                    app.PresentScreen(nullptr);
                }
            }
            peakKb = std::max(peakKb, PeakMemoryKb());
        }
        ForgetLevelImages();
    }
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
}
BENCHMARK(BM_GamePeakMemory)->Arg(0)->Arg(1)->ArgNames({"densest"})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
