// Fixtures of the widget tests: a font with fixed metrics that logs what it
// draws, a widget that logs its events, and an application whose step runs
// one widget update with the deferred deletes.
#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/orvo_app_base.hpp"
#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/widgets/widget.hpp"
#include "framework/widgets/widget_manager.hpp"

namespace OrvoTest {

using Log = std::vector<std::string>;

// Every character is 7 pixels wide; ascent 10, height 14, no padding
// unless set. Each drawn string is logged as "text@x,y" in the drawing
// context's absolute pixels.
class FixedFont : public Orvo::Font {
public:
    explicit FixedFont(Log* log = nullptr, int charWidth = 7) : mLog(log), mCharWidth(charWidth)
    {
        ascent = 10;
        height = 14;
    }
    int TextWidth(const std::string& text) override { return int(text.size()) * mCharWidth; }
    void DrawText(Orvo::Graphics* g, int x, int y, const std::string& text, const Orvo::Color&,
                  const Orvo::Rect&) override
    {
        if (mLog != nullptr && !text.empty())
            mLog->push_back(text + "@" + std::to_string(x + int(g->transX)) + "," + std::to_string(y + int(g->transY)));
    }
    Orvo::Font* Clone() override { return new FixedFont(*this); }

    Log* mLog;
    int mCharWidth;
};

// A widget that logs its updates, draws and input as "name:Event args".
class LogWidget : public Orvo::Widget {
public:
    LogWidget(Log* log, std::string name, int x = 0, int y = 0, int w = 10, int h = 10)
        : mLog(log), mName(std::move(name))
    {
        mX = x;
        mY = y;
        mWidth = w;
        mHeight = h;
    }

    void Update() override
    {
        Widget::Update();
        Add("Update");
        if (onUpdate)
            onUpdate();
    }
    void Draw(Orvo::Graphics* g) override
    {
        Add("Draw");
        if (mFill.GetAlpha() != 0) {
            g->SetColor(mFill);
            g->FillRect(0, 0, mWidth, mHeight);
        }
    }
    void GotFocus() override { Widget::GotFocus(); Add("GotFocus"); }
    void LostFocus() override { Widget::LostFocus(); Add("LostFocus"); }
    void KeyChar(char c) override { Add("KeyChar " + std::to_string(int(c))); }
    void KeyDown(int key) override { Widget::KeyDown(key); Add("KeyDown " + std::to_string(key)); }
    void KeyUp(int key) override { Add("KeyUp " + std::to_string(key)); }
    void MouseEnter() override { Add("Enter"); }
    void MouseLeave() override { Add("Leave"); }
    void MouseMove(int x, int y) override { Add("Move " + Pos(x, y)); }
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int x, int y, int button, int count) override
    {
        Add("Down " + Pos(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count));
    }
    void MouseUp(int x, int y, int button, int count) override
    {
        Add("Up " + Pos(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count));
    }
    void MouseDrag(int x, int y) override { Add("Drag " + Pos(x, y)); }
    void MouseWheel(int delta) override { Add("Wheel " + std::to_string(delta)); }

    static std::string Pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    void Add(const std::string& event)
    {
        if (mLog != nullptr)
            mLog->push_back(mName + ":" + event);
    }

    Log* mLog;
    std::string mName;
    Orvo::Color mFill{0, 0, 0, 0};
    std::function<void()> onUpdate;
};

// An application whose step is one update pass of the widget tree followed
// by the deferred deletes of that depth, as the shell's step does it. It
// logs the button hooks it receives.
class TestApp : public Orvo::OrvoAppBase {
public:
    TestApp() { widgetManager->SetScreenRects(Orvo::Rect(0, 0, width, height), Orvo::Rect(0, 0, width, height)); }

    bool UpdateAppStep(bool* updated) override
    {
        if (updated != nullptr)
            *updated = false;
        if (exitToTop || steps >= maxSteps)
            return false;
        ++steps;
        ++updateDepth;
        widgetManager->UpdateFrame();
        if (onStep)
            onStep(steps);
        ProcessDeferredDeletes();
        --updateDepth;
        if (updated != nullptr)
            *updated = true;
        return true;
    }

    void ButtonPress(int id) override { log.push_back("ButtonPress " + std::to_string(id)); }
    void ButtonDepress(int id) override { log.push_back("ButtonDepress " + std::to_string(id)); }
    void ModalOpen() override { log.push_back("ModalOpen"); }
    void ModalClose() override { log.push_back("ModalClose"); }

    Log log;
    int steps = 0;
    int maxSteps = 1000;
    std::function<void(int)> onStep;
};

// A screen image of the given size, cleared to opaque black.
inline std::unique_ptr<Orvo::MemoryImage> MakeScreen(int w, int h)
{
    std::vector<uint32_t> bits(size_t(w) * size_t(h), 0xFF000000u);
    auto image = std::make_unique<Orvo::MemoryImage>();
    image->SetBits(bits.data(), w, h, true);
    return image;
}

inline uint32_t PixelAt(Orvo::MemoryImage* image, int x, int y) { return image->GetBits()[y * image->GetWidth() + x]; }

}  // namespace OrvoTest
