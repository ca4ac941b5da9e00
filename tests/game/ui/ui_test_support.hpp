// Helpers of the UI tests: UI databases written with the generator's writer
// into a temporary folder, a host that records the database's messages and
// loads, and a listener that records what objects report.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.hpp"
#include "game/ui/dtm_database.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/ui_test_access.hpp"
#include "tools/datagen/formats/dtm_writer.hpp"
#include "tools/datagen/formats/png_writer.hpp"

namespace UiTest {

// Records the messages; loads through the default host and counts loads.
class RecordingHost : public DtmHost {
public:
    RecordingHost() { SetDtmHost(this); }
    ~RecordingHost() override { SetDtmHost(nullptr); }
    std::unique_ptr<Orvo::Image> LoadImage(const std::string& basePath) override
    {
        loads.push_back(basePath);
        return DtmHost::LoadImage(basePath);
    }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        messages.push_back(caption + "|" + text);
    }
    std::vector<std::string> loads;
    std::vector<std::string> messages;
};

// Writes the database into the folder and opens it; the database is closed
// again at the end of the test.
class OpenDatabase {
public:
    OpenDatabase(const TestSupport::TempDir& dir, const DataGen::DtmWriter& writer, const char* name = "ui.dtm")
    {
        DataGen::Bytes bytes;
        std::string error;
        EXPECT_TRUE(writer.Write(bytes, &error)) << error;
        path = dir.File(name);
        dir.Write(name, std::string(bytes.begin(), bytes.end()));
        opened = OpenResourceDatabase(path);
        EXPECT_TRUE(opened) << GetResourceDatabaseError();
    }
    ~OpenDatabase() { CloseResourceDatabase(); }
    std::string path;
    bool opened = false;
};

// A PNG of w x h pixels made by the function, written into the folder; the
// path for the image table.
template <typename PixelAt>
std::string WritePng(const TestSupport::TempDir& dir, const std::string& name, int w, int h, PixelAt pixelAt)
{
    std::vector<uint32_t> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y * w + x)] = pixelAt(x, y);
    DataGen::Bytes png = DataGen::EncodePng(w, h, pixels);
    dir.Write(name, std::string(png.begin(), png.end()));
    return dir.File(name);
}

inline DataGen::DtmProperties ImageEntry(const std::string& key, const std::string& path, const char* preload,
                                         int columns)
{
    return {{"key", key}, {"path", path}, {"preload", preload}, {"column", std::to_string(columns)}, {"row", "1"}};
}

// A sprite of class T on the rectangle with the image (not owned) and the
// keys, white and visible, its own keys read as the tree reader does.
template <typename T>
std::unique_ptr<T> MakeSprite(int x, int y, int w, int h, Orvo::Image* image, const DataGen::DtmProperties& keys = {})
{
    auto sprite = std::make_unique<T>();
    sprite->x = x;
    sprite->y = y;
    sprite->width = w;
    sprite->height = h;
    sprite->SetImage(image);
    UiTestAccess::SpriteOf(*sprite).color = Orvo::Color(255, 255, 255, 255);
    sprite->SetVisible(true);
    for (const auto& [name, value] : keys)
        sprite->properties.push_back({name, value});
    sprite->ReadOwnProperties();
    return sprite;
}

inline uint32_t PixelAt(Orvo::MemoryImage& image, int x, int y) { return image.GetBits()[y * image.width + x]; }

}  // namespace UiTest
