#include "game/screens/game_app.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

#include "framework/app/resource_manager.hpp"
#include "framework/base/debug_printf.hpp"
#include "framework/base/player_folder.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/rasterizer/span_types.hpp"
#include "framework/sound/music_interface.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/effects/particle_system.hpp"
#include "game/objects/level_objects.hpp"
#include "game/profile/highscores.hpp"
#include "game/profile/player_files.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/base_menu.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/loading_menu.hpp"
#include "game/screens/pending_level.hpp"
#include "game/screens/story_dialogue.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/sound_table.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/files.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

GameApp* gGameApp = nullptr;
std::string gTestMapName;
uint8_t gOption3D = 1;
int gMusicTrack = -1;
int gMusicPrevTrack = -1;
std::atomic<uint8_t> gLoadingDone{0};
uint8_t gGamePaused = 0;
uint8_t gSavedPaused = 0;
Image* gCursorImage = nullptr;
int gCursorKind = 1;

std::string gPendingMapFile;
std::string gPendingTipName;
uint8_t gPendingBonusLevel = 0;
uint8_t gPendingLastOfMap = 0;
uint8_t gPendingLastOfStage = 0;

namespace {

constexpr double kMusicFadeSpeed = 0.005;
constexpr const char* kConfigTree = "Quoril";
// The game's name before its configuration gives it.
constexpr const char* kGameName = "Orvo Cat";
constexpr const char* kTestMapFile = "test.map";
constexpr const char* kResourceListFile = "data/data.xml";
constexpr const char* kGameSoundGroup = "Game";
// The endings the sound loader tries after a sound's path, in its order.
const char* const kSoundFileEndings[] = {".wav", ".mp3", ".ogg", ".au"};
const char* const kMapImages[] = {"DATA\\DESIGN0\\MAP00.TGA", "DATA\\DESIGN0\\MAP01.TGA", "DATA\\DESIGN0\\MAP02.TGA"};

MusicInterface* Music() { return gGameApp != nullptr ? gGameApp->musicInterface : nullptr; }


}  // namespace

Platform::PadKeyTable PadKeysOfPlayer(const PlayerProfile* profile, const PadBindings& buttons)
{
    using Platform::PadButton;
    Platform::PadKeyTable table = Platform::DefaultPadKeys();
    for (PadButton b : kBindablePadButtons)
        if (b != PadButton::Y)
            table[int(b)] = {};
    for (int i = 0; i < kKeyBindingCount; ++i) {
        const uint32_t vk = profile != nullptr ? profile->keys[i] : kDefaultKeys[i];
        if (vk == 0 || vk > 255)
            continue;
        // The cursor block (Page Up to Delete) are extended keys.
        table[int(buttons[size_t(i)])] = {uint8_t(vk), vk >= 0x21 && vk <= 0x2E};
    }
    return table;
}

bool ReadPadBindings(const std::string& text, PadBindings& buttons)
{
    std::istringstream words(text);
    PadBindings read{};
    for (Platform::PadButton& b : read) {
        int value = -1;
        if (!(words >> value) ||
            std::find_if(std::begin(kBindablePadButtons), std::end(kBindablePadButtons),
                         [value](Platform::PadButton k) { return int(k) == value; }) == std::end(kBindablePadButtons))
            return false;
        b = Platform::PadButton(value);
    }
    std::string rest;
    if (words >> rest)
        return false;
    for (size_t i = 0; i < read.size(); ++i)
        for (size_t j = i + 1; j < read.size(); ++j)
            if (read[i] == read[j])
                return false;
    buttons = read;
    return true;
}

std::string WritePadBindings(const PadBindings& buttons)
{
    std::string text;
    for (Platform::PadButton b : buttons)
        text += (text.empty() ? "" : " ") + std::to_string(int(b));
    return text;
}

void GameApp::LoadPadButtons()
{
    std::string text;
    if (RegistryReadString(kPadButtonsSetting, &text) && !ReadPadBindings(text, padButtons))
        OutputDebugPrintf("the setting %s (\"%s\") names no pad buttons: the default buttons are used\n",
                          kPadButtonsSetting, text.c_str());
}

