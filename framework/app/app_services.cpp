// Services of the application object: message boxes and fatal popups, the
// screen-saver error log, cursors, volumes and mute, sound by id, the image
// registry and shared images, image loading and copying, the clipboard,
// opening web addresses, the product version and the loading progress.
#include <cstdio>
#include <ctime>

#include "framework/app/orvo_app_base.hpp"
#include "framework/app/resource_manager.hpp"
#include "framework/base/common.hpp"
#include "framework/graphics/d3d_tester.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/shared_image_loader.hpp"
#include "framework/sound/music_interface.hpp"
#include "framework/sound/sound_manager.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/system/browser.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/debug_output.hpp"
#include "platform/files/files.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

using Platform::DebugOutput;

// Stands between the application and its window system, display, sound objects and image registry:
// most calls check the application's state, then pass the work on or fall back when the object is
// absent. Message boxes run between BeginPopup and EndPopup, which put timing and input right
// again. File problems met on other threads wait in a locked list until the main thread shows
// them. Cursor changes all end in EnforceCursor, and volume and mute changes all end in the two
// volume setters, so the stored choice and what is in force stay in step.
const char* const kOrvoProductVersion = "1.0.0";

namespace {

// The application's images are display images of its own registry, and a
// shared image named by a file is loaded through its GetImage.
class AppImageLoader : public SharedImageLoader {
public:
    // Built as a temporary for a single GetImage or GetSharedImage call, so the borrowed
    // application pointer has to stay valid only that long.
    explicit AppImageLoader(OrvoAppBase* app) : SharedImageLoader(app->GetImageRegistry()), mApp(app) {}

protected:
    MemoryImage* NewImage() override { return new DDImage(mApp->ddInterface); }
    // This goes back through the application, whose GetImage builds a second loader for the file
    // itself.
    MemoryImage* LoadRecordImage(const std::string& path) override { return mApp->GetImage(path, false); }

private:
    OrvoAppBase* mApp;
};

}  // namespace

// ---------------------------------------------------------------- message boxes

void OrvoAppBase::BeginPopup()
{
    // The flag is raised only in full screen with a display present. EndPopup looks at the window
    // mode alone, so the flag is still cleared if the display has gone in the meantime.
    if (!physWindowed && ddInterface != nullptr)
        popupShowing = true;
}

void OrvoAppBase::EndPopup()
{
    if (!physWindowed)
        popupShowing = false;
    // The time spent in the box is not caught up, and no key or button
    // stays stuck after it.
    ResetPendingTime();
    ResetKeyStates();
    // The release of a button held when the box opened may have gone to the box. The widgets would
    // then wait for it forever, so the buttons are released for them and the mouse capture is
    // dropped.
    if (widgetManager != nullptr && widgetManager->mDownButtons != 0) {
        widgetManager->ReleaseMouseButtons();
        if (windowSystem != nullptr)
            windowSystem->SetCapture(false);
    }
}

int OrvoAppBase::MsgBox(const std::string& text, const std::string& caption, int flags)
{
    // A screen saver shows no box: the text goes to the log and the answer is 1, whatever buttons
    // the flags ask for.
    if (screenSaverMode) {
        LogScreenSaverError(text);
        return 1;
    }
    // Nobody can be asked without a window, so the answer follows from the flags alone. This comes
    // before BeginPopup, so there is nothing to undo.
    if (windowSystem == nullptr)
        return Platform::MsgBox::DefaultAnswer(uint32_t(flags));
    BeginPopup();
    const int answer = windowSystem->ShowMessageBox(text, caption, uint32_t(flags));
    EndPopup();
    return answer;
}

int OrvoAppBase::MsgBox(const std::wstring& text, const std::wstring& caption, int flags)
{
    return MsgBox(WStringToString(text), WStringToString(caption), flags);
}

