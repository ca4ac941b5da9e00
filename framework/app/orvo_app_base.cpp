#include "framework/app/orvo_app_base.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "framework/app/common.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/resources/resource_manager.hpp"
#include "framework/widgets/dialog.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/clock.hpp"

namespace Orvo {

OrvoAppBase* gAppBase = nullptr;

namespace {

// The path of the running program; empty when the system does not say.
std::string GetExecutablePath()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

}  // namespace

OrvoAppBase::OrvoAppBase()
{
    gAppBase = this;

    const std::string exePath = GetExecutablePath();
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
}

OrvoAppBase::~OrvoAppBase()
{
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
    delete resourceManager;
    resourceManager = nullptr;
    if (gAppBase == this)
        gAppBase = nullptr;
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

void OrvoAppBase::SetCursor(int kind) { cursorKind = kind; }

std::string OrvoAppBase::GetString(const std::string& id, const std::string& defaultText) const
{
    auto it = stringTable.find(id);
    return it != stringTable.end() ? WStringToString(it->second) : defaultText;
}

void OrvoAppBase::SetString(const std::string& id, const std::wstring& text) { stringTable[id] = text; }

bool OrvoAppBase::Is3DAccelerated() const { return ImageRegistry::Current()->Is3DAccelerated(); }

}  // namespace Orvo
