// The scheduler of the application: fixed update steps of frameTime
// milliseconds, a draw whenever no step is due, the catch-up limits, and the
// two worker threads (resource loading and the software cursor).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "framework/app/orvo_app_base.hpp"
#include "framework/base/common.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/sound/music_interface.hpp"
#include "framework/sound/sound_manager.hpp"
#include "framework/widgets/widget.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/crash_signal.hpp"
#include "platform/system/debug_output.hpp"
#include "platform/files/settings_store.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

using Platform::DebugOutput;

namespace {

// Lag beyond this many milliseconds is dropped, not caught up.
constexpr double kMaxPendingMs = 200.0;

}  // namespace

void OrvoAppBase::MainLoop()
{
    while (!shutdown) {
        if (exitToTop)
            exitToTop = false;
        UpdateApp();
    }
}

bool OrvoAppBase::UpdateApp()
{
    bool updated = false;
    for (;;) {
        if (!UpdateAppStep(&updated))
            return false;
        if (updated)
            return true;
    }
}

bool OrvoAppBase::UpdateAppStep(bool* updated)
{
    if (updated != nullptr)
        *updated = false;
    if (exitToTop)
        return false;

    if (updateState == 3)
        updateState = 0;
    ++updateDepth;

    if (updateState == 0) {
        if (windowSystem != nullptr) {
            Platform::Message m;
            while (!shutdown && windowSystem->PeekMessage(m))
                WindowProc(m);
        }
        MoveSoftwareCursor();
        ProcessDemo();
        if (!ProcessDeferredMessage())
            updateState = 1;
        --updateDepth;
        return true;
    }

    if (stepMode == 2) {
        SleepFor(uint32_t(frameTime));
        updateState = 3;
        --updateDepth;
        return true;
    }
    if (stepMode == 1) {
        stepMode = 2;
        ProcessUpdate();
        UpdateFrameF(1.0f);
        Redraw();
        --updateDepth;
        return true;
    }

    const int32_t before = updateCount;
    UpdateStep(true);
    if (updated != nullptr)
        *updated = updateCount != before;
    --updateDepth;
    return true;
}

void OrvoAppBase::UpdatePendingTime()
{
    const uint32_t now = Platform::TickCount();
    if (lastPendingTick == 0) {
        lastPendingTick = now;
        return;
    }
    pendingTime = std::min(pendingTime + double(now - lastPendingTick), kMaxPendingMs);
    lastPendingTick = now;
}

void OrvoAppBase::ResetPendingTime()
{
    pendingTime = 0;
    lastPendingTick = Platform::TickCount();
}

void OrvoAppBase::SleepFor(uint32_t ms)
{
    if (ms == 0)
        return;
    if (windowSystem != nullptr)
        windowSystem->Wait(ms);
    else
        Platform::SleepMs(ms);
}

