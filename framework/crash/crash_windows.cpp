/*
 * Shows the crash report and, if the user agrees, sends it. CrashReportApp moves from the crash
 * page to the details page to the progress page; each is built anew after the widgets of the one
 * before are removed, so pointers to a page's widgets hold only while it is up. Buttons change the
 * page, while on the progress page UpdateFrames polls the shared HTTPTransfer and either ends the
 * application or offers a retry. CrashTextBox serves for headings, the report and the user's
 * typing, and wraps its text afresh whenever the lines are needed.
 */
#include "framework/crash/crash_windows.hpp"

#include <algorithm>

#include "framework/crash/crash_upload.hpp"
#include "framework/crash/http_transfer.hpp"
#include "framework/graphics/font.hpp"
#include "framework/fonts/sys_font.hpp"
#include "framework/base/color.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/widgets/button_widget.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/files/files.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

namespace {

const Color kFace(212, 208, 200, 255);  // the dialog face colour
const Color kText(0, 0, 0, 255);
const Color kField(255, 255, 255, 255);
const Color kShadow(128, 128, 128, 255);

constexpr int kUpdatesPerPoll = 2;     // the result is read every 20 ms
constexpr int kUpdatesPerDot = 100;    // and a dot is added every second
constexpr size_t kMaxUserText = 8191;

const char* const kCrashHeading = "An unexpected error has occured!";
const char* const kDetailsHeading =
    "Please help out by providing as much information as you can about this crash.";

// Each call makes a new font that the receiver must delete: a CrashTextBox does so in its
// destructor, AddButton as soon as the button has been given it.
Font* TahomaSmall() { return new SysFont("Tahoma", 8); }
Font* TahomaBold() { return new SysFont("Tahoma", 10, true); }
Font* ArialBold() { return new SysFont("Arial", 9, true); }
Font* Courier() { return new SysFont("Courier New", 8); }

// The status and reason of a status line ("302 Found" of "HTTP/1.1 302
// Found"), or empty when there is none.
std::string StatusOf(const std::string& statusLine)
{
    // "HTTP/1.1 " is nine characters long, so the status starts at index 9.
    return statusLine.size() > 9 ? statusLine.substr(9) : std::string();
}

}  // namespace

// ---------------------------------------------------------------- text box

CrashTextBox::CrashTextBox(Font* font, bool border, bool scrollBar, bool editable)
    : mFont(font), mBorder(border), mScrollBar(scrollBar), mEditable(editable)
{
    mWantsFocus = editable;
}

CrashTextBox::~CrashTextBox() { delete mFont; }

void CrashTextBox::SetText(const std::string& text)
{
    // The limit in force at this call cuts the text.
    mText = text.substr(0, mMaxChars);
    MarkDirty();
}

std::vector<std::string> CrashTextBox::Lines() const
{
    // Lines end at "\n"; a "\r" before it is dropped. Long lines are
    // wrapped at the box's width.
    std::vector<std::string> lines;
    // Text is drawn 4 pixels in, with as much left free at the right, and the scroll bar takes 16.
    // The report box of 384 pixels so wraps at 360.
    const int width = mWidth - 8 - (mScrollBar ? 16 : 0);
    size_t start = 0;
    // The "<=" gives one more, empty line for an empty text or after a final "\n": "a\n" becomes
    // "a" and "". There is thus at least one line, and Draw relies on that when it takes the last
    // for the caret.
    while (start <= mText.size()) {
        size_t end = mText.find('\n', start);
        if (end == std::string::npos)
            end = mText.size();
        std::string line = mText.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The body runs once even for an empty line, which must still take up a row.
        do {
            size_t fit = line.size();
            // At least one character is taken however narrow the box is, or the outer loop would
            // never end.
            while (fit > 1 && mFont->TextWidth(line.substr(0, fit)) > width)
                --fit;
            lines.push_back(line.substr(0, fit));
            line.erase(0, fit);
        } while (!line.empty());
        start = end + 1;
    }
    return lines;
}

