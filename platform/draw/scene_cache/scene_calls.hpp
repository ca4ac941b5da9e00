// What the scene cache keeps of a scene's calls: each call as it came,
// its key (a record of the call and its arguments without padding, a
// draw's vertices after it) and the running hash that stands for the key
// while scenes pass on as they go. Shared by the cache and its ways.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/draw/device3d.hpp"

namespace Platform::SceneCache {

enum class Kind : uint8_t { Viewport, Clear, RenderState, StageState, Texture, Draw };

// A call kept while its scene waits: a draw's vertices lie in the key.
struct Call {
    explicit Call(Kind k) : kind(k) {}
    Kind kind;
    int stage = 0;
    uint32_t state = 0, value = 0;
    std::shared_ptr<Texture3D> texture;
    Viewport3D viewport;
    PrimitiveType primitive = PrimitiveType::TriangleList;
    uint32_t vertexFormat = 0;
    int count = 0;
    size_t vertexOffset = 0;  // of a draw's vertices in the key
};

// ---- the running hash of a scene's calls: the same calls with the same
// arguments and texture contents give the same value; the exact comparison
// of kept scenes decides whatever it says.
constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;

inline uint64_t Mix(uint64_t h, uint64_t v)
{
    h = (h ^ v) * kMul;
    return h ^ (h >> 29);
}

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Four lanes over 32-byte blocks, so that a vertex array costs about a
// cycle per 8 bytes; the rotations carry high bits down. The lanes end in
// two mixes of two, then one of those.
inline uint64_t HashBytes(uint64_t h, const void* bytes, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    h = Mix(h, size);
    uint64_t a = h, b = h ^ 0x5555555555555555ull, c = h + kMul, d = ~h;
    for (; size >= 32; p += 32, size -= 32) {
        a = std::rotl((a ^ Load64(p)) * kMul, 31);
        b = std::rotl((b ^ Load64(p + 8)) * kMul, 31);
        c = std::rotl((c ^ Load64(p + 16)) * kMul, 31);
        d = std::rotl((d ^ Load64(p + 24)) * kMul, 31);
    }
    for (; size >= 8; p += 8, size -= 8)
        a = Mix(a, Load64(p));
    if (size > 0) {
        uint64_t tail = 0;
        std::memcpy(&tail, p, size);
        b = Mix(b, tail);
    }
    return Mix(Mix(a, b), Mix(c, d));
}

// The key of a texture: the serial tells a texture from one that took its
// memory; the version changes with its texels and its palette's entries,
// the palette's address with the palette itself.
struct TextureKey {
    uint64_t serial = 0, version = 0, palette = 0;
};

inline TextureKey TextureKeyOf(const Texture3D* texture)
{
    if (texture == nullptr)
        return {};
    return {texture->Serial(), texture->ContentVersion(),
            uint64_t(reinterpret_cast<uintptr_t>(texture->GetPalette().get()))};
}

// The identity of a texture and its content in one word (0 for none). The
// three parts are multiplied by odd constants each, side by side rather
// than one after the other, and summed; the running hash mixes the word in.
inline uint64_t TextureWord(const Texture3D* texture)
{
    const TextureKey key = TextureKeyOf(texture);
    return key.serial * kMul + key.version * 0xC2B2AE3D27D4EB4Full + key.palette * 0x165667B19E3779F9ull;
}

// The words of the two stages' textures in one: a stage's rotated apart, so
// that swapping the textures of the stages changes it.
inline uint64_t TexturesWord(const Texture3D* stage0, const Texture3D* stage1)
{
    return TextureWord(stage0) ^ std::rotl(TextureWord(stage1), 32);
}

using BoundTextures = std::array<const Texture3D*, kTextureStages>;
static_assert(kTextureStages == 2, "TexturesWord takes both stages' textures");

// Each call's hash starts with its own tag, so that calls of different
// kinds with equal arguments differ. The tag and a call's small arguments
// share one word without overlapping, so that most calls cost one mix.
enum HashTag : uint64_t { TagViewport = 1, TagClear, TagRenderState, TagStageState, TagTexture, TagDraw };

inline uint64_t HashBeginState(const Device3DState& state, const BoundTextures& textures)
{
    uint64_t h = HashBytes(0, state.render.data(), sizeof state.render);
    h = HashBytes(h, state.stage.data(), sizeof state.stage);
    h = HashBytes(h, &state.viewport, sizeof state.viewport);
    return Mix(h, TexturesWord(textures[0], textures[1]));
}

inline uint64_t HashViewport(uint64_t h, const Viewport3D& viewport)
{
    return Mix(h, HashBytes(TagViewport, &viewport, sizeof viewport));
}

inline uint64_t HashClear(uint64_t h, uint32_t argb) { return Mix(h, TagClear | uint64_t(argb) << 32); }

// Render states are numbered below 2^24 (kRenderStateCount).
inline uint64_t HashRenderState(uint64_t h, uint32_t state, uint32_t value)
{
    return Mix(h, TagRenderState | uint64_t(state) << 8 | uint64_t(value) << 32);
}

// Stages are below 256 and stage states below 2^16.
inline uint64_t HashStageState(uint64_t h, int stage, uint32_t state, uint32_t value)
{
    return Mix(h, TagStageState | uint64_t(uint8_t(stage)) << 8 | uint64_t(state) << 16 | uint64_t(value) << 32);
}

inline uint64_t HashSetTexture(uint64_t h, int stage, const Texture3D* texture)
{
    return Mix(h, (TagTexture | uint64_t(uint8_t(stage)) << 8) ^ TextureWord(texture));
}

// The vertices are hashed apart from the running hash (seeded with the
// draw's tag, primitive, layout and count), so that hashing them need not
// wait for the calls before; the primitive and the layout are checked
// below 256 and 2^16 by every device.
inline uint64_t HashDraw(uint64_t h, PrimitiveType type, uint32_t vertexFormat, int count, const void* vertices,
                  size_t bytes, const BoundTextures& textures)
{
    const uint64_t head =
        TagDraw | uint64_t(type) << 8 | uint64_t(vertexFormat) << 16 | uint64_t(uint32_t(count)) << 32;
    // The content a draw reads is the bound textures' at this moment.
    return Mix(h, HashBytes(head, vertices, bytes) ^ TexturesWord(textures[0], textures[1]));
}

// Each call's key is one record without padding (its vertices follow a
// draw's), so that the key of a call is written in one go.
struct ViewportKey {
    uint32_t kind;
    Viewport3D viewport;
};
struct ClearKey {
    uint32_t kind, argb;
};
struct RenderStateKey {
    uint32_t kind, state, value;
};
struct StageStateKey {
    uint32_t kind;
    int32_t stage;
    uint32_t state, value;
};
struct TextureCallKey {
    uint32_t kind;
    int32_t stage;
    TextureKey texture;
};
// The bound textures' content is what the draw reads at this moment.
struct DrawKey {
    uint32_t kind, primitive, vertexFormat;
    int32_t count;
    TextureKey textures[kTextureStages];
};
// Every record is a whole number of 4-byte words, so a draw's vertices lie
// in the key as aligned as their floats need.
static_assert((sizeof(ViewportKey) | sizeof(ClearKey) | sizeof(RenderStateKey) | sizeof(StageStateKey) |
               sizeof(TextureCallKey) | sizeof(DrawKey) | sizeof(TextureKey) | sizeof(Device3DState::render) |
               sizeof(Device3DState::stage) | sizeof(Viewport3D)) %
                  4 ==
              0);
static_assert(sizeof(ViewportKey) == 4 + sizeof(Viewport3D) && sizeof(ClearKey) == 8 &&
              sizeof(RenderStateKey) == 12 && sizeof(StageStateKey) == 16 && sizeof(TextureCallKey) == 32 &&
              sizeof(DrawKey) == 16 + 24 * kTextureStages);

// The key's length before the first call: the starting states and textures.
constexpr size_t kBeginKeySize = sizeof(Device3DState::render) + sizeof(Device3DState::stage) + sizeof(Viewport3D) +
                                 kTextureStages * sizeof(TextureKey);


// Where two byte runs of the length first differ (the length if nowhere).
inline size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t length)
{
    constexpr size_t kBlock = 256;
    size_t at = 0;
    while (at + kBlock <= length && std::memcmp(a + at, b + at, kBlock) == 0)
        at += kBlock;
    while (at < length && a[at] == b[at])
        ++at;
    return at;
}

}  // namespace Platform::SceneCache