void OrvoAppBase::Popup(const std::string& text)
{
    if (screenSaverMode) {
        LogScreenSaverError(text);
        return;
    }
    BeginPopup();
    // Once shutdown has begun, or without a window, the text goes to the debug output instead.
    // Popup itself ends nothing; a caller that cannot go on must exit on its own, as
    // ShowResourceError does.
    if (!shutdown && windowSystem != nullptr)
        windowSystem->ShowMessageBox(text, GetString("FATAL_ERROR", "FATAL ERROR"), Platform::MsgBox::IconError);
    else
        DebugOutput("FATAL ERROR: " + text + "\n");
    EndPopup();
}

void OrvoAppBase::Popup(const std::wstring& text) { Popup(WStringToString(text)); }

void OrvoAppBase::ShowFileProblem(const Platform::FileProblem& problem)
{
    // Boxes belong to the main thread. A problem from another thread is queued here, and
    // UpdateFrames has it shown at the next update through ShowWaitingFileProblems, which calls
    // this method again.
    if (std::this_thread::get_id() != mainThreadId) {
        std::lock_guard<std::mutex> guard(fileProblemLock);
        fileProblemsWaiting.push_back(problem);
        return;
    }
    // Each text takes the file, then the system's words (or where the copy
    // of a damaged file is kept); in the order of the kinds.
    struct Text {
        const char* id;
        const char* text;
    };
    // Indexed directly by problem.kind, so the rows must keep the order of the enumeration. Each
    // text, translated ones included, needs exactly two %s: first the path, then the detail.
    static const Text kTexts[] = {
        {"FILE_SAVE_FAILED", "\"%s\" could not be saved: %s.\nWhat was saved before is kept; the changes since are "
                             "kept only while the game runs."},
        {"FILE_UNREADABLE", "\"%s\" exists but could not be read: %s.\nThe game goes on without it and does not save "
                            "over it."},
        {"FILE_SET_ASIDE", "\"%s\" was damaged and could not be read whole.\nA copy of it is kept as \"%s\"; the game "
                           "goes on with what it could read."},
        {"FILE_TOO_LARGE", "\"%s\" is far larger than any file the game writes, so it was not read.\nIt is kept as "
                           "\"%s\"; the game goes on without it."},
    };
    // Changes kept for the next start are told together, in one box, once
    // the end's saves are done (TellKeptForLater).
    if (problem.kind == Platform::FileProblem::KeptForLater) {
        // Returning here also keeps this kind away from kTexts, which has no row for it.
        keptForLater.push_back(problem);
        return;
    }
    const Text& format = kTexts[problem.kind];
    const std::string text =
        StrFormat(GetString(format.id, format.text).c_str(), problem.path.c_str(), problem.detail.c_str());
    MsgBox(text, title, int(Platform::MsgBox::IconWarning));
}

void OrvoAppBase::TellKeptForLater()
{
    if (keptForLater.empty())
        return;
    std::string files;
    // Each file adds a line of its own, such as "a.dat": disk full. with the line break in front,
    // so the list starts below the colon of the message.
    for (const Platform::FileProblem& problem : keptForLater)
        files += "\n\"" + problem.path + "\": " + problem.detail + ".";
    // Emptied before the box opens, so a call made while it is up would not tell the same files
    // twice.
    keptForLater.clear();
    const std::string text =
        StrFormat(GetString("FILE_KEPT_FOR_LATER",
                            "These files could not be saved now:%s\nNothing is lost: the changes are kept beside "
                            "each file and saved when the game next starts.")
                      .c_str(),
                  files.c_str());
    MsgBox(text, title, int(Platform::MsgBox::IconWarning));
}

void OrvoAppBase::ShowWaitingFileProblems()
{
    std::vector<Platform::FileProblem> waiting;
    {
        std::lock_guard<std::mutex> guard(fileProblemLock);
        // The swap empties the shared list in one short step. The boxes open after the lock is
        // released; otherwise a thread reporting a problem would be held up until the user had
        // answered.
        waiting.swap(fileProblemsWaiting);
    }
    for (const Platform::FileProblem& problem : waiting)
        ShowFileProblem(problem);
}

