#include "framework/app/orvo_app_base.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "framework/app/command_line.hpp"
#include "framework/app/rand.hpp"
#include "framework/app/resource_manager.hpp"
#include "framework/base/common.hpp"
#include "framework/base/player_folder.hpp"
#include "framework/fonts/sys_font.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/resources/image_lib.hpp"
#include "framework/resources/pak_interface.hpp"
#include "framework/sound/dsound_manager.hpp"
#include "framework/sound/music_interface.hpp"
#include "framework/widgets/dialog.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/sound/audio.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/debug_output.hpp"
#include "platform/files/files.hpp"
#include "platform/files/settings_store.hpp"
#include "platform/files/single_instance.hpp"
#include "platform/files/user_folders.hpp"
#include "platform/files/file_problems.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

using Platform::DebugOutput;

OrvoAppBase* gAppBase = nullptr;

namespace {

// The application a crash report may ask; the lock is held while it is asked.
std::mutex gCrashFactsLock;
OrvoAppBase* gCrashFactsApp = nullptr;

// The path of the running program; empty when the system does not say.
std::string GetExecutablePath()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// The folder for the player's files, as SetPlayerFolder takes it: empty (the
// working folder) for a program that keeps them beside its data, when it
// can write there; else the application-data folder, made when missing.
// Empty with why when there is none the program can write: the player's
// files are then neither read nor written anywhere.
std::string ChoosePlayerFolder(bool apart, std::string& why)
{
    why.clear();
    // A game run from a folder of its own (a build or an unpacked copy)
    // keeps its player files beside its data, as it always did; an
    // installed one, whose data folder belongs to the system, keeps them in
    // the player's application-data folder, whoever the player is (the
    // superuser may write to the installed folder, and must not: what it
    // left there would be every later player's).
    if (!apart && Platform::SingleInstance::FolderIsWritable(Platform::GetWorkingDirectory()))
        return {};
    const std::string appData = GetAppDataFolder();
    if (appData.empty()) {
        why = "no folder of the player's can take them (" + GetAppDataFolderProblem() + ")";
        return {};
    }
    std::string cause;
    if (!Platform::MakeWritableFolder(RemoveTrailingSlash(appData), cause)) {
        why = cause;
        return {};
    }
    return appData;
}

// The folder the player's files are in, as a path without the last '/'.
std::string PlayerFolderPath()
{
    std::string folder = GetPlayerFolder();
    if (folder.empty())
        return Platform::GetWorkingDirectory();
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

}  // namespace

void PublishCrashFactsApp(OrvoAppBase* app)
{
    std::lock_guard<std::mutex> guard(gCrashFactsLock);
    gCrashFactsApp = app;
}

void WithdrawCrashFactsApp(OrvoAppBase* app)
{
    std::lock_guard<std::mutex> guard(gCrashFactsLock);
    if (gCrashFactsApp == app)
        gCrashFactsApp = nullptr;
}

void AskCrashFactsApp(const std::function<void(OrvoAppBase*)>& ask)
{
    std::lock_guard<std::mutex> guard(gCrashFactsLock);
    ask(gCrashFactsApp);
}

OrvoAppBase::OrvoAppBase()
{
    gAppBase = this;
    gWidgetHost = this;
    // The 3D renderer's errors go under this application's key.
    gD3DSettingsWriter = [](const std::string& name, const std::string& text) {
        if (gAppBase != nullptr)
            gAppBase->WriteRendererError(name, text);
    };
    // Each file problem is told once a run.
    Platform::ResetFileProblems();

    // The application's own image registry: every image made while it lives
    // registers here, under the display lock.
    ownedRegistry = std::make_unique<ImageRegistry>();
    ImageRegistry::SetCurrent(ownedRegistry.get());
    imageRegistry = ownedRegistry.get();

    ImageLib::OpenJpeg2000Codec();

    const std::string exePath = GetExecutablePath();
    productVersion = GetProductVersion(exePath);
    executableFolder = exePath.empty() ? std::string() : GetFileDir(exePath);

    constructionTick = Platform::TickCount();
    lastDrawTick = Platform::TickCount();
    nextDrawTick = lastDrawTick;

    SetString("DIALOG_BUTTON_OK", L"OK");
    SetString("DIALOG_BUTTON_CANCEL", L"CANCEL");
    SetString("UPDATE_CHECK_TITLE", L"Update Check");
    SetString("UPDATE_CHECK_BODY", L"Checking if there are any updates available for this product ...");
    SetString("UP_TO_DATE_TITLE", L"Up to Date");
    SetString("UP_TO_DATE_BODY", L"There are no updates available for this product at this time.");
    SetString("NEW_VERSION_TITLE", L"New Version");
    SetString("NEW_VERSION_BODY",
              L"There is an update available for this product.  Would you like to visit the web site to "
              L"download it?");

    demoPrefix = "orvoapp";
    demoFileName = demoPrefix + ".dmo";

    widgetManager = new WidgetManager(this);
    resourceManager = new ResourceManager(this);
    InstallFrameworkServices();
}

OrvoAppBase::~OrvoAppBase()
{
    // The game's part has saved what it keeps; later problems wait for the
    // next application.
    TellKeptForLater();
    Platform::SetFileProblemHandler(nullptr);
    // The loading thread runs the derived application's code, which is
    // gone by now: whoever started it has ended it (Start, AppInstance).
    // Joining it here would let it run on a half-destroyed application.
    // Checked whether or not the thread happens to be over yet, so that an
    // application made without its end fails every time, not by chance.
    if (loadingStarted && !loadingStopRequested) {
        std::fprintf(stderr, "%s was destroyed while its loading thread could still run: it is ended first "
                             "(Start's end, or AppInstance's destructor)\n",
                     productName.c_str());
        std::fflush(stderr);
        std::abort();
    }
    Shutdown();
    // The cursor thread, which reaches this part only, ends before anything
    // it reads is deleted; so does the single-instance listener, which posts
    // to the window system (the folder's lock stays held until the end).
    JoinCursorThread();
    if (singleInstance)
        singleInstance->StopListening();

    ConfirmHardwareAcceleration();
    FinishPendingSettings();

    // The registered dialogs leave the tree and are deleted at once.
    for (auto& [id, dialog] : dialogs) {
        widgetManager->RemoveWidget(dialog);
        deferredDeletes.remove_if([dialog = dialog](const auto& entry) { return entry.second == dialog; });
        delete dialog;
    }
    dialogs.clear();
    dialogList.clear();
    // Widgets still queued for deletion are not leaked.
    waitingWidgets.clear();
    while (!deferredDeletes.empty()) {
        Widget* widget = deferredDeletes.front().second;
        deferredDeletes.pop_front();
        delete widget;
    }
    delete widgetManager;
    widgetManager = nullptr;
    RemoveFrameworkServices();
    delete resourceManager;
    resourceManager = nullptr;
    delete overlayImage;
    overlayImage = nullptr;
    delete demoTimeImage;
    demoTimeImage = nullptr;
    for (auto& font : overlayFonts)
        font.reset();
    // Shared images go before the display their surfaces belong to.
    ownedRegistry->DeleteSharedImageImages();
    delete ddInterface;
    ddInterface = nullptr;
    delete musicInterface;
    musicInterface = nullptr;
    delete soundManager;
    soundManager = nullptr;
    audioDevice.reset();

    if (windowSystem != nullptr) {
        windowSystem->DestroyCursor(handCursor);
        windowSystem->DestroyCursor(dragCursor);
    }
    handCursor = dragCursor = 0;
    if (ownedWindowSystem) {
        if (ownedWindowSystem->MainWindow() != 0)
            ownedWindowSystem->DestroyMainWindow();
        windowSystem = nullptr;
        ownedWindowSystem.reset();
    }
    singleInstance.reset();

    WriteDemoFile();

    if (gAppBase == this) {
        gAppBase = nullptr;
        gD3DSettingsWriter = nullptr;
    }
    if (gWidgetHost == this)
        gWidgetHost = nullptr;
    if (ImageRegistry::Current() == ownedRegistry.get())
        ImageRegistry::SetCurrent(nullptr);
    // Images that outlive the application (owned elsewhere) still reach the
    // registry they registered with, so it is kept for the rest of the
    // process, emptied of its shared images.
    ownedRegistry->DeleteSharedImageImages();
    static std::mutex retiredLock;
    static std::vector<std::unique_ptr<ImageRegistry>> retired;
    std::lock_guard<std::mutex> guard(retiredLock);
    retired.push_back(std::move(ownedRegistry));
}

bool OrvoAppBase::AskKeepHardwareAcceleration(const std::string& textId, const std::string& defaultText)
{
    const std::string caption =
        captionPrefix + " " + GetString("HARDWARE_ACCEL_CONFIRMATION", "Hardware Acceleration Confirmation");
    return MsgBox(GetString(textId, defaultText), caption,
                  int(Platform::MsgBox::IconQuestion | Platform::MsgBox::YesNo)) == Platform::MsgBox::IdYes;
}

void OrvoAppBase::ConfirmHardwareAcceleration()
{
    if (ddInterface == nullptr)
        return;
    bool askWhetherWorking = true;
    if (d3dSettingChanged) {
        bool stored = false;
        if (!RegistryReadBoolean("Is3D", &stored) && !Is3DRecommended()) {
            // 3D was switched on by hand on a system the test did not
            // recommend it for: keep it only when the user says so.
            if (ddInterface->is3D) {
                const bool keep = AskKeepHardwareAcceleration(
                    "HARDWARE_ACCEL_SWITCHED_ON",
                    "Hardware Acceleration was switched on during this session.\r\n"
                    "If this resulted in slower performance, it should be switched off.\r\n"
                    "Would you like to keep Hardware Acceleration switched on?");
                ddInterface->is3D = keep;
                if (keep)
                    RegistryWriteBoolean("Is3D", true);
                askWhetherWorking = false;
            }
        } else {
            RegistryWriteBoolean("Is3D", ddInterface->is3D);
        }
    }
    if (askWhetherWorking && gSceneBeginFailed && !screenSaverMode) {
        const bool keep = AskKeepHardwareAcceleration(
            "HARDWARE_ACCEL_NOT_WORKING",
            "Hardware Acceleration may not have been working correctly during this session.\r\n"
            "If you noticed graphics problems, you may want to turn off Hardware Acceleration.\r\n"
            "Would you like to keep Hardware Acceleration switched on?");
        if (!keep)
            RegistryWriteBoolean("Is3D", false);
    }
}

void OrvoAppBase::SetWindowSystem(std::unique_ptr<Platform::WindowSystem> system)
{
    ownedWindowSystem = std::move(system);
    windowSystem = ownedWindowSystem.get();
}

bool OrvoAppBase::EnsureWindowSystem()
{
    if (windowSystem == nullptr) {
        ownedWindowSystem = Platform::CreateWindowSystem();
        windowSystem = ownedWindowSystem.get();
    }
    return windowSystem != nullptr;
}

void OrvoAppBase::DoExit(int code)
{
    DebugOutput(StrFormat("Exit with code %d\n", code));
    std::exit(code);
}

namespace {
std::atomic<int> gExitStatus{0};
}

int OrvoAppBase::ExitStatus() { return gExitStatus; }

void OrvoAppBase::RaiseExitStatus(int code)
{
    int now = gExitStatus;
    while (code > now && !gExitStatus.compare_exchange_weak(now, code)) {
    }
}

// ---------------------------------------------------------------- start-up

void OrvoAppBase::Init()
{
    mainThreadId = std::this_thread::get_id();
    if (shutdown)
        return;

    PreInitHook();
    // The settings file is named now, before a change of the working folder
    // (a relative name stays the file it named at the start).
    const std::string settingsPath = GetSettingsStore()->Path();

    // The application-data folder: per user on this system, the first of
    // the user's data homes that the program can write (made when first
    // needed).
    {
        const std::string sub = (appDataVendorFolder.empty() ? "" : appDataVendorFolder + "/") + productName;
        const Platform::UserFolder folder = Platform::UserDataFolder(sub, false);
        if (!folder.passedOver.empty())
            DebugOutput("application-data folder: passed over: " + folder.Problem() + "\n");
        SetAppDataFolder(folder.path.empty() ? std::string() : folder.path + "/");
        SetAppDataFolderProblem(folder.path.empty() ? folder.Problem() : std::string());
        // A bare demo file name goes into that folder; a drive path, a
        // path whose third character is a backslash, or one starting with
        // '/' is used as it stands.
        if (!IsAbsoluteDemoPath(demoFileName))
            demoFileName = GetAppDataFolder() + demoFileName;
    }

    if (!commandLineRead) {
        ReadCommandLine();
        if (shutdown)
            return;
    }

    // The random seed; a demo replaces it with the recorded one. The demo is
    // loaded before the settings are read, so that a replay takes the
    // recorded run's settings from it and leaves the store as it was, and
    // "-screensaver" is known when the settings mark the run in progress.
    randomSeed = int32_t(Platform::TickCount());
    SeedRand(uint32_t(randomSeed));
    if (playingDemo) {
        std::string error;
        if (!LoadDemoRecording(&error)) {
            playingDemo = false;
            EnsureWindowSystem();
            Popup(error);
            DoExit(kExitFailure);
            shutdown = true;
            return;
        }
    }

    if (screenSaverMode)
        enforceSingleInstance = false;

    if (!ChangeDirHook(executableFolder.c_str()) && !executableFolder.empty())
        Platform::SetWorkingDirectory(executableFolder);

    notifyMessage = uint32_t(Platform::MessageKind::Notify);

    std::string noPlayerFolder;
    SetPlayerFolder(ChoosePlayerFolder(playerFilesApart, noPlayerFolder));
    SetPlayerFolderProblem(noPlayerFolder);
    if (!noPlayerFolder.empty()) {
        // Told once, before the play that cannot be kept.
        Platform::ReportFileProblem(Platform::FileProblem::SaveFailed, "The player's files", noPlayerFolder);
    }

    // One running instance per product and folder of player files: runs in
    // other folders read and write other player files. It is settled before
    // anything is written, so that a refused start changes nothing. Without
    // a folder of player files no run saves anything: there is nothing to
    // guard.
    if (enforceSingleInstance && noPlayerFolder.empty()) {
        const std::string folder = PlayerFolderPath();
        singleInstanceName = Platform::SingleInstance::FolderName(productName, folder);
        singleInstance = std::make_unique<Platform::SingleInstance>();
        const Platform::SingleInstance::Outcome outcome =
            singleInstance->Acquire(productName, folder, singleInstanceFolder);
        if (outcome != Platform::SingleInstance::Outcome::First) {
            const std::string why = singleInstance->ErrorText();
            singleInstance.reset();
            if (outcome == Platform::SingleInstance::Outcome::AlreadyRunning)
                HandleAlreadyRunning();
            else
                RefuseUnguardedStart(why);
            if (shutdown)
                return;
        }
    }

    // Temporary files of settings writes that a killed run left behind.
    if (!settingsPath.empty())
        Platform::RemoveStaleTemporaryFiles(settingsPath);

    RestoreSettings();

    // A missing archive is no error: the files are then read from disk.
    if (gPakInterface != nullptr)
        gPakInterface->MountPakFile("main.pak");

    srand(Platform::TickCount());
    useWideDefProc = false;

    if (!EnsureWindowSystem()) {
        DebugOutput("No window system could start\n");
        DoExit(1);
        shutdown = true;
        return;
    }
    invisibleWindow = Platform::kOwnerWindow;

    // The second start's request arrives on the listener's thread and is
    // posted to the application as a notify message. It names no window:
    // the main window may be made again on the main thread meanwhile, and
    // the application takes a notify message whatever its window.
    if (singleInstance) {
        Platform::WindowSystem* ws = windowSystem;
        singleInstance->Listen([ws] {
            Platform::Message m;
            m.window = 0;
            m.kind = Platform::MessageKind::Notify;
            ws->PostMessage(m);
        });
    }

    handCursor = windowSystem->CreateCursor(HandCursorPixels(), 32, 32, 11, 4);
    dragCursor = windowSystem->CreateCursor(DragCursorPixels(), 32, 32, 15, 10);

    PreDisplayHook();

    widgetManager->SetScreenRects(Rect(0, 0, width, height), Rect(0, 0, width, height));

    const Platform::DesktopInfo desktop = windowSystem->Desktop();
    if (windowed && (width >= desktop.workWidth || height >= desktop.workHeight)) {
        windowed = false;
        windowedImpossible = true;
    }

    MakeWindow();
    if (shutdown)
        return;
    // File problems met so far (the settings read above) and from now on
    // are shown in the window's message boxes.
    Platform::SetFileProblemHandler([this](const Platform::FileProblem& problem) { ShowFileProblem(problem); });

    if (soundManager == nullptr) {
        // Disabled sound, or no sound device, gives a manager that accepts
        // every load and plays nothing: a player without sound still plays.
        if (!soundDisabled)
            audioDevice = std::shared_ptr<Platform::AudioDevice>(Platform::OpenAudioDevice());
        soundManager = new DSoundManager(audioDevice, useFModMusic);
    }

    SetSfxVolume(sfxVolume);
    musicInterface = CreateMusicInterface(audioDevice);
    SetMusicVolume(musicVolume);

    if (screenSaverMode)
        SetCursor(CURSOR_NONE);

    InitHook();
    initialized = true;
}

void OrvoAppBase::HandleAlreadyRunning()
{
    if (!enforceSingleInstance)
        return;
    // Said on standard error for whoever started it from a script or a
    // terminal, and in the window system's message box for the player; the
    // box comes first, so that the first run, once brought forward, does
    // not cover it.
    const std::string text = productName + " is already running in " + PlayerFolderPath() + ".";
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (EnsureWindowSystem())
        MsgBox(text, title, int(Platform::MsgBox::Ok | Platform::MsgBox::IconInformation));
    Platform::SingleInstance::NotifyRunning(singleInstanceName, singleInstanceFolder);
    // A refused start writes nothing, not even the demo it was to record.
    recordingDemo = false;
    DoExit(kExitAlreadyRunning);
    shutdown = true;
}

void OrvoAppBase::RefuseUnguardedStart(const std::string& why)
{
    // Two runs in one folder would save over each other's player files: a
    // start that cannot make sure it is the only one there does not run.
    const std::string text = productName + " cannot make sure it is the only game running in " +
                             PlayerFolderPath() + " (" + why + "), so it does not start.";
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (EnsureWindowSystem())
        MsgBox(text, title, int(Platform::MsgBox::Ok | Platform::MsgBox::IconError));
    recordingDemo = false;
    DoExit(kExitAlreadyRunning);
    shutdown = true;
}

void OrvoAppBase::Start()
{
    if (shutdown)
        return;

    StartCursorThread();
    if (autoStartLoading)
        StartLoadingThread();

    windowSystem->Show(Platform::ShowCommand::Show);
    windowSystem->Raise();

    inMainLoop = true;
    startTick = Platform::TickCount();
    lastInputTick = startTick;
    lastTimerTick = startTick;

    MainLoop();

    ProcessDeferredDeletes();
    inMainLoop = false;
    EndLoadingThread();

    const uint32_t runMs = Platform::TickCount() - startTick;
    DebugOutput(StrFormat("Seconds       = %g\r\n", runMs / 1000.0));
    DebugOutput(StrFormat("Sleep Count   = %d\r\n", sleepCount));
    DebugOutput(StrFormat("Update Count  = %d\r\n", updateCount));
    DebugOutput(StrFormat("Draw Count    = %d\r\n", drawCount.load()));
    DebugOutput(StrFormat("Draw Time     = %d\r\n", drawTime));
    DebugOutput(StrFormat("Screen Blt    = %d\r\n", screenBltTime));
    if (drawTime + screenBltTime > 0)
        DebugOutput(StrFormat("Avg FPS       = %d\r\n", drawCount.load() * 1000 / (drawTime + screenBltTime)));

    PreTerminate();
    StoreSettings();
}

void OrvoAppBase::Shutdown()
{
    if (initialized && std::this_thread::get_id() != mainThreadId) {
        shutdownRequested = true;
        return;
    }
    if (shutdown)
        return;
    exitToTop = true;
    shutdown = true;

    ShutdownHook();

    if (playingDemo) {
        SetMusicVolume(savedMusicVolume);
        SetSfxVolume(savedSfxVolume);
    }

    JoinCursorThread();

    if (musicInterface != nullptr)
        musicInterface->StopAllMusic();
    if (windowSystem != nullptr) {
        if (!physWindowed && ddInterface != nullptr)
            windowSystem->RestoreDisplayMode();
        windowSystem->Show(Platform::ShowCommand::Hide);
    }
    if (settingsRestored)
        StoreSettings();
    ImageLib::CloseJpeg2000Codec();
}

// ---------------------------------------------------------------- dialogs

Dialog* OrvoAppBase::NewDialog(int dialogId, bool isModal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode)
{
    return new Dialog(dialogId, isModal, header, lines, footer, buttonMode);
}

Dialog* OrvoAppBase::DoDialog(int dialogId, bool isModal, const std::string& header, const std::string& lines,
                              const std::string& footer, int buttonMode)
{
    KillDialog(dialogId);
    Dialog* dialog = NewDialog(dialogId, isModal, header, lines, footer, buttonMode);
    AddDialog(dialogId, dialog);
    return dialog;
}

Dialog* OrvoAppBase::GetDialog(int dialogId)
{
    auto it = dialogs.find(dialogId);
    return it != dialogs.end() ? it->second : nullptr;
}

void OrvoAppBase::AddDialog(Dialog* dialog) { AddDialog(dialog->mId, dialog); }

void OrvoAppBase::AddDialog(int dialogId, Dialog* dialog)
{
    // Adding the dialog already registered under the id takes it out of
    // the registry and the tree without deleting it.
    if (GetDialog(dialogId) == dialog)
        KillDialog(dialogId, true, false);
    else
        KillDialog(dialogId);
    if (dialog->mWidth == 0) {
        const int w = width / 2;
        dialog->Resize((width - w) / 2, height / 5, w, dialog->GetPreferredHeight(w));
    }
    dialogs[dialogId] = dialog;
    dialogList.push_back(dialog);
    widgetManager->AddWidget(dialog);
    if (dialog->IsModal()) {
        widgetManager->AddBaseModal(dialog);
        ModalOpen();
    }
}

int OrvoAppBase::WaitForDialogResult(Dialog* dialog, bool autoKill)
{
    // While the wait runs the dialog is not deleted, even when it is killed
    // inside one of the steps.
    waitingWidgets.push_back(dialog);
    while (dialog->mWidgetManager != nullptr && dialog->mResult == kDialogNoResult && UpdateAppStep(nullptr)) {
    }
    for (auto it = waitingWidgets.end(); it != waitingWidgets.begin();) {
        if (*--it == dialog) {
            waitingWidgets.erase(it);
            break;
        }
    }
    if (autoKill)
        KillDialog(dialog->mId);
    return dialog->mResult;
}

Font* OrvoAppBase::MakeDefaultFont(const std::string& face, int pointSize, int charSet)
{
    return new SysFont(face, this, pointSize, charSet);
}

bool OrvoAppBase::KillDialog(Dialog* dialog) { return KillDialog(dialog->mId); }

bool OrvoAppBase::KillDialog(int dialogId) { return KillDialog(dialogId, true, true); }

bool OrvoAppBase::KillDialog(int dialogId, bool removeWidget, bool deleteWidget)
{
    auto it = dialogs.find(dialogId);
    if (it == dialogs.end())
        return false;
    Dialog* dialog = it->second;
    dialogList.remove(dialog);
    dialogs.erase(it);
    if (removeWidget || deleteWidget)
        widgetManager->RemoveWidget(dialog);
    if (dialog->IsModal()) {
        ModalClose();
        widgetManager->RemoveBaseModal(dialog);
    }
    if (deleteWidget)
        SafeDeleteWidget(dialog);
    return true;
}

int OrvoAppBase::GetDialogCount() { return int(dialogs.size()); }

void OrvoAppBase::ModalOpen() {}

void OrvoAppBase::ModalClose() {}

void OrvoAppBase::DialogButtonPress(int dialogId, int buttonId)
{
    if (buttonId == Dialog::ID_YES)
        ButtonPress(dialogId + 2000);
    else if (buttonId == Dialog::ID_NO)
        ButtonPress(dialogId + 3000);
}

void OrvoAppBase::DialogButtonDepress(int dialogId, int buttonId)
{
    if (buttonId == Dialog::ID_YES)
        ButtonDepress(dialogId + 2000);
    else if (buttonId == Dialog::ID_NO)
        ButtonDepress(dialogId + 3000);
}

// ---------------------------------------------------------------- cursors, strings, display

std::string OrvoAppBase::GetString(const std::string& id, const std::string& defaultText) const
{
    auto it = stringTable.find(id);
    return it != stringTable.end() ? WStringToString(it->second) : defaultText;
}

void OrvoAppBase::SetString(const std::string& id, const std::wstring& text) { stringTable[id] = text; }

}  // namespace Orvo