bool OrvoAppBase::UpdateStep(bool allowSleep)
{
    if (shutdownRequested)
        Shutdown();

    if (SkipDemoAhead())
        goto finish;

    if (paused || !(updateSpeed > 0)) {
        // Nothing is updated or drawn, but the next step pumps the window
        // messages again; the loop waits a frame instead of spinning.
        updateState = 3;
        if (!allowSleep)
            return false;
        SleepFor(uint32_t(frameTime));
        goto finish;
    }

    {
        const double updateMs = frameTime / updateSpeed;
        const uint32_t now = Platform::TickCount();
        uint32_t slept = 0;
        UpdatePendingTime();

        bool drawBranch = false;
        if (updateState == 1) {
            ++updatesSinceDraw;
            if (screenSaverIdle) {
                // No updates while idle; the draw branch runs the check
                // that ends the idle time.
                drawBranch = true;
                drawPending = true;
            } else if (updatesSinceDraw >= int(std::ceil(updateSpeed * 10)) && loadingCompletedHandled) {
                drawBranch = true;
            } else if (updateMs <= pendingTime) {
                if (ProcessUpdate())
                    updateState = 2;
                else if (playingDemo)
                    updateState = 3;  // the next step delivers the due record
                drawPending = true;
            } else {
                drawBranch = true;
            }
        } else if (updateState == 2) {
            updateState = 3;
            ProcessDeferredDeletes();
            UpdateFrameF(1.0f);
            ProcessDeferredDeletes();
            pendingTime -= updateMs;
        }

        if (drawBranch) {
            updateState = 3;
            updatesSinceDraw = 0;
            if (drawPending) {
                Redraw();
                if (screenSaverIdle) {
                    if (!allowSleep)
                        return false;
                    SleepFor(uint32_t(frameTime));
                    slept = uint32_t(frameTime);
                }
            } else {
                const int ms = int(updateMs - pendingTime);
                if (ms > 0) {
                    if (!allowSleep)
                        return false;
                    ++sleepCount;
                    SleepFor(uint32_t(ms));
                    slept = uint32_t(ms);
                }
            }
        }

        // While the loading thread runs, the main thread gives it twice the
        // time it used itself.
        if (loadingYield) {
            int64_t t = (int64_t(Platform::TickCount() - now) - int64_t(slept)) * 2 - int64_t(slept);
            t = std::min<int64_t>(t, 250);
            if (t >= 0) {
                if (!allowSleep)
                    return false;
                if (t > 0)
                    Platform::SleepMs(uint32_t(t));
            }
        }
    }

finish:
    ProcessDeferredDeletes();
    return true;
}

bool OrvoAppBase::ProcessUpdate()
{
    if (screenSaverIdle)
        return false;
    const auto handleCompletion = [this] {
        loadingCompletedHandled = true;
        loadingYield = false;
        JoinLoadingThread();
        LoadingThreadCompleted();
        RecordLoadingComplete();
    };
    if (playingDemo && !DemoInputEnded()) {
        // Loading completes at the recorded step; no update runs before the
        // record due at this step has been delivered.
        if (loadingDone && !loadingCompletedHandled && demoLoadingCompleted)
            handleCompletion();
        if (demoLoadingCompleted && !loadingCompletedHandled) {
            // The recording has loading complete here but the loading thread
            // is still at work: give it the processor. A real pause, not the
            // clock's, so the replay's timing stays as recorded.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return false;
        }
        if (loadingCompletedHandled != demoLoadingCompleted || DemoRecordDue())
            return false;
    } else if (loadingDone && !loadingCompletedHandled) {
        handleCompletion();
    }
    UpdateFrames();
    return true;
}

void OrvoAppBase::UpdateFrames()
{
    ++updateCount;
    ShowWaitingFileProblems();
    // Settings written while another program held the file's lock.
    GetSettingsStore()->RetryPending();
    if (!minimized && widgetManager != nullptr)
        widgetManager->UpdateFrame();
    if (musicInterface != nullptr)
        musicInterface->Update();
    CleanSharedImages();
}

