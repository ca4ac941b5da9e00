/*
 * Drives OrvoAppBase through StepApp, whose update step runs a callback and then the deferred
 * deletes, so a test can queue widgets from inside a step and from a nested one. NoteWidget and
 * NoteDialog write to a vector owned by the test when they are destroyed, which turns the order of
 * deletion into something to compare. The vector has to be declared before the application,
 * because the application's destructor may still delete dialogs and queued widgets that write to
 * it.
 */
#include "framework/app/orvo_app_base.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/widgets/dialog.hpp"
#include "framework/widgets/widget.hpp"
#include "framework/widgets/widget_manager.hpp"

using namespace Orvo;

namespace {

// An application whose step runs a callback at one deeper update depth and
// then the deferred deletes of that depth.
class StepApp : public OrvoAppBase {
public:
    bool UpdateAppStep(bool*) override
    {
        // The depth goes up before the callback and comes down after the deletes, so a widget
        // queued in onStep is handled at the depth it was queued at. Lowering it earlier would run
        // the deletes at the outer step's depth.
        ++updateDepth;
        if (onStep)
            onStep();
        ProcessDeferredDeletes();
        --updateDepth;
        return true;
    }
    using OrvoAppBase::ButtonPress;
    // Overriding one ButtonPress hides the base's other overloads. The using-declaration above
    // brings them back, which lets a test call ButtonPress(9, 2).
    void ButtonPress(int id) override { log.push_back("Press " + std::to_string(id)); }
    void ButtonDepress(int id) override { log.push_back("Depress " + std::to_string(id)); }

    std::function<void()> onStep;
    std::vector<std::string> log;
};

// A widget that records its deletion by name.
class NoteWidget : public Widget {
public:
    // The vector is borrowed, not owned, and the destructor writes to it, so it must outlive the
    // widget.
    NoteWidget(std::vector<std::string>* deleted, std::string name) : mDeleted(deleted), mName(std::move(name)) {}
    ~NoteWidget() override { mDeleted->push_back(mName); }

    std::vector<std::string>* mDeleted;
    std::string mName;
};

// A dialog that records its deletion.
class NoteDialog : public Dialog {
public:
    NoteDialog(std::vector<std::string>* deleted, int id, bool modal)
        : Dialog(id, modal, "", "", "", BUTTONS_NONE), mDeleted(deleted)
    {
        // Gives the dialog a size before AddDialog sees it, unlike the plain Dialog of the sizing
        // test, which is added without a Resize.
        Resize(0, 0, 100, 100);
    }
    ~NoteDialog() override { mDeleted->push_back("dialog " + std::to_string(mId)); }

