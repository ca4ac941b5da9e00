// Fuzzes the UI database reader: the input is a "resources.dtm" file. Every
// tree of its directory is loaded, driven and drawn like a screen, with
// images stood in by small software images.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "fuzz/fuzz_support.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/fish_area.hpp"
#include "game/ui/sprite_horde.hpp"
#include "game/ui/sprite_water.hpp"

namespace {

// Every path gives a 6 x 4 image; nothing is read from the disk.
class StandInHost : public DtmHost {
public:
    std::unique_ptr<Orvo::Image> LoadImage(const std::string& basePath) override
    {
        if (basePath.size() % 7 == 3)  // now and then a file is missing
            return nullptr;
        auto image = std::make_unique<Orvo::MemoryImage>();
        image->Create(6, 4);
        return image;
    }
    void ShowMessage(const std::string&, const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static StandInHost host;
    SetDtmHost(&host);
    const std::string path = OrvoFuzz::WriteInputFile(data, size, "input.dtm");
    if (path.empty())
        return 0;

    if (!OpenResourceDatabase(path))
        return 0;
    PreloadDtmImages();
    Orvo::MemoryImage frame;
    frame.Create(64, 48);
    Orvo::Graphics g(&frame);
    sListener listener;
    for (const std::string& name : GetDtmTreeNames()) {
        ObjectList list;
        if (!LoadObjectTree(name, list))
            continue;
        AttachObjectList(list, &listener);
        for (int step = 0; step < 3; ++step) {
            const int x = step * 13, y = step * 7;
            RouteMouseMove(list, x, y);
            RouteMouseDown(list, x, y, 1);
            RouteMouseMove(list, y, x);
            RouteMouseUp(list, y, x, 1);
            // The pointer as the main menu passes it to its decorations.
            for (auto& object : list) {
                ScareFishHorde(dynamic_cast<sSpriteHorde*>(object.get()), float(x), float(y));
                ScareFishArea(dynamic_cast<cFishArea*>(object.get()), float(x), float(y));
                PushSkew(dynamic_cast<sSpriteSkew*>(object.get()), float(x), float(y), 5.0f, -3.0f);
            }
            UpdateObjectList(list, step);
            DrawObjectList(list, &g);
        }
        DestroyObjectList(list);
    }
    for (const DtmImageEntry& entry : GetDtmImageTable())
        GetDtmImage(entry.key);
    GetDtmText("");
    CloseResourceDatabase();
    return 0;
}