bool OrvoAppBase::Redraw()
{
    if (displayLost) {
        PresentScreen(nullptr);
        drawPending = false;
        return false;
    }
    if (showOverlay)
        RefreshOverlays();

    const uint32_t now = Platform::TickCount();
    // At most once a second: stop before the system screen saver starts.
    if (!physWindowed || screenSaverMode) {
        // The rest belongs to a framed window: a switch to full screen
        // while resting must not leave the application resting for good.
        screenSaverIdle = false;
    } else if (!idleCheckDone || now - idleCheckTick > 1000) {
        idleCheckDone = true;
        idleCheckTick = now;
        CheckScreenSaverIdle(now);
    }
    if (screenSaverIdle) {
        drawPending = false;
        return false;
    }

    inDraw = true;
    const bool changed = widgetManager != nullptr && widgetManager->DrawScreen();
    inDraw = false;

    if (!(changed || now - lastDrawTick >= 1000 || cursorDirty) || int32_t(now - nextDrawTick.load()) < 0) {
        drawPending = false;
        return false;
    }
    // A still screen rests: a frame that shows exactly what the last present
    // showed is not presented again (a present costs far more than the
    // comparison, above all when the picture is scaled to a full screen).
    // Once a second it is presented all the same, as a screen without
    // changes always was.
    if (!cursorDirty && !showOverlay && now - lastDrawTick < 1000 && ddInterface != nullptr &&
        ddInterface->FrameUnchanged()) {
        ++unchangedFrames;
        drawPending = false;
        return false;
    }

    ++drawCount;
    drawTime += int32_t(Platform::TickCount() - now);
    if (showOverlay)
        DrawOverlays();

    // One pace in a window and full screen alike: with the wait for the
    // display's refresh, presents are at least one refresh period apart. A
    // repeatable run does not wait: a frame it draws must take no virtual
    // time, or whether frames are drawn would change when its updates run.
    if (waitForVSync && !repeatableRun && ddInterface != nullptr) {
        const uint32_t since = Platform::TickCount() - lastDrawTick;
        if (since < ddInterface->millisecondsPerFrame)
            Platform::SleepMs(ddInterface->millisecondsPerFrame - since);
    }

    const uint32_t t0 = Platform::TickCount();
    lastDrawTick = t0;
    PresentScreen(nullptr);
    UpdatePendingTime();
    const uint32_t t1 = Platform::TickCount();
    screenBltTime = int32_t(t1 - t0);

    if (loadingStarted && !loadingCompletedHandled) {
        // Presents while loading are spaced so the loading thread gets most
        // of the processor. Loading counts as running until its completion
        // is handled between two updates: a replayed demo hands it over at
        // the recorded update, so its presents follow the recorded run's
        // whenever its own loading thread happens to finish.
        uint32_t next = nextDrawTick.load() + std::max<uint32_t>(t1 - now, 15) + 35;
        if (int32_t(next - t1) <= 0)
            next = t1;
        nextDrawTick = next;
    } else {
        nextDrawTick = t1;
    }

    drawPending = false;
    cursorDirty = false;
    return true;
}

