// The interface through which dialogs report their button presses and
// releases by dialog id and button id.
#pragma once

namespace Orvo {

class DialogListener {
public:
    virtual ~DialogListener() = default;

    virtual void DialogButtonPress(int dialogId, int buttonId) { (void)dialogId; (void)buttonId; }
    virtual void DialogButtonDepress(int dialogId, int buttonId) { (void)dialogId; (void)buttonId; }
};

}  // namespace Orvo
