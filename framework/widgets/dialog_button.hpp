// The button a dialog creates: drawn from a nine-part component image when
// it has one, otherwise as a box button.
#pragma once

#include "framework/widgets/button_widget.hpp"

namespace Orvo {

class DialogButton : public ButtonWidget {
public:
    DialogButton(int id, ButtonListener* listener);

    void Draw(Graphics* g) override;

    Image* mComponentImage = nullptr;  // not owned
    // How far the label moves while the button is pressed.
    int mTranslateX = 1;
    int mTranslateY = 1;
    int mTextOffsetX = 0;
    int mTextOffsetY = 0;
};

}  // namespace Orvo