void OrvoAppBase::PresentScreen(const Rect* dirty)
{
    if (inDraw || shutdown || screenSaverIdle || ddInterface == nullptr)
        return;
    if (ddInterface->Redraw(dirty)) {
        if (displayLost) {
            displayLost = false;
            displayRetryTick = 0;
        }
        if (pointerRetakes > 0) {
            --pointerRetakes;
            TakeWindowPointer();
        }
        return;
    }

    // A failed present is no sign that 3D scenes failed to begin.
    gSceneBeginFailed = 0;
    displayLost = true;

    const uint32_t now = Platform::TickCount();
    const bool mayRetry = active || (physWindowed && now - displayRetryTick > 1000);
    if (!mayRetry || minimized)
        return;
    if (windowSystem != nullptr && windowSystem->Placement().minimized)
        return;

    displayRetryTick = now;
    widgetManager->mImage = nullptr;

    if (windowed && windowSystem != nullptr) {
        const Platform::DesktopInfo desktop = windowSystem->Desktop();
        if (width >= desktop.workWidth || height >= desktop.workHeight) {
            if (fullScreenFailed) {
                Popup(GetString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
                Shutdown();
            } else {
                windowedImpossible = true;
                SwitchScreenMode(false);
            }
            return;
        }
    }

    const int result = InitDisplay();
    if (result == DDInterface::RESULT_INVALID_COLORDEPTH && windowed) {
        if (active) {
            SwitchScreenMode(false);
            windowedImpossible = true;
        }
        return;
    }
    if (result == DDInterface::RESULT_3D_FAIL) {
        SetD3D(false, true);
        return;
    }
    if (result != 0)
        return;
    ReInitImages();
    widgetManager->mImage = ddInterface->GetScreenImage();
    widgetManager->MarkAllDirty();
}

// ---------------------------------------------------------------- deferred deletes

void OrvoAppBase::SafeDeleteWidget(Widget* widget)
{
    if (widget == nullptr)
        return;
    const bool queued = std::any_of(deferredDeletes.begin(), deferredDeletes.end(),
                                    [widget](const auto& entry) { return entry.second == widget; });
    if (!queued)
        deferredDeletes.emplace_back(updateDepth, widget);
}

void OrvoAppBase::ProcessDeferredDeletes()
{
    for (auto it = deferredDeletes.begin(); it != deferredDeletes.end();) {
        Widget* widget = it->second;
        const bool waiting = std::find(waitingWidgets.begin(), waitingWidgets.end(), widget) != waitingWidgets.end();
        if (it->first >= updateDepth && !waiting) {
            it = deferredDeletes.erase(it);
            // A destructor may queue further widgets; the list iterator
            // stays valid because entries are only appended.
            delete widget;
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------- worker threads

void OrvoAppBase::StartLoadingThread()
{
    if (loadingStarted)
        return;
    loadingYield = true;
    loadingStarted = true;
    loadingThread = std::thread([this] {
        // A stack overflow while loading can still be reported.
        Platform::ScopedAlternateSignalStack signalStack;
        LoadingThreadProc();
        DebugOutput(StrFormat("Resource Loading Time: %d\r\n", int(Platform::TickCount() - constructionTick)));
        loadingDone = true;
        // The main thread may sleep until the next step; it should notice.
        if (windowSystem != nullptr)
            windowSystem->Wake();
    });
    if (repeatableRun)
        WaitForLoadingThread();
}

void OrvoAppBase::WaitForLoadingThread()
{
    // The real clock: the loading thread needs real time to finish, whatever
    // clock the scheduler reads.
    while (loadingStarted && !loadingDone)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void OrvoAppBase::JoinLoadingThread()
{
    if (loadingThread.joinable())
        loadingThread.join();
}

void OrvoAppBase::EndLoadingThread()
{
    loadingStopRequested = true;
    WaitForLoadingThread();
    JoinLoadingThread();
}

void OrvoAppBase::StartCursorThread()
{
    if (cursorThreadRunning || repeatableRun)
        return;
    cursorThreadRunning = true;
    // The thread watches the pointer every 10 ms and wakes the main thread
    // when it moved; the main thread moves the software cursor (the window
    // system is used from the main thread only).
    cursorThread = std::thread([this] {
        int lastX = pointerX.load(), lastY = pointerY.load();
        while (!shutdown) {
            const int x = playingDemo ? demoMouseX.load() : pointerX.load();
            const int y = playingDemo ? demoMouseY.load() : pointerY.load();
            if (x != lastX || y != lastY) {
                lastX = x;
                lastY = y;
                cursorMoved = true;
                if (windowSystem != nullptr)
                    windowSystem->Wake();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        cursorThreadRunning = false;
    });
}

void OrvoAppBase::MoveSoftwareCursor()
{
    const bool flagged = cursorMoved.exchange(false);
    if (ddInterface == nullptr)
        return;
    const int x = playingDemo ? demoMouseX.load() : pointerX.load();
    const int y = playingDemo ? demoMouseY.load() : pointerY.load();
    // The step that first sees the pointer away from the cursor moves it,
    // whether the cursor thread has looked yet or not: where a frame shows
    // the cursor does not hang on when that thread ran. Its flag for a place
    // the cursor already shows changes nothing (a pointer that went back
    // there before the present also stays).
    if (x == ddInterface->drawnCursorX && y == ddInterface->drawnCursorY) {
        ddInterface->cursorX = x;
        ddInterface->cursorY = y;
        return;
    }
    if (!flagged && x == ddInterface->cursorX && y == ddInterface->cursorY)
        return;
    // While frames follow each other closely the next present draws the
    // cursor at the new place; only a quiet screen gets it moved at once.
    const int32_t sincePresent = int32_t(Platform::TickCount() - nextDrawTick.load());
    if (sincePresent > int32_t(ddInterface->millisecondsPerFrame) + 5) {
        ddInterface->SetCursorPos(x, y);
    } else {
        ddInterface->cursorX = x;
        ddInterface->cursorY = y;
        // Looked at again on the next step, in case no present comes.
        cursorMoved = true;
    }
}

void OrvoAppBase::JoinCursorThread()
{
    if (cursorThread.joinable())
        cursorThread.join();
    cursorThreadRunning = false;
}

}  // namespace Orvo