void GameApp::SavePadButtons() { RegistryWriteString(kPadButtonsSetting, WritePadBindings(padButtons)); }

void GameApp::BindPadButton(int index, Platform::PadButton button)
{
    if (index < 0 || index >= kKeyBindingCount)
        return;
    for (Platform::PadButton& other : padButtons)
        if (other == button)
            other = padButtons[size_t(index)];
    padButtons[size_t(index)] = button;
}

CBaseMenu* GameApp::Screen(int id) const { return id >= 0 && id < SCREEN_COUNT ? screens[id].get() : nullptr; }

void GameApp::PutScreen(int id, std::unique_ptr<CBaseMenu> screen)
{
    if (id < 0 || id >= SCREEN_COUNT)
        return;
    if (id == SCREEN_LOADING)
        loadingScreen = dynamic_cast<CLoadingMenuGame*>(screen.get());
    screens[id] = std::move(screen);
}

std::unique_ptr<CBaseMenu> GameApp::TakeScreen(int id)
{
    if (id < 0 || id >= SCREEN_COUNT)
        return nullptr;
    std::unique_ptr<CBaseMenu> screen = std::move(screens[id]);
    if (screen != nullptr && loadingScreen.load() == screen.get())
        loadingScreen = nullptr;
    return screen;
}

GameApp::GameApp()
{
    // The game's data lie in the folder it is started in.
    executableFolder = Platform::GetWorkingDirectory();
    if (!OpenResourceDatabase() || !LoadObjectTree(kConfigTree, configObjects) || configObjects.empty()) {
        const std::string file = PlayerDataPath(kResourceDatabasePath);
        configError = Platform::FileExists(kResourceDatabasePath)
                          ? "The game cannot start: its file \"" + file + "\" is damaged or holds no game settings."
                          : "The game cannot start: its file \"" + file + "\" is missing.";
        OutputDebugPrintf("%s (%s)\n", configError.c_str(), GetResourceDatabaseError().c_str());
    }
    debugKeysEnabled = false;
    autoEnable3D = true;
    if (auto* main = configObjects.empty() ? nullptr : dynamic_cast<sMain*>(configObjects[0].get())) {
        width = main->xResolution;
        height = main->yResolution;
        productName = main->gameName;
        productVersion = main->version;
        title = main->gameName + " - " + main->version;
        registryKey = main->gameName;
    }
    FillSpanTable();
    if (FILE* file = Platform::OpenFile(kTestMapFile, "rb")) {
        std::fclose(file);
        gTestMapName = kTestMapFile;
    }
}

GameApp::~GameApp()
{
    // The screens give their database images back before the database
    // closes.
    DeleteAllScreens();
    for (Image*& cursor : cursorImages) {
        if (cursor == gCursorImage)
            cursor = nullptr;
    }
    if (ddInterface != nullptr && gCursorImage != nullptr)
        ddInterface->SetCursorImage(nullptr);
    gCursorImage = nullptr;
    DestroyObjectList(configObjects);
    // The presets hold images of the database: they go first.
    DestroyBuiltinParticlePresets();
    CloseResourceDatabase();
    DestroySoundTable();
    if (fade != nullptr) {
        widgetManager->RemoveWidget(fade.get());
        fade.reset();
    }
    if (ddInterface != nullptr && bool(windowed) == bool(gOptionFullScreen) && !gProfiles.empty()) {
        gOptionFullScreen = windowed ? 0 : 1;
        if (gCurrentProfile != nullptr)
            gCurrentProfile->fullScreen = gOptionFullScreen;
    }
    gStoryCharacters = nullptr;
    storyCharacters.reset();
    gImageCache = nullptr;
    imageCache.reset();
    // The last saves of the run wait a moment for a lock another program
    // holds; what is still locked then is kept in the file's journal for the
    // next start. A deferred highscore save goes with them; each file is
    // tried once.
    SetFinalPlayerSaves(true);
    // An empty list has nothing to keep (deleting the last profile saved
    // already), and a damaged file that loaded nothing stays as it is.
    if (!gProfiles.empty())
        SaveProfiles();
    FinishDeferredPlayerSaves();
    SetFinalPlayerSaves(false);
    // What was kept for the next start, the settings' too, in one box.
    TellKeptForLater();
    ClearProfiles();
    IniReleaseCache();
    if (resourceManager != nullptr)
        resourceManager->DeleteGroupEntries("");
    if (gGameApp == this)
        gGameApp = nullptr;
}