int CrashTextBox::VisibleLines() const
{
    // Both lower limits matter: a line spacing of 0 would divide by zero, and a very low box still
    // counts as showing one line.
    return std::max(1, (mHeight - 4) / std::max(1, mFont->GetLineSpacing()));
}

void CrashTextBox::Draw(Graphics* g)
{
    g->SetColor(mBorder ? kField : kFace);
    g->FillRect(0, 0, mWidth, mHeight);
    if (mBorder) {
        g->SetColor(kShadow);
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
    const std::vector<std::string> lines = Lines();
    const int spacing = std::max(1, mFont->GetLineSpacing());
    g->SetFont(mFont);
    g->SetColor(kText);
    g->PushState();
    g->IntersectClipRect(2, 2, mWidth - 4 - (mScrollBar ? 16 : 0), mHeight - 4);
    int y = 2 + mFont->GetAscent();
    // y is the baseline, so y less the ascent is the line's top; drawing stops at the first line
    // that starts below the box.
    for (size_t i = size_t(mScrollLine); i < lines.size() && y - mFont->GetAscent() < mHeight; ++i, y += spacing)
        g->DrawString(lines[i], 4, y);
    if (mEditable && mHasFocus) {
        // The caret stands after the last character.
        const int last = int(lines.size()) - 1;
        // Counted from the first line shown: with last 14, mScrollLine 3 and a spacing of 13 the
        // caret is at 2 + 11 * 13 = 145. When the wheel has moved its line out of view, the clip
        // rectangle hides it.
        const int caretY = 2 + (last - mScrollLine) * spacing;
        const int caretX = 4 + mFont->TextWidth(lines.back());
        g->FillRect(caretX, caretY, 1, mFont->GetHeight());
    }
    g->PopState();
    if (mScrollBar) {
        const int trackX = mWidth - 17;
        g->SetColor(kFace);
        g->FillRect(trackX, 1, 16, mHeight - 2);
        const int total = std::max(int(lines.size()), 1);
        const int visible = VisibleLines();
        // For a box 168 high that shows 12 of 48 lines the thumb is 166 * 12 / 48 = 41 high. At
        // the last scroll position, 36, it starts at 1 + 125 * 36 / 36 = 126 and ends at 167, the
        // end of the track. When all lines fit, the divisor below is held at 1.
        const int thumbHeight = std::max(8, (mHeight - 2) * std::min(visible, total) / total);
        const int thumbY = 1 + (mHeight - 2 - thumbHeight) * mScrollLine / std::max(1, total - std::min(visible, total));
        g->SetColor(kShadow);
        g->FillRect(trackX + 2, std::min(thumbY, mHeight - 1 - thumbHeight), 12, thumbHeight);
    }
}

void CrashTextBox::KeyChar(char c)
{
    if (!mEditable)
        return;
    if (c == '\b') {
        if (!mText.empty())
            mText.pop_back();
    } else if (c == '\r' || c == '\n') {
        // A line end takes two characters and goes in whole or not at all: with a limit of 8191 it
        // is refused once the text holds 8190.
        if (mText.size() + 2 <= mMaxChars)
            mText += "\r\n";
    } else if (uint8_t(c) >= 32 && mText.size() < mMaxChars) {
        mText += c;
    }
    // Keep the caret's line in view.
    mScrollLine = std::max(0, int(Lines().size()) - VisibleLines());
    MarkDirty();
}

void CrashTextBox::MouseWheel(int delta)
{
    if (!mScrollBar)
        return;
    const int most = std::max(0, int(Lines().size()) - VisibleLines());
    // A positive delta goes up, three lines a step. The upper limit puts the last line at the
    // bottom of the box.
    mScrollLine = std::clamp(mScrollLine - 3 * delta, 0, most);
    MarkDirty();
}

// ---------------------------------------------------------------- the windows

CrashReportApp::CrashReportApp(CrashWindowInput input) : mInput(std::move(input))
{
    ReportServer server;
    // Only the verdict is kept, to decide whether the crash page offers sending; UploadCrashReport
    // parses the setting again for its values.
    mServerValid = ParseReportServer(mInput.reportUrl, server);
    productName = "CrashReport";
    title = "Fatal Error!";
    registryKey.clear();
    enforceSingleInstance = false;
    soundDisabled = true;
    executableFolder.clear();  // stay in the crashed program's folder
    width = 400;
    height = 300;
}

CrashReportApp::~CrashReportApp()
{
    // The transfer is reset first, and the widgets leave their manager before Shutdown. Shutdown
    // may already have been called by then, through Finish or Init.
    GetHTTPTransfer().Reset();
    ClearPage();
    Shutdown();
}

void CrashReportApp::Init()
{
    OrvoAppBase::Init();
    // The base class can end the application while it starts; no page is built then.
    if (shutdown)
        return;
    // A window nobody can see would wait for ever.
    if (closeUnseen && !windowSystem->ShownToUser()) {
        Shutdown();
        return;
    }
    // The report goes to the clipboard as the crashed application's copy
    // would have: only with an application and not while a demo played.
    if (mInput.hadApp && !mInput.playingDemo)
        SetClipboardString(mInput.report);
    ShowCrashPage();
}

void CrashReportApp::ClearPage()
{
    // A page changes from inside a button's mouse handling: its widgets are
    // deleted once that has returned.
    for (Widget* w : mWidgets) {
        if (widgetManager != nullptr)
            widgetManager->RemoveWidget(w);
        SafeDeleteWidget(w);
    }
    mWidgets.clear();
    // These point at widgets just given up for deletion. GetWaitText takes null to mean that no
    // progress page is up.
    mEdit = nullptr;
    mReportBox = nullptr;
    mWaitText = nullptr;
}

CrashTextBox* CrashReportApp::AddText(int x, int y, int w, int h, Font* font, bool border, bool scroll, bool editable,
                                      const std::string& text)
{
    // The box takes over the font. The box itself is kept in mWidgets until ClearPage removes it,
    // so callers must not delete it.
    auto* box = new CrashTextBox(font, border, scroll, editable);
    box->Resize(x, y, w, h);
    box->SetText(text);
    widgetManager->AddWidget(box);
    mWidgets.push_back(box);
    return box;
}

ButtonWidget* CrashReportApp::AddButton(int id, int x, int y, int w, int h, const std::string& label, Font* font,
                                        bool disabled)
{
    auto* button = new ButtonWidget(id, this);
    button->mLabel = label;
    button->SetFont(font);
    delete font;
    button->Resize(x, y, w, h);
    button->SetDisabled(disabled);
    widgetManager->AddWidget(button);
    mWidgets.push_back(button);
    return button;
}

ButtonWidget* CrashReportApp::GetButton(int id) const
{
    // mWidgets holds text boxes and buttons together, so the cast picks out the buttons.
    for (Widget* w : mWidgets)
        if (auto* b = dynamic_cast<ButtonWidget*>(w); b != nullptr && b->mId == id)
            return b;
    return nullptr;
}

const std::string& CrashReportApp::GetWaitText() const
{
    // Static, so that the reference returned without a progress page stays valid.
    static const std::string none;
    return mWaitText != nullptr ? mWaitText->GetText() : none;
}

void CrashReportApp::BeginPage(Page page, const std::string& caption)
{
    ClearPage();
    mPage = page;
    windowSystem->SetTitle(caption);
    widgetManager->MarkAllDirty();
    // Covers the whole window, so it goes in before the page's other widgets, which have to lie
    // over it.
    AddText(0, 0, width, height, TahomaSmall(), false, false, false, "");  // the window's face
}

void CrashReportApp::ShowCrashPage()
{
    BeginPage(Page::Crash, "Fatal Error!");
    AddText(8, 8, 384, 84, ArialBold(), false, false, false, kCrashHeading);
    mReportBox = AddText(8, 92, 384, 168, Courier(), true, true, false, mInput.report);
    if (mServerValid) {
        // With a usable server but no application the button is shown disabled. ButtonDepress
        // tests both conditions again.
        AddButton(ID_SEND, 8, 268, 188, 24, "Send Report", ArialBold(), !mInput.hadApp);
        AddButton(ID_CLOSE, 204, 268, 188, 24, "Close Now", ArialBold(), false);
    } else {
        AddButton(ID_CLOSE, 8, 268, 384, 24, "Close Now", ArialBold(), false);
    }
}

void CrashReportApp::ShowDetailsPage()
{
    BeginPage(Page::Details, "Error Details");
    AddText(8, 8, 384, 84, ArialBold(), false, false, false, kDetailsHeading);
    mEdit = AddText(8, 92, 384, 168, TahomaSmall(), true, true, true, "");
    mEdit->SetMaxChars(kMaxUserText);
    AddButton(ID_CONTINUE, 8, 268, 188, 24, "Continue", ArialBold(), !mInput.hadApp);
    AddButton(ID_ABORT, 204, 268, 188, 24, "Abort", ArialBold(), false);
    // The user can type at once, without clicking into the box.
    widgetManager->SetFocus(mEdit);
}

void CrashReportApp::ShowProgressPage()
{
    BeginPage(Page::Progress, "Submitting Report");
    mWaitText = AddText(24, 10, 224, 24, TahomaBold(), false, false, false, "Please Wait");
    AddButton(ID_PROGRESS_ABORT, 72, 36, 96, 22, "Abort", TahomaSmall(), false);
    // The counts start with the page, not with the upload: a retry stays on this page, and its
    // dots run on.
    mWaitDots = 0;
    mProgressUpdates = 0;
}

void CrashReportApp::Finish()
{
    Shutdown();
}

void CrashReportApp::ButtonDepress(int id)
{
    switch (id) {
    case ID_SEND:
        if (mServerValid && mInput.hadApp)
            ShowDetailsPage();
        break;
    case ID_CLOSE:
    case ID_ABORT:
        Finish();
        break;
    case ID_CONTINUE:
        if (!mInput.hadApp || !mServerValid)
            break;
        // The text must be copied before the next page is shown, because that removes the edit box
        // and sets mEdit to null. A retry sends this copy again.
        mUserText = mEdit->GetText().substr(0, kMaxUserText);
        ShowProgressPage();
        UploadCrashReport();
        break;
    case ID_PROGRESS_ABORT:
        // This only stops the transfer. The page stays until UpdateFrames reads
        // HTTP_RESULT_ABORTED and finishes.
        GetHTTPTransfer().Abort();
        break;
    default:
        OrvoAppBase::ButtonDepress(id);
        break;
    }
}

void CrashReportApp::CloseRequested()
{
    // Closing the window here acts like the page's Abort button; on the other pages the request
    // has no effect.
    if (mPage == Page::Progress)
        GetHTTPTransfer().Abort();
}

void CrashReportApp::UploadCrashReport()
{
    ReportServer server;
    if (!ParseReportServer(mInput.reportUrl, server))
        return;
    CrashUploadTexts texts;
    texts.productName = mInput.productName;
    texts.productVersion = mInput.productVersion;
    texts.userText = mUserText;
    texts.title = mInput.title;
    texts.report = mInput.report;
    // The demo is sent as it is read from the disk, never held whole.
    const DemoAttachment demo = mInput.attachDemo ? CheckDemoAttachment(mInput.demoPath) : DemoAttachment();
    const std::string boundary = ChooseMultipartBoundary(mInput.fields, texts, demo);
    const CrashReportBody body = BuildCrashReportBody(boundary, mInput.fields, texts, mInput.attachDemo);
    ++mUploadsStarted;
    // A retry comes through here as well, so it checks the demo anew and draws a new boundary
    // instead of sending the old pieces again.
    GetHTTPTransfer().SendRequestPieces(server.host + ":" + std::to_string(server.port),
                                        BuildCrashReportRequest(server, boundary, body, mInput.attachDemo, demo));
}

// Puts a failed result into words for the retry question. It reads the status line, the problem
// and the deadline from the transfer, so it must be called before the transfer is reset.
void UploadFailureMessage(const HTTPTransfer& transfer, int result, std::string& text, std::string& caption)
{
    caption = "Upload Failed";
    const std::string status = StatusOf(transfer.GetStatusLine());
    switch (result) {
    case HTTP_RESULT_SOCKET_ERROR:
        // A socket error on a connection that was made is the server (or
        // the way to it) breaking off the exchange, not a failed connect.
        if (transfer.WasConnected()) {
            text = "The connection to the server broke off before the server took the report.";
            break;
        }
        [[fallthrough]];
    case HTTP_RESULT_UNRESOLVED:
    case HTTP_RESULT_CONNECT_FAILED:
        text = "Failed to connect to server.";
        caption = "Connection Failed";
        break;
    case HTTP_RESULT_SEND_FAILED:
        text = "The connection to the server broke off while the report was sent.";
        // The transfer's own account of the problem, where there is one, replaces the general
        // sentence.
        if (!transfer.GetProblem().empty())
            text = "The report could not be sent: " + transfer.GetProblem() + ".";
        break;
    case HTTP_RESULT_TIMED_OUT: {
        // Rounded up to whole seconds: 1500 ms is told as 2 seconds and 1000 ms as "1 second.".
        const int seconds = (transfer.GetDeadlineMs() + 999) / 1000;
        text = "The server did not answer within " + std::to_string(seconds) + (seconds == 1 ? " second." : " seconds.");
        break;
    }
    case HTTP_RESULT_NOT_FOUND:
    case HTTP_RESULT_HTTP_ERROR:
        text = status.empty() ? std::string("The server refused the report.")
                              : "The server answered \"" + status + "\" and did not take the report.";
        break;
    default:
        text = transfer.GetProblem().empty() ? std::string("The server's answer could not be read.")
                                             : "The server's answer could not be read: " + transfer.GetProblem() + ".";
        break;
    }
}

void CrashReportApp::UpdateFrames()
{
    OrvoAppBase::UpdateFrames();
    // Tested after the base class's update, which may have changed the page or ended the
    // application.
    if (mPage != Page::Progress || shutdown)
        return;
    ++mProgressUpdates;
    if (mProgressUpdates % kUpdatesPerDot == 0) {
        ++mWaitDots;
        std::string text = "Please Wait";
        // The row holds 0 to 9 dots: after the ninth it starts over, so a count of 12 shows two.
        for (int i = 0; i < mWaitDots % 10; ++i)
            text += " .";
        mWaitText->SetText(text);
    }
    if (mProgressUpdates % kUpdatesPerPoll != 0)
        return;
    HTTPTransfer& transfer = GetHTTPTransfer();
    const int result = transfer.GetResultCode();
    // Idle means there is nothing to report, as after the reset below.
    if (result == HTTP_RESULT_IDLE || result == HTTP_RESULT_RUNNING)
        return;
    // An abort was the user's own wish, so it ends the application like a success, without a
    // message.
    if (result == HTTP_RESULT_DONE || result == HTTP_RESULT_ABORTED) {
        Finish();
        return;
    }
    // The server's answer is told as it was; only a connection that could
    // not be made is "Failed to connect". The reset comes first (after the
    // answer is read): polls while the question is open find the transfer
    // idle.
    std::string text, caption;
    UploadFailureMessage(transfer, result, text, caption);
    transfer.Reset();
    const int answer = MsgBox(text, caption, Platform::MsgBox::RetryCancel);
    // A retry keeps the progress page and the text already typed; with another answer the
    // application ends, and the report stays unsent.
    if (answer == Platform::MsgBox::IdRetry)
        UploadCrashReport();
    else
        Finish();
}

void ShowCrashWindow(const CrashWindowInput& input)
{
    CrashReportApp app(input);
    app.Init();
    // Init may have ended the application already, as it does for a window nobody can see; the
    // main loop must not start then.
    if (!app.shutdown)
        app.Start();
}

}  // namespace Orvo