void OrvoAppBase::LogScreenSaverError(const std::string& text)
{
    // The first successful open of a run starts the file afresh and later ones append. The flag is
    // set only after an open succeeds, so a failed first try is repeated with "w".
    FILE* file = Platform::OpenFile("ScrError.txt", screenSaverLogStarted ? "a+" : "w");
    if (file == nullptr)
        return;
    screenSaverLogStarted = true;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::fprintf(file, "%s %02d:%02d:%02d %u\n", text.c_str(), local.tm_hour, local.tm_min, local.tm_sec,
                 Platform::TickCount());
    std::fclose(file);
}

// ---------------------------------------------------------------- cursors

void OrvoAppBase::SetCursor(int kind)
{
    cursorKind = kind;
    EnforceCursor();
}

void OrvoAppBase::EnableCustomCursors(bool on)
{
    customCursors = on;
    EnforceCursor();
}

void OrvoAppBase::EnforceCursor()
{
    // Chooses between a cursor image drawn by the display and a shape shown by the window system.
    // It must run again whenever something it reads changes, such as the kind, the custom cursor
    // setting or mouseInWindow.
    if (ddInterface == nullptr || windowSystem == nullptr)
        return;
    bool shown = true;
    // A kind outside the table gives no image and ends at the arrow in the default case below.
    Image* image = cursorKind >= 0 && cursorKind < NUM_CURSORS ? cursorImages[cursorKind] : nullptr;
    // CURSOR_CUSTOM uses its image even with custom cursors switched off, and a replayed demo uses
    // images for every kind that has one.
    if (!crashed && mouseInWindow && image != nullptr &&
        (playingDemo || customCursors || cursorKind == CURSOR_CUSTOM)) {
        // cursorDirty makes Redraw present a frame even if no widget has changed; without it the
        // new image could wait up to a second on a still screen.
        if (ddInterface->SetCursorImage(image))
            cursorDirty = true;
        // During a replay the drawn cursor follows the recorded pointer, so the user's own pointer
        // stays visible as the "no" shape.
        windowSystem->SetCursor(playingDemo ? Platform::CursorShape::No : Platform::CursorShape::Hidden);
        shown = false;
    } else {
        using Shape = Platform::CursorShape;
        // CURSOR_POINTER has no case of its own and takes the default arrow.
        int kind = (crashed || !mouseInWindow) ? CURSOR_POINTER : cursorKind;
        switch (kind) {
        case CURSOR_HAND:
            // Zero means there is no special cursor for the hand, and the system's shape serves
            // instead. dragCursor works the same way.
            if (handCursor != 0)
                windowSystem->SetCursor(handCursor);
            else
                windowSystem->SetCursor(Shape::Hand);
            break;
        case CURSOR_DRAGGING:
            if (dragCursor != 0)
                windowSystem->SetCursor(dragCursor);
            else
                windowSystem->SetCursor(Shape::SizeAll);
            break;
        case CURSOR_TEXT: windowSystem->SetCursor(Shape::IBeam); break;
        case CURSOR_NO: windowSystem->SetCursor(Shape::No); break;
        case CURSOR_SIZEALL: windowSystem->SetCursor(Shape::SizeAll); break;
        case CURSOR_SIZENESW: windowSystem->SetCursor(Shape::SizeNeSw); break;
        case CURSOR_SIZENS: windowSystem->SetCursor(Shape::SizeNs); break;
        case CURSOR_SIZENWSE: windowSystem->SetCursor(Shape::SizeNwSe); break;
        case CURSOR_SIZEWE: windowSystem->SetCursor(Shape::SizeWe); break;
        case CURSOR_WAIT: windowSystem->SetCursor(Shape::Wait); break;
        case CURSOR_NONE:
        case CURSOR_CUSTOM: windowSystem->SetCursor(Shape::Hidden); break;
        default: windowSystem->SetCursor(Shape::Arrow); break;
        }
        // The drawn image is taken away, or it would stay on screen beside the system's cursor.
        if (ddInterface->SetCursorImage(nullptr))
            cursorDirty = true;
    }
    // True whenever the system path was taken, even if the kind hides the cursor, as CURSOR_NONE
    // does.
    cursorShown = shown;
}

