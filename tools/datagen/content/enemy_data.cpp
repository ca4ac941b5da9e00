// The enemy, projectile, rolling item and cannon sample data.
#include "tools/datagen/content/enemy_data.hpp"

#include <cmath>
#include <functional>

#include "tools/datagen/formats/ini_writer.hpp"
#include "tools/datagen/formats/tga_writer.hpp"

namespace DataGen {

namespace {

using Painter = std::function<uint32_t(float x, float y)>;

EnemySprite Paint(const std::string& path, int width, int height, const Painter& paint)
{
    EnemySprite sprite{path, width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sprite.pixels[size_t(y) * size_t(width) + size_t(x)] = paint(float(x) + 0.5f, float(y) + 0.5f);
    return sprite;
}

uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// A round sprite: the fill inside the radius with a darker rim, transparent
// outside; the detail painter may mark pixels inside.
Painter Disc(float size, uint32_t fill, uint32_t rim, const std::function<bool(float, float)>& detail)
{
    return [=](float x, float y) -> uint32_t {
        const float r = size / 2.0f, dx = x - r, dy = y - r;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > r)
            return 0;
        if (d > r - 2.0f || detail(dx, dy))
            return Opaque(rim);
        return Opaque(fill);
    };
}

}  // namespace

std::string BuildTestEnemyIni()
{
    IniWriter ini;
    ini.Section("damage");
    ini.Key("coll_damage", "1.5");
    ini.Key("impulse_vel", "5");
    ini.Key("impulse_time", "300.7");
    ini.Key("damage_vel_x", "6");
    ini.Key("damage_vel_y", "4");
    ini.Section("drop_item");
    ini.Key("min", "2");
    ini.Key("delta", "3");
    ini.Key("a0", "45");
    ini.Key("a1", "135");
    return ini.Text();
}

std::vector<EnemySprite> DrawEnemySprites()
{
    auto noDetail = [](float, float) { return false; };
    std::vector<EnemySprite> sprites;
    // An arrow pointing left: a shaft, a grey head and feathers.
    sprites.push_back(Paint("data/objects/other/arrow.tga", 32, 8, [](float x, float y) -> uint32_t {
        const float half = 4.0f;
        if (x < 8.0f && std::fabs(y - half) < x / 2.0f)
            return Opaque(0xA0A0A8);
        if (x >= 8.0f && std::fabs(y - half) < 1.0f)
            return Opaque(0x8A5A2B);
        if (x > 26.0f && std::fabs(y - half) < 3.5f)
            return Opaque(0xD04030);
        return 0;
    }));
    sprites.push_back(Paint("data/objects/other/stone1.tga", 16, 16, Disc(16, 0x808080, 0x505050, noDetail)));
    sprites.push_back(Paint("data/design4/stone1.tga", 16, 16, Disc(16, 0x8C7B6A, 0x5A4D40, noDetail)));
    // A barrel seen end on: planks between iron hoops, so that its roll shows.
    sprites.push_back(Paint("data/objects/other/barrel.tga", 48, 48, Disc(48, 0xA0692E, 0x3C3C3C, [](float dx, float dy) {
        return std::fabs(dx) < 1.5f || std::fabs(dy) < 1.5f;
    })));
    sprites.push_back(Paint("data/objects/other/boulder.tga", 48, 48, Disc(48, 0x7A7A70, 0x4A4A44, [](float dx, float dy) {
        return std::fabs(dx - 6.0f) + std::fabs(dy + 5.0f) < 4.0f || std::fabs(dx + 8.0f) + std::fabs(dy - 7.0f) < 3.0f;
    })));
    // The cannon's mount: a wheel under a dark block.
    sprites.push_back(Paint("data/objects/other/cannon.tga", 64, 48, [](float x, float y) -> uint32_t {
        const float dx = x - 32.0f, dy = y - 34.0f;
        if (dx * dx + dy * dy < 14.0f * 14.0f)
            return Opaque((dx * dx + dy * dy < 4.0f * 4.0f) ? 0x303030 : 0x6B4423);
        if (y > 16.0f && y < 30.0f && x > 12.0f && x < 52.0f)
            return Opaque(0x404048);
        return 0;
    }));
    // The barrel of the gun, from its pivot at the left edge to the muzzle.
    sprites.push_back(Paint("data/objects/other/gun.tga", 64, 24, [](float x, float y) -> uint32_t {
        const float r = x > 56.0f ? 12.0f : 9.0f;
        if (std::fabs(y - 12.0f) >= r)
            return 0;
        return Opaque(std::fabs(y - 9.0f) < 2.0f ? 0x70707A : 0x2E2E34);
    }));
    return sprites;
}

bool AddEnemyData(GeneratorContext& ctx)
{
    for (const EnemySprite& sprite : DrawEnemySprites())
        ctx.files.Add(sprite.path, EncodeTga(sprite.width, sprite.height, sprite.pixels));
    const std::string ini = BuildTestEnemyIni();
    ctx.files.Add(kTestEnemyIniPath, Bytes(ini.begin(), ini.end()));
    return true;
}

}  // namespace DataGen
