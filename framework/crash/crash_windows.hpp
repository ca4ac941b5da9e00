// The crash report windows, shown by the reporter process with the
// framework's own window, widgets and drawing: the crash window with the
// report, the details window where the user describes what happened, and
// the progress window that follows the upload and offers a retry when it
// fails. Nothing is sent unless the user presses "Send Report" and then
// "Continue".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/app/orvo_app_base.hpp"
#include "framework/widgets/widget.hpp"

namespace Orvo {

class ButtonWidget;
class Font;

// What the windows show and send.
struct CrashWindowInput {
    std::string report;
    std::string title;
    bool hadApp = false;      // without an application nothing can be sent
    bool playingDemo = false; // the report is not put on the clipboard then
    std::string reportUrl;    // the setting; an unusable one offers no upload
    std::string productName;
    std::string productVersion;
    std::map<std::string, std::string> fields;
    bool attachDemo = false;
    std::string demoPath;
};

// A box of text lines: read-only (the report, the headings) or editable
// (the user's description; typing appends, Backspace removes, Enter starts
// a new line). The wheel scrolls a box with a scroll bar.
class CrashTextBox : public Widget {
public:
    CrashTextBox(Font* font, bool border, bool scrollBar, bool editable);
    ~CrashTextBox() override;
    CrashTextBox(const CrashTextBox&) = delete;
    CrashTextBox& operator=(const CrashTextBox&) = delete;

    void SetText(const std::string& text);
    const std::string& GetText() const { return mText; }
    void SetMaxChars(size_t maxChars) { mMaxChars = maxChars; }
    int GetScrollLine() const { return mScrollLine; }

    void Draw(Graphics* g) override;
    void KeyChar(char c) override;
    void MouseWheel(int delta) override;

private:
    std::vector<std::string> Lines() const;
    int VisibleLines() const;
    Font* mFont;  // owned
    bool mBorder;
    bool mScrollBar;
    bool mEditable;
    std::string mText;
    size_t mMaxChars = 8191;
    int mScrollLine = 0;
};

class CrashReportApp : public OrvoAppBase {
public:
    enum class Page { Crash, Details, Progress };
    // Button ids.
    enum { ID_SEND = 1, ID_CLOSE = 2, ID_CONTINUE = 3, ID_ABORT = 4, ID_PROGRESS_ABORT = 5 };

    explicit CrashReportApp(CrashWindowInput input);
    ~CrashReportApp() override;

    void Init() override;
    // Buttons act when released, as push buttons do.
    void ButtonDepress(int id) override;
    void UpdateFrames() override;
    void CloseRequested() override;
    // The reporter keeps no settings of its own and leaves the program's
    // settings alone.
    void StoreSettings() override {}
    void RestoreSettings() override {}

    // The reporter closes at once where nobody can see the window (tests
    // drive it headless and clear this).
    bool closeUnseen = true;

    Page GetPage() const { return mPage; }
    bool UploadOffered() const { return mServerValid; }
    // The controls of the page shown (null when absent).
    ButtonWidget* GetButton(int id) const;
    CrashTextBox* GetEditBox() const { return mEdit; }
    CrashTextBox* GetReportBox() const { return mReportBox; }
    const std::string& GetWaitText() const;
    const std::string& GetUserText() const { return mUserText; }
    int GetUploadsStarted() const { return mUploadsStarted; }

private:
    // Clears the page shown and puts up the window's face and caption.
    void BeginPage(Page page, const std::string& caption);
    void ShowCrashPage();
    void ShowDetailsPage();
    void ShowProgressPage();
    void ClearPage();
    CrashTextBox* AddText(int x, int y, int w, int h, Font* font, bool border, bool scroll, bool editable,
                          const std::string& text);
    ButtonWidget* AddButton(int id, int x, int y, int w, int h, const std::string& label, Font* font, bool disabled);
    // Builds the request and starts the transfer.
    void UploadCrashReport();
    void Finish();

    CrashWindowInput mInput;
    bool mServerValid = false;
    Page mPage = Page::Crash;
    std::vector<Widget*> mWidgets;  // of the page shown, owned
    CrashTextBox* mEdit = nullptr;
    CrashTextBox* mReportBox = nullptr;
    CrashTextBox* mWaitText = nullptr;
    std::string mUserText;
    int mWaitDots = 0;
    int mProgressUpdates = 0;
    int mUploadsStarted = 0;
};

// The question after a failed upload: "Failed to connect to server."
// ("Connection Failed") when no connection could be made, else the
// server's answer as it was (its status, a response that could not be
// read, no answer within the deadline) under "Upload Failed".
class HTTPTransfer;
void UploadFailureMessage(const HTTPTransfer& transfer, int result, std::string& text, std::string& caption);

// Shows the windows until the user closes them (the reporter's main loop).
void ShowCrashWindow(const CrashWindowInput& input);

}  // namespace Orvo