    std::vector<std::string>* mDeleted;
};

TEST(OrvoAppBaseTest, ConstructionSetsTheDefaultsAndPublishesTheObject)
{
    {
        // The inner scope ends the application's life early, so that the check after it can see
        // gAppBase go back to null.
        StepApp app;
        EXPECT_EQ(gAppBase, &app);
        EXPECT_EQ(app.productName, "Product");
        EXPECT_EQ(app.title, "OrvoApp");
        EXPECT_EQ(app.width, 640);
        EXPECT_EQ(app.height, 480);
        EXPECT_EQ(app.colorDepth, 32);
        EXPECT_EQ(app.preferredX, -1);
        // Compared exactly, so the member has to hold the double 0.85; a value that went through
        // float would differ.
        EXPECT_EQ(app.musicVolume, 0.85);
        EXPECT_EQ(app.frameTime, 10);
        EXPECT_TRUE(app.drawPending);
        EXPECT_TRUE(app.enforceSingleInstance);
        EXPECT_EQ(app.refreshRate, 100);
        EXPECT_EQ(app.minVidMemory3D, 6);
        EXPECT_EQ(app.recVidMemory3D, 14);
        EXPECT_EQ(app.aspectRatio, Ratio(4, 3));
        EXPECT_EQ(app.demoPrefix, "orvoapp");
        EXPECT_EQ(app.demoFileName, "orvoapp.dmo");
        EXPECT_FALSE(app.executableFolder.empty());
        ASSERT_NE(app.widgetManager, nullptr);
        EXPECT_EQ(app.widgetManager->mApp, &app);
        EXPECT_NE(app.resourceManager, nullptr);
        EXPECT_EQ(app.cursorKind, CURSOR_POINTER);
    }
    EXPECT_EQ(gAppBase, nullptr);
}

TEST(OrvoAppBaseTest, StringTableStartsWithTheDialogAndUpdateTexts)
{
    StepApp app;
    EXPECT_EQ(app.stringTable.size(), 8u);
    // The second argument is returned when the id is missing, so a lost entry would show up as
    // "x".
    EXPECT_EQ(app.GetString("DIALOG_BUTTON_CANCEL", "x"), "CANCEL");
    EXPECT_EQ(app.GetString("UP_TO_DATE_TITLE", "x"), "Up to Date");
    EXPECT_EQ(app.GetString("dialog_button_ok", "fallback"), "fallback");  // ids are case-sensitive
    // Replaces an existing entry with a wide string, which GetString then returns as a narrow one.
    app.SetString("DIALOG_BUTTON_OK", L"Fine");
    EXPECT_EQ(app.GetString("DIALOG_BUTTON_OK", "x"), "Fine");
}

TEST(OrvoAppBaseTest, DialogButtonsBecomeApplicationButtonIds)
{
    StepApp app;
    // Button 1000 maps to 2000 plus the dialog id and button 1001 to 3000 plus it, so dialog 7
    // gives 2007 and 3007.
    app.DialogButtonPress(7, 1000);
    app.DialogButtonDepress(7, 1000);
    app.DialogButtonPress(7, 1001);
    app.DialogButtonDepress(7, 1001);
    app.DialogButtonPress(7, 1002);
    // Button 1002 just before leaves no entry in the log. The two-argument overload ends in the
    // one-argument override, hence "Press 9".
    app.ButtonPress(9, 2);
    EXPECT_EQ(app.log, (std::vector<std::string>{"Press 2007", "Depress 2007", "Press 3007", "Depress 3007",
                                                 "Press 9"}));
}

TEST(OrvoAppBaseTest, WidgetsAreDeletedAfterTheStepThatQueuedThem)
{
    std::vector<std::string> deleted;  // outlives the application, which may still delete dialogs
    StepApp app;
    auto* outer = new NoteWidget(&deleted, "outer");
    auto* inner = new NoteWidget(&deleted, "inner");
    auto* queuedBeforeNesting = new NoteWidget(&deleted, "before");
    // Counts the nesting of the callback itself: 1 in the outer step, 2 in the nested one.
    int depth = 0;
    app.onStep = [&] {
        ++depth;
        if (depth == 1) {
            app.SafeDeleteWidget(queuedBeforeNesting);
            app.SafeDeleteWidget(outer);
            app.SafeDeleteWidget(outer);  // twice: deleted once
            // A nested step deletes what it queued itself, but not what
            // the outer step queued.
            app.UpdateAppStep(nullptr);
            // The nested step has returned, so its own deletes have run, while "before" and
            // "outer" still wait for the outer step.
            EXPECT_EQ(deleted, std::vector<std::string>{"inner"});
        } else {
            app.SafeDeleteWidget(inner);
        }
        --depth;
        // Reached at both levels: in the nested callback nothing is deleted yet, and in the outer
        // one just "inner" is gone.
        EXPECT_TRUE(deleted.empty() || deleted == std::vector<std::string>{"inner"});
    };
    app.UpdateAppStep(nullptr);
    // Within the outer step the widgets go in the order they were queued, after the nested step's
    // widget.
    EXPECT_EQ(deleted, (std::vector<std::string>{"inner", "before", "outer"}));
    EXPECT_TRUE(app.deferredDeletes.empty());
}

TEST(OrvoAppBaseTest, DialogsAreSizedRegisteredAndMadeModal)
{
    std::vector<std::string> deleted;  // outlives the application, which may still delete dialogs
    StepApp app;
    auto* dialog = new Dialog(1, true, "", "", "", Dialog::BUTTONS_NONE);
    app.AddDialog(dialog);
    // Half the screen wide, centred, a fifth down.
    EXPECT_EQ(dialog->mX, 160);
    // On the default 640 by 480 screen the width is 640 / 2 = 320, x is (640 - 320) / 2 = 160 and
    // y is 480 / 5 = 96.
    EXPECT_EQ(dialog->mY, 96);
    EXPECT_EQ(dialog->mWidth, 320);
    EXPECT_EQ(dialog->mHeight, dialog->GetPreferredHeight(320));
    EXPECT_EQ(app.GetDialog(1), dialog);
    EXPECT_EQ(app.GetDialogCount(), 1);
    EXPECT_EQ(app.widgetManager->mBaseModalWidget, dialog);

    // Forgetting a dialog leaves the tree alone but pops its modal layer.
    EXPECT_TRUE(app.KillDialog(1, false, false));
    EXPECT_EQ(app.GetDialogCount(), 0);
    EXPECT_TRUE(app.widgetManager->HasWidget(dialog));
    EXPECT_EQ(app.widgetManager->mBaseModalWidget, nullptr);
    EXPECT_FALSE(app.KillDialog(1));
    // KillDialog was told neither to remove nor to delete the dialog, so the test still owns it.
    // It leaves the tree before the delete, or the widget manager would keep a dangling pointer.
    app.widgetManager->RemoveWidget(dialog);
    delete dialog;
}

TEST(OrvoAppBaseTest, DoDialogReplacesTheDialogOfItsId)
{
    std::vector<std::string> deleted;  // outlives the application
    StepApp app;
    auto* first = new NoteDialog(&deleted, 2, false);
    app.AddDialog(first);
    Dialog* second = app.DoDialog(2, false, "Head", "Text", "", Dialog::BUTTONS_YES_NO);
    EXPECT_EQ(app.GetDialog(2), second);
    EXPECT_EQ(app.dialogList.size(), 1u);
    EXPECT_FALSE(app.widgetManager->HasWidget(first));
    EXPECT_TRUE(deleted.empty());  // deleted after the running update
    // Called outside a step, this does the work that the end of an update would do.
    app.ProcessDeferredDeletes();
    EXPECT_EQ(deleted, std::vector<std::string>{"dialog 2"});

    // Adding the registered dialog again keeps it alive.
    auto* third = new NoteDialog(&deleted, 3, true);
    app.AddDialog(third);
    app.AddDialog(third);
    app.ProcessDeferredDeletes();
    EXPECT_EQ(app.GetDialog(3), third);
    EXPECT_EQ(app.widgetManager->mBaseModalWidget, third);
    // The repeated AddDialog must not stack a second modal layer for the same dialog; that would
    // make the size 2.
    EXPECT_EQ(app.widgetManager->mPreModalInfoList.size(), 1u);
    EXPECT_EQ(deleted.size(), 1u);
}

TEST(OrvoAppBaseTest, DestructionDeletesDialogsAndQueuedWidgets)
{
    std::vector<std::string> deleted;
    {
        StepApp app;
        app.AddDialog(new NoteDialog(&deleted, 4, true));
        app.AddDialog(new NoteDialog(&deleted, 5, false));
        app.KillDialog(5);  // queued, not yet deleted
        app.SafeDeleteWidget(new NoteWidget(&deleted, "queued"));
    }
    // The dialog still registered goes first, then the queue in its own order: dialog 5 from
    // KillDialog, then the widget.
    EXPECT_EQ(deleted, (std::vector<std::string>{"dialog 4", "dialog 5", "queued"}));
}

}  // namespace