void GameApp::HandleCmdLineParam(const std::string& name, const std::string& value)
{
    if (!testSwitches.Handle(name, value))
        OrvoAppBase::HandleCmdLineParam(name, value);
}

void GameApp::UpdateFrames()
{
    OrvoAppBase::UpdateFrames();
    // A save deferred while another program held its file's lock.
    RetryDeferredPlayerSaves();
    if (windowSystem != nullptr) {
        // In a level the pad plays with the player's buttons; over anything
        // else (the pause box too) it steers the menus.
        const CBaseMenu* play = screens[SCREEN_PLAY].get();
        const bool playing = play != nullptr && widgetManager != nullptr && widgetManager->mFocusWidget == play;
        const Platform::PadKeyTable keys = padButtonAsked > 0 ? Platform::PadOwnKeys()
                                           : playing          ? PadKeysOfPlayer(gCurrentProfile, padButtons)
                                                              : Platform::MenuPadKeys();
        if (keys != padKeys) {
            padKeys = keys;
            windowSystem->SetPadKeys(keys);
        }
    }
    testSwitches.AfterUpdate(*this);
}

bool GameApp::Redraw()
{
    if (!testSwitches.DrawsFrame()) {
        // As after a frame with nothing new: the scheduler's timing is the same.
        drawPending = false;
        // The loading thread gets the processor that drawing would have left
        // it: a real pause, not the clock's, or the updates would race ahead
        // of it by the thousand.
        if (loadingStarted && !loadingCompletedHandled)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
    }
    return OrvoAppBase::Redraw();
}

void GameApp::PreTerminate()
{
    testSwitches.AtExit(*this);
    std::printf("updates %d draws %d\n", updateCount, drawCount.load());
    std::fflush(stdout);
}