// ---------------------------------------------------------------- volumes and sound

double OrvoAppBase::GetMusicVolume() { return musicVolume; }

double OrvoAppBase::GetSfxVolume() { return sfxVolume; }

bool OrvoAppBase::IsMuted() { return muteCount > 0; }

void OrvoAppBase::SetMusicVolume(double volume)
{
    // The wanted volume is stored even while muted, and only the output gets 0. Setting 0.5 while
    // muted is silent, and the last Unmute then sends 0.5. SetSfxVolume follows the same rule.
    musicVolume = volume;
    if (musicInterface != nullptr)
        musicInterface->SetVolume(muteCount > 0 ? 0.0 : volume);
}

void OrvoAppBase::SetSfxVolume(double volume)
{
    sfxVolume = volume;
    if (soundManager != nullptr)
        soundManager->SetVolume(muteCount > 0 ? 0.0 : volume);
}

void OrvoAppBase::ApplyVolumes()
{
    // Setting the stored values again changes no setting; it only makes the setters look at
    // muteCount afresh.
    SetMusicVolume(musicVolume);
    SetSfxVolume(sfxVolume);
}

void OrvoAppBase::Mute(bool autoMute)
{
    // Mutes nest: sound returns only after as many Unmute calls. autoMuteCount tells how many of
    // them were automatic.
    ++muteCount;
    if (autoMute)
        ++autoMuteCount;
    ApplyVolumes();
}

void OrvoAppBase::Unmute(bool autoMute)
{
    // The counts never go below zero.
    if (muteCount > 0) {
        // For example, Mute(true) and Mute(false) give 2 in all, 1 automatic. Unmute(false) leaves
        // 1 and 1; a second one leaves 0, and the check below brings the automatic count down to 0
        // too.
        --muteCount;
        if (autoMute && autoMuteCount > 0)
            --autoMuteCount;
        // The focus-loss part never exceeds the whole.
        if (autoMuteCount > muteCount)
            autoMuteCount = muteCount;
    }
    ApplyVolumes();
}

double OrvoAppBase::GetMasterVolume() { return soundManager != nullptr ? soundManager->GetMasterVolume() : 0.0; }

void OrvoAppBase::SetMasterVolume(double volume)
{
    // The master volume is the mixer's own; the effects volume setting is
    // left as it is.
    if (soundManager != nullptr)
        soundManager->SetMasterVolume(volume);
}

void OrvoAppBase::PlaySample(int id, int pan)
{
    if (soundManager == nullptr)
        return;
    std::shared_ptr<SoundInstance> instance = soundManager->CreateInstance(id);
    if (!instance)
        return;
    // The pan is set before playing, so the sound does not start in the wrong place.
    instance->SetPan(pan);
    instance->Play(false, true);
}

void OrvoAppBase::PlaySample(int id)
{
    if (soundManager == nullptr)
        return;
    std::shared_ptr<SoundInstance> instance = soundManager->CreateInstance(id);
    if (instance)
        instance->Play(false, true);
}

// ---------------------------------------------------------------- images

void OrvoAppBase::AddMemoryImage(MemoryImage* image) { ownedRegistry->AddMemoryImage(image); }

void OrvoAppBase::RemoveMemoryImage(MemoryImage* image) { ownedRegistry->RemoveMemoryImage(image); }

void OrvoAppBase::Remove3DData(MemoryImage* image) { ownedRegistry->Remove3DData(image); }

DDImage* OrvoAppBase::GetImage(const std::string& path, bool commitBits)
{
    // The cast relies on NewImage handing the loader only DDImage objects; a different image type
    // there would break it.
    return static_cast<DDImage*>(AppImageLoader(this).LoadImage(path, commitBits));
}

