// A level point of the world map: one per level, placed by the map
// designer. The map screen decides whether it is open, locked, bought or
// selected; the point animates its look, grows while hovered, shrinks while
// pressed, waves a flag while it is the current level and shows its stars.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/world/anim_desc.hpp"
#include "game/world/context.hpp"
#include "game/world/instance.hpp"
#include "game/world/map_types.hpp"

constexpr const char* kMapPointIniPath = "DATA\\OBJECTS\\MAP_POINT\\map_point.ini";
constexpr const char* kMapPointPresetKey = "o_mappoint";
// The stars a bonus level can award, shown as the second number of its row.
constexpr int kBonusLevelStars = 30;

// The looks of the points, each read from the INI section of its name.
enum eMapPointLook : int {
    MAP_LOOK_ENABLE = 0,        // "enable": an open point
    MAP_LOOK_STAR_ENABLE = 1,   // "star_enable": open, with its star price
    MAP_LOOK_DISABLE = 2,       // "disable": locked
    MAP_LOOK_STAR_DISABLE = 3,  // "star_disable": locked, with its star price
    MAP_LOOK_EMPTY_STAR = 4,    // "empty_star": a star slot not taken
    MAP_LOOK_FULL_STAR = 5,     // "full_star": a star slot taken
    MAP_LOOK_FLAG_STOCK = 6,    // "flag_stock": the still image under the flag
    MAP_LOOK_FLAG = 7,          // "flag": the flag of the selected point
    MAP_LOOK_COUNT = 8,
};

class cMapPointPreset : public cPreset {
public:
    // Keeps the name, then reads the eight looks in order.
    void Load(const std::string& presetName, const std::string& iniPath) override;

    cAnimDesc looks[MAP_LOOK_COUNT];
};

// The context's map point preset: the one registered under "o_mappoint",
// else a new one loaded from the map point INI file and appended.
cMapPointPreset* GetMapPointPreset(cPresetList& presets);

// One icon of a point's star row: its look and its left edge on the screen.
struct cStarRowIcon {
    int look;
    float left;
};

// The level point's own map properties.
enum MapPointProperty : uint16_t {
    PROP_MAP_POINT_STAGE = 160,
    PROP_MAP_POINT_LEVEL = 161,
    PROP_MAP_POINT_STAR_COST = 162,
    PROP_MAP_POINT_TIP_NAME = 163,
    PROP_MAP_POINT_BONUS = 164,
};

class cMapPoint : public cDynamic {
public:
    cMapPoint() = default;
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Ids 160 stage, 161 level, 162 star cost, 164 bonus flag (bytes) and
    // 163 tip name; every other id is the instance's.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The shared preset, the body look by the star cost alone, the flag.
    void Init() override;
    void Draw() override;
    // The body, and the flag while selected.
    void Update() override;
    // stage * 100 + level: a folder sorting by key keeps the map's order.
    uint32_t GetSortKey() override;

    // Stores the flag and switches the body to the look of the lock and the
    // star price, restarted from its first frame.
    void SetLocked(bool isLocked);
    // The look the body shows for a lock state.
    int BodyLook(bool isLocked) const;
    // The point's tip key.
    std::string TipName() const;
    // The star row under a point whose screen x is sx: none for a locked or
    // an unbought priced bonus point; the text "taken/30" beside one icon
    // for a bonus point (textWidth wide, starting at *textLeft); else a
    // slot per star, full ones first.
    std::vector<cStarRowIcon> StarRowLayout(float sx, int textWidth, float* textLeft = nullptr) const;

    // The point's place on the map and its price, as the map file gave them.
    uint8_t Stage() const { return stage; }
    uint8_t Level() const { return level; }
    uint8_t StarCost() const { return starCost; }
    bool IsBonus() const { return bonus != 0; }
    bool IsLocked() const { return locked != 0; }
    bool IsBought() const { return bought != 0; }
    const cAnimPlayer& Body() const { return body; }

    // The player's record of the level: the stars taken and whether its
    // price was paid.
    void SetProgress(uint8_t taken, bool isBought)
    {
        starsTaken = taken;
        bought = isBought ? 1 : 0;
    }
    // The pointer's and the keys' marks: the current level waves its flag,
    // a hovered point grows, a pressed one shrinks.
    void SetSelected(bool isSelected) { selected = isSelected ? 1 : 0; }
    void SetHovered(bool isHovered) { hovered = isHovered ? 1 : 0; }
    void SetPressed(bool isPressed) { pressed = isPressed ? 1 : 0; }

private:
    friend struct MapPointTestAccess;

    uint8_t stage = 0;
    uint8_t level = 0;
    uint8_t starCost = 0;
    uint8_t selected = 0;
    uint8_t pressed = 0;
    uint8_t hovered = 0;
    uint8_t locked = 0;
    uint8_t bought = 0;
    uint8_t bonus = 0;
    uint8_t starsTaken = 0;
    cAnimPlayer body;
    cMapPointPreset* preset = nullptr;  // the context's; not owned

    // Takes the look into the body player, its geometry into the point and
    // restarts it looping.
    void ShowLook(int look);
    // The current frame of a player over the world rectangle (offset, size)
    // from the position.
    void DrawFrame(const cAnimPlayer& player, const vec2& offset, const vec2& size);
    void DrawStarRow();

    char tipName[128] = {};
    cAnimPlayer flag;
    vec2 flagOffset, flagSize;
};