std::string PlayerDataPath(const std::string& dataPath)
{
    std::string path = dataPath;
    const bool absolute = !path.empty() && path[0] == '/';
    for (char& c : path) {
        if (c == '\\')
            c = '/';
        else if (!absolute && c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return path;
}

void GameApp::TellPlayer(const std::string& text)
{
    MsgBox(text, configObjects.empty() ? std::string(kGameName) : title,
           int(Platform::MsgBox::Ok | Platform::MsgBox::IconError));
}

void GameApp::Init()
{
    OrvoAppBase::Init();
    if (shutdown)
        return;
    gGameApp = this;
    if (!configError.empty()) {
        TellPlayer(configError);
        DoExit(1);
        return;
    }

    // Saves that a killed run left unfinished leave nothing behind (there
    // are none without a folder of player files).
    for (const char* name : {kProfileFileName, kHighscoreFileName}) {
        if (!GetPlayerFolderProblem().empty())
            break;
        const std::string file = PlayerFilePath(name);
        Platform::RemoveStaleTemporaryFiles(file);
        Platform::RemoveStaleTemporaryFiles(file + kDamagedCopySuffix);
    }
    // Player files kept in the data folder, or in the folder the game was
    // started in, by a run before the player folder was the player's own
    // come along to it once. Never those in an installed game's data folder:
    // whoever wrote them there (a run by the superuser), they are no new
    // player's.
    std::vector<std::string> earlierFolders{startFolder};
    if (!PlayerFilesApart())
        earlierFolders.insert(earlierFolders.begin(), executableFolder);
    CopyOverPlayerFiles({kProfileFileName, kHighscoreFileName}, earlierFolders);
    LoadPadButtons();
    if (LoadProfiles()) {
        gOptionCustomCursor = gCurrentProfile->customCursor;
        gOptionFullScreen = gCurrentProfile->fullScreen;
        gOption3D = 1;
        SetMusicVolume(gCurrentProfile->musicVolume);
        SetSfxVolume(gCurrentProfile->soundVolume);
    } else {
        gOptionFullScreen = 1;
        gOptionCustomCursor = 1;
        gOption3D = 1;
        SetMusicVolume(0.5);
        SetSfxVolume(0.7);
    }
    StartMenuMusic();
    SwitchScreenMode(!gOptionFullScreen, gOption3D != 0, false);
    // The player's own volumes and screen mode are the profile's: taking
    // them is no change of the settings, which another game may share.
    SettingsAppliedAtStart();
    LoadHighscores();

    fade = std::make_unique<CFade>(-1, -1);
    fade->Resize(0, 0, width, height);
    widgetManager->AddWidget(fade.get());
    // While screens change (the overlay in front of them all) no key or pad
    // button acts on any screen or dialog.
    widgetManager->mKeysWait = [] { return GetFadeState() != FADE_IDLE; };

    LoadResourceManifest(kResourceListFile);
    if (shutdown)
        return;
    if (!resourceManager->LoadGroup("Loading") || !ExtractFontResources(resourceManager)) {
        shutdownRequested = true;
        ShowResourceError(true);
        return;
    }

    // The map factory makes the level objects, and every world its particles.
    InstallLevelObjects();
    InstallWorldParticles();

    const int first = gTestMapName.empty() ? SCREEN_SPLASH : SCREEN_LOADING;
    fade->StartClearing(first);
    gFadeAlpha = 255;
    SwitchScreen(-1, first);
}

void GameApp::LoadingThreadProc()
{
    PreloadDtmImages();
    for (int i = 0; i < 2; ++i)
        ReportLoadingProgress(0.5f);

    resourceManager->BeginGroupLoad(kGameSoundGroup);
    const int total = resourceManager->CountGroupSounds(kGameSoundGroup);
    loadingTotal = total;
    while (resourceManager->LoadNextEntry()) {
        ++loadingProgress;
        if (LoadingShouldStop())
            return;
        if (total > 0)
            ReportLoadingProgress(0.5f + 0.3f * float(loadingProgress.load()) / float(total));
    }
    if (resourceManager->HasFailed() || !ExtractSoundResources(resourceManager)) {
        // Message boxes belong to the main thread: the shutdown shows it.
        loadingError = GameSoundProblem();
        OutputDebugPrintf("%s (%s)\n", loadingError.c_str(), resourceManager->GetFailureText().c_str());
        Shutdown();
        return;
    }

    InitSoundTable();
    LoadMusicThemes();
    // The particle presets take their images from the UI database's table.
    CreateBuiltinParticlePresets(GetDtmImage);
    BuildSinCosTables();

    imageCache = std::make_unique<cImageCache>();
    gImageCache = imageCache.get();
    InitImageCache(gImageCache);
    gImageCache->SetLockNew(1);
    for (const char* name : kMapImages)
        FindOrLoadImage(gImageCache, name, 0);
    // The cast's pictures stay cached for the whole run.
    storyCharacters = std::make_unique<StoryDialogue>();
    gStoryCharacters = storyCharacters.get();
    LoadStoryCharacters(*gStoryCharacters);
    gImageCache->SetLockNew(0);
    LoadCursorImage();
    ReportLoadingProgress(1.0f);
}

std::string GameApp::GameSoundProblem() const
{
    const std::string cannot = "The game cannot start: ";
    if (resourceManager->HasFailed()) {
        // The group loads in order and stops at the first entry that does
        // not load: the first one not loaded.
        const ResourceManager::ResList* group = resourceManager->GetGroupList(kGameSoundGroup);
        for (size_t i = 0; group != nullptr && i < group->size(); ++i) {
            const ResourceManager::BaseRes* entry = (*group)[i];
            if (entry->fromProgram || entry->IsLoaded())
                continue;
            if (entry->type != ResourceManager::kSound)
                break;
            for (const char* ending : kSoundFileEndings)
                if (Platform::FileExists(entry->path + ending))
                    return cannot + "its sound file \"" + PlayerDataPath(entry->path + ending) + "\" is damaged.";
            return cannot + "its sound file \"" + PlayerDataPath(entry->path) + "\" (.wav or .ogg) is missing.";
        }
    }
    for (int id = kFirstSoundResourceId; id < RESOURCE_ID_MAX; ++id) {
        const char* name = GetResourceNameById(id);
        const ResourceManager::SoundRes* entry = resourceManager->FindSoundEntry(name);
        if (entry == nullptr || !entry->IsLoaded())
            return cannot + "its file \"" + std::string(kResourceListFile) + "\" lists no sound \"" + name +
                   "\" among the game's sounds.";
    }
    return cannot + "its sounds did not load: " + resourceManager->GetFailureText() + ".";
}

void GameApp::Shutdown()
{
    // The loading thread's request arrives here on the main thread, while
    // the window can still show the reason.
    if (!shutdown && !loadingError.empty() && std::this_thread::get_id() == mainThreadId) {
        TellPlayer(loadingError);
        RaiseExitStatus(kExitFailure);
    }
    OrvoAppBase::Shutdown();
}

void GameApp::LoadingThreadCompleted()
{
    if (shutdownRequested || shutdown)
        return;
    SetGameCursor(0);
    EnableCustomCursors(gOptionCustomCursor != 0);
    SettingsAppliedAtStart({"CustomCursors"});
    gLoadingDone = 1;
}

void GameApp::GotFocus()
{
    if (CBaseMenu* play = screens[SCREEN_PLAY].get()) {
        play->SetFocusLost(false);
        gGamePaused = gSavedPaused;
    }
}

void GameApp::LostFocus()
{
    if (CBaseMenu* play = screens[SCREEN_PLAY].get()) {
        play->SetFocusLost(true);
        gSavedPaused = gGamePaused;
        gGamePaused = 1;
    }
}

// ---------------------------------------------------------------- music

void StartMenuMusic()
{
    if (MusicInterface* music = Music()) {
        music->LoadMusic(0, "data/music/menu.ogg");
        music->FadeIn(0, 0, kMusicFadeSpeed, false);
    }
    gMusicTrack = 0;
    gMusicPrevTrack = 0;
}

void LoadMusicThemes()
{
    MusicInterface* music = Music();
    if (music == nullptr)
        return;
    for (int i = 1; i <= 5; ++i) {
        char file[64];
        std::snprintf(file, sizeof file, "data/music/theme%d.ogg", i);
        music->LoadMusic(i, file);
    }
    music->LoadMusic(6, "data/music/bonus.ogg");
}

namespace {

void ChangeTrack(int track)
{
    MusicInterface* music = Music();
    if (music != nullptr && gMusicPrevTrack != -1)
        music->FadeOut(gMusicPrevTrack, true, kMusicFadeSpeed);
    gMusicTrack = track;
    if (music != nullptr)
        music->FadeIn(track, 0, kMusicFadeSpeed, false);
}

}  // namespace

void PlayRandomTheme()
{
    gMusicPrevTrack = gMusicTrack;
    const int r = NextRandom(gRandomState, 32768);  // the 15-bit value itself
    const int current = gMusicTrack;
    const int next = current >= 1 && current <= 5 ? (current + r * 3 / 32768) % 4 + 1 : r * 4 / 32768 + 1;
    ChangeTrack(next);
}

void PlayMusicTrack(int track)
{
    if (gMusicTrack == gMusicPrevTrack)
        return;
    gMusicPrevTrack = gMusicTrack;
    ChangeTrack(track);
}

void StopMusic()
{
    gMusicPrevTrack = gMusicTrack;
    gMusicTrack = -1;
    if (MusicInterface* music = Music())
        music->FadeOutAll(true, kMusicFadeSpeed);
}

// ---------------------------------------------------------------- cursor

void LoadCursorImage() { gCursorImage = GetDtmImage("cursor"); }

void SetGameCursor(int kind)
{
    if (kind > 0 || kind == gCursorKind || gGameApp == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
        gGameApp->cursorImages[i] = gCursorImage;
    if (gGameApp->ddInterface != nullptr)
        gGameApp->ddInterface->SetCursorImage(gCursorImage);
    gCursorKind = kind;
}

}  // namespace Orvo