DDImage* OrvoAppBase::CopyImage(Image* source)
{
    // The source must not be null; the font service checks this before calling. The caller
    // receives a newly allocated image.
    DDImage* copy = new DDImage(ddInterface);
    copy->Create(source->width, source->height);
    Graphics g(copy);
    // The pixels are drawn across, so any kind of Image can be the source. The copy needs its size
    // from Create before it can be drawn on.
    g.DrawImage(source, 0, 0);
    copy->CopyAttributes(source);
    return copy;
}

SharedImageHandle OrvoAppBase::GetSharedImage(const std::string& name, const std::string& variant, bool* isNew)
{
    return AppImageLoader(this).Load(name, variant, isNew);
}

void OrvoAppBase::CleanSharedImages() { ownedRegistry->CleanSharedImages(); }

bool OrvoAppBase::Is3DAccelerated() const
{
    return ddInterface != nullptr ? ddInterface->is3D : ImageRegistry::Current()->Is3DAccelerated();
}

// The display's capability test ran and did not fail (supported), and
// neither failed nor warned (recommended).
bool OrvoAppBase::Is3DSupported() const
{
    const D3DTester* tester = ddInterface != nullptr ? ddInterface->GetD3DTester() : nullptr;
    // Without a display or a tester the answer is false, so "not tested" counts as not supported.
    return tester != nullptr && tester->failureReason.empty();
}

bool OrvoAppBase::Is3DRecommended() const
{
    const D3DTester* tester = ddInterface != nullptr ? ddInterface->GetD3DTester() : nullptr;
    return tester != nullptr && tester->failureReason.empty() && tester->warning.empty();
}

// ---------------------------------------------------------------- other services

void OrvoAppBase::SetClipboardString(const std::string& text)
{
    // A replayed demo must not overwrite what the user has on the clipboard.
    if (playingDemo || windowSystem == nullptr)
        return;
    windowSystem->SetClipboardText(text);
}

bool OrvoAppBase::OpenURL(const std::string& url, bool shutdownAfter)
{
    // A repeated request for an address still pending opens nothing new, and its shutdownAfter
    // value is ignored.
    if (urlPending && url == pendingUrl)
        return true;
    // The request is recorded before the launch, so URLOpenSucceeded or URLOpenFailed finds it in
    // place even if called during OpenUrl.
    shutdownAfterUrl = shutdownAfter;
    urlPending = true;
    pendingUrl = url;
    urlOpenTick = Platform::TickCount();
    // Only http and https addresses reach the browser.
    const bool launched = Platform::IsOpenableUrl(url) && windowSystem != nullptr && windowSystem->OpenUrl(url);
    if (!launched) {
        URLOpenFailed(url);
        return false;
    }
    return true;
}

// Clearing the flag lets the same address be tried again. The application keeps running, even if
// it was to shut down after opening the address.
void OrvoAppBase::URLOpenFailed(const std::string&) { urlPending = false; }

void OrvoAppBase::URLOpenSucceeded(const std::string&)
{
    urlPending = false;
    if (shutdownAfterUrl)
        Shutdown();
}

std::string OrvoAppBase::GetProductVersion(const std::string&)
{
    // Programs here carry no version resource; the version is built in.
    return kOrvoProductVersion;
}

double OrvoAppBase::GetLoadingThreadProgress()
{
    if (loadingCompletedHandled)
        return 1.0;
    if (!loadingStarted)
        return 0.0;
    // Read once, so the zero test and the division use the same number even if the total changes
    // in between.
    const int total = loadingTotal;
    if (total == 0)
        return 0.0;
    // 30 of 40 gives 0.75. Should more be loaded than was counted, say 45 of 40, the result is
    // held at 1.0.
    const double progress = double(loadingProgress) / total;
    return progress > 1.0 ? 1.0 : progress;
}

void OrvoAppBase::LoadResourceManifest(const std::string& file)
{
    if (!resourceManager->LoadManifest(file))
        ShowResourceError(true);
}

void OrvoAppBase::ShowResourceError(bool exit)
{
    // The failure text is shown before any exit; with exit false the application carries on after
    // the box.
    Popup(resourceManager->GetFailureText());
    if (exit)
        DoExit(kExitFailure);
}

}  // namespace Orvo
