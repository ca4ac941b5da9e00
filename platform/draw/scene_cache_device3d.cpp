#include "platform/draw/scene_cache_device3d.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

namespace Platform {

namespace {

Device3DCaps CapsOf(Device3D& device)
{
    Device3DCaps caps;
    device.GetCaps(caps);
    return caps;
}

// ---- the running hash of a scene's calls: the same calls with the same
// arguments and texture contents give the same value; the exact comparison
// of kept scenes decides whatever it says.
constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;

uint64_t Mix(uint64_t h, uint64_t v)
{
    h = (h ^ v) * kMul;
    return h ^ (h >> 29);
}

uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Four lanes over 32-byte blocks, so that a vertex array costs about a
// cycle per 8 bytes; the rotations carry high bits down. The lanes end in
// two mixes of two, then one of those.
uint64_t HashBytes(uint64_t h, const void* bytes, size_t size)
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

TextureKey TextureKeyOf(const Texture3D* texture)
{
    if (texture == nullptr)
        return {};
    return {texture->Serial(), texture->ContentVersion(),
            uint64_t(reinterpret_cast<uintptr_t>(texture->GetPalette().get()))};
}

// The identity of a texture and its content in one word (0 for none). The
// three parts are multiplied by odd constants each, side by side rather
// than one after the other, and summed; the running hash mixes the word in.
uint64_t TextureWord(const Texture3D* texture)
{
    const TextureKey key = TextureKeyOf(texture);
    return key.serial * kMul + key.version * 0xC2B2AE3D27D4EB4Full + key.palette * 0x165667B19E3779F9ull;
}

// The words of the two stages' textures in one: a stage's rotated apart, so
// that swapping the textures of the stages changes it.
uint64_t TexturesWord(const Texture3D* stage0, const Texture3D* stage1)
{
    return TextureWord(stage0) ^ std::rotl(TextureWord(stage1), 32);
}

using BoundTextures = std::array<const Texture3D*, kTextureStages>;
static_assert(kTextureStages == 2, "TexturesWord takes both stages' textures");

// Each call's hash starts with its own tag, so that calls of different
// kinds with equal arguments differ. The tag and a call's small arguments
// share one word without overlapping, so that most calls cost one mix.
enum HashTag : uint64_t { TagViewport = 1, TagClear, TagRenderState, TagStageState, TagTexture, TagDraw };

uint64_t HashBeginState(const Device3DState& state, const BoundTextures& textures)
{
    uint64_t h = HashBytes(0, state.render.data(), sizeof state.render);
    h = HashBytes(h, state.stage.data(), sizeof state.stage);
    h = HashBytes(h, &state.viewport, sizeof state.viewport);
    return Mix(h, TexturesWord(textures[0], textures[1]));
}

uint64_t HashViewport(uint64_t h, const Viewport3D& viewport)
{
    return Mix(h, HashBytes(TagViewport, &viewport, sizeof viewport));
}

uint64_t HashClear(uint64_t h, uint32_t argb) { return Mix(h, TagClear | uint64_t(argb) << 32); }

// Render states are numbered below 2^24 (kRenderStateCount).
uint64_t HashRenderState(uint64_t h, uint32_t state, uint32_t value)
{
    return Mix(h, TagRenderState | uint64_t(state) << 8 | uint64_t(value) << 32);
}

// Stages are below 256 and stage states below 2^16.
uint64_t HashStageState(uint64_t h, int stage, uint32_t state, uint32_t value)
{
    return Mix(h, TagStageState | uint64_t(uint8_t(stage)) << 8 | uint64_t(state) << 16 | uint64_t(value) << 32);
}

uint64_t HashSetTexture(uint64_t h, int stage, const Texture3D* texture)
{
    return Mix(h, (TagTexture | uint64_t(uint8_t(stage)) << 8) ^ TextureWord(texture));
}

// The vertices are hashed apart from the running hash (seeded with the
// draw's tag, primitive, layout and count), so that hashing them need not
// wait for the calls before; the primitive and the layout are checked
// below 256 and 2^16 by every device.
uint64_t HashDraw(uint64_t h, PrimitiveType type, uint32_t vertexFormat, int count, const void* vertices,
                  size_t bytes, const BoundTextures& textures)
{
    const uint64_t head =
        TagDraw | uint64_t(type) << 8 | uint64_t(vertexFormat) << 16 | uint64_t(uint32_t(count)) << 32;
    // The content a draw reads is the bound textures' at this moment.
    return Mix(h, HashBytes(head, vertices, bytes) ^ TexturesWord(textures[0], textures[1]));
}

// Kept scenes in a row that earned nothing before scenes pass on as they
// go. Four let a new beginning be found while keeping: the first scene
// after a change of states shares nothing with the one before, the next
// two share the beginning, and the fourth draws it aside.
constexpr int kIdleScenesBeforePassing = 4;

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

// Bands of rows closer than this are drawn as one; past that many bands,
// the two closest are joined.
constexpr int kBandGap = 8;
constexpr size_t kMaxBands = 4;
// The most boxes a scene is drawn again in, and the most draws' boxes
// joined into those.
constexpr size_t kMaxBoxes = 8;
constexpr size_t kMaxBoxesJoined = 64;

// The pixels of rectangles that do not overlap.
int64_t AreaOfAll(const std::vector<SurfaceRect>& rects)
{
    int64_t area = 0;
    for (const SurfaceRect& r : rects)
        area += AreaOf(r);
    return area;
}

// Whether two rectangles, neither empty, share a pixel.
bool Meet(const SurfaceRect& a, const SurfaceRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Adds the parts of `r` outside `hole` to `out`: all of it where they do not
// meet, else up to four (the rows above and below the hole whole, the
// columns beside it in its rows).
void AddOutside(std::vector<SurfaceRect>& out, const SurfaceRect& r, const SurfaceRect& hole)
{
    const SurfaceRect cut = Intersect(r, hole);
    if (IsEmpty(cut)) {
        out.push_back(r);
        return;
    }
    for (const SurfaceRect& part : {SurfaceRect{r.left, r.top, r.right, cut.top},
                                    SurfaceRect{r.left, cut.bottom, r.right, r.bottom},
                                    SurfaceRect{r.left, cut.top, cut.left, cut.bottom},
                                    SurfaceRect{cut.right, cut.top, r.right, cut.bottom}}) {
        if (!IsEmpty(part))
            out.push_back(part);
    }
}

// The viewport cut to a band of rows (its columns as they were).
Viewport3D InBand(const Viewport3D& viewport, const SurfaceRect& band)
{
    Viewport3D out = viewport;
    const int64_t top = std::max<int64_t>(viewport.y, band.top);
    const int64_t bottom = std::min<int64_t>(int64_t(viewport.y) + viewport.height, band.bottom);
    out.y = int(top);
    out.height = int(std::max<int64_t>(0, bottom - top));
    return out;
}

// Where two byte runs of the length first differ (the length if nowhere).
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t length)
{
    constexpr size_t kBlock = 256;
    size_t at = 0;
    while (at + kBlock <= length && std::memcmp(a + at, b + at, kBlock) == 0)
        at += kBlock;
    while (at < length && a[at] == b[at])
        ++at;
    return at;
}

}  // namespace

SceneCacheDevice3D::SceneCacheDevice3D(std::unique_ptr<Device3D> inner)
    : Device3D(CapsOf(*inner)), mInner(std::move(inner))
{
    mState = mInner->State();
}

D3DResult SceneCacheDevice3D::CreateTexture(int width, int height, uint32_t format, std::shared_ptr<Texture3D>& out)
{
    const D3DResult result = mInner->CreateTexture(width, height, format, out);
    if (result == D3DCode::Ok && out) {
        // Entries of textures gone are dropped once the table has doubled
        // since the last time, so that making textures stays linear.
        if (mMade.size() >= mMadePruneAt) {
            std::erase_if(mMade, [](const auto& entry) { return entry.second.texture.expired(); });
            mMadeSlots.fill({});
            mMadePruneAt = std::max<size_t>(64, mMade.size() * 2);
        }
        mMade[out.get()] = Made{out->Serial(), out};
    }
    return result;
}

std::shared_ptr<Texture3D> SceneCacheDevice3D::Known(Texture3D* texture)
{
    // The slot by the top bits of the address times an odd constant.
    const size_t slot = size_t((uint64_t(reinterpret_cast<uintptr_t>(texture)) * kMul) >> 54);
    static_assert(std::tuple_size_v<decltype(mMadeSlots)> == 1024);
    MadeSlot& entry = mMadeSlots[slot];
    // The texture at the address is alive (it is being bound): the serial
    // tells whether it is the one made here. An entry copied before another
    // texture made here took the address shows the old serial: it is
    // looked up again.
    if (entry.address != texture || entry.made.serial != texture->Serial()) {
        const auto it = mMade.find(texture);
        if (it == mMade.end() || it->second.serial != texture->Serial())
            return nullptr;
        entry = MadeSlot{texture, it->second};
    }
    return entry.made.texture.lock();
}

void SceneCacheDevice3D::AddKey(const void* bytes, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    mKey.insert(mKey.end(), p, p + size);
}

void SceneCacheDevice3D::Keep(Call call)
{
    mCalls.push_back(std::move(call));
    mCallKeyEnd.push_back(mKey.size());
}

void SceneCacheDevice3D::Hashed(uint64_t hash)
{
    mHash = hash;
    mCallHash.push_back(hash);
}

void SceneCacheDevice3D::Forget()
{
    mHaveLast = false;
    mLastKey.clear();
    mWritesKnown = false;
    mHaveLastHash = false;
}

D3DResult SceneCacheDevice3D::SetRenderTarget(Surface* target)
{
    if (Keeping() || Hashing())
        DrawPending();
    const Surface* before = GetRenderTarget();
    D3DResult result = Device3D::SetRenderTarget(target);
    if (result != D3DCode::Ok)
        return result;
    result = mInner->SetRenderTarget(target);
    if (target != before) {
        Forget();
        mBeginning = Beginning{};
    }
    return result;
}

D3DResult SceneCacheDevice3D::SetViewport(const Viewport3D& viewport)
{
    const D3DResult result = Device3D::SetViewport(viewport);
    if (result != D3DCode::Ok)
        return result;
    if (Hashing())
        Hashed(HashViewport(mHash, viewport));
    if (!Keeping())
        return mInner->SetViewport(viewport);
    Call call(Kind::Viewport);
    call.viewport = viewport;
    AddKey(ViewportKey{uint32_t(Kind::Viewport), viewport});
    Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::Clear(uint32_t argb)
{
    if (!GetRenderTarget())
        return D3DCode::Generic;
    if (Hashing())
        Hashed(HashClear(mHash, argb));
    else if (!Keeping())
        Forget();  // a clear between scenes changes the picture the last scene left
    if (!Keeping())
        return mInner->Clear(argb);
    Call call(Kind::Clear);
    call.value = argb;
    AddKey(ClearKey{uint32_t(Kind::Clear), argb});
    Keep(std::move(call));
    return D3DCode::Ok;
}

D3DResult SceneCacheDevice3D::SetRenderState(RenderState state, uint32_t value)
{
    const D3DResult result = Device3D::SetRenderState(state, value);
    if (result != D3DCode::Ok)
        return result;
    if (Hashing())
        Hashed(HashRenderState(mHash, uint32_t(state), value));
    if (!Keeping())
        return mInner->SetRenderState(state, value);
    Call call(Kind::RenderState);
    call.state = uint32_t(state);
    call.value = value;
    AddKey(RenderStateKey{uint32_t(Kind::RenderState), call.state, value});
    Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::SetStageState(int stage, StageState state, uint32_t value)
{
    const D3DResult result = Device3D::SetStageState(stage, state, value);
    if (result != D3DCode::Ok)
        return result;
    if (Hashing())
        Hashed(HashStageState(mHash, stage, uint32_t(state), value));
    if (!Keeping())
        return mInner->SetStageState(stage, state, value);
    Call call(Kind::StageState);
    call.stage = stage;
    call.state = uint32_t(state);
    call.value = value;
    AddKey(StageStateKey{uint32_t(Kind::StageState), stage, call.state, value});
    Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::SetTexture(int stage, Texture3D* texture)
{
    const D3DResult result = Device3D::SetTexture(stage, texture);
    if (result != D3DCode::Ok)
        return result;
    // The texture bound at the stage is held here, so the same address is
    // the same texture and needs no look-up.
    std::shared_ptr<Texture3D>& bound = mBound[size_t(stage)];
    if (bound.get() != texture)
        bound = texture ? Known(texture) : nullptr;
    if (texture != nullptr && bound.get() != texture && (Keeping() || Hashing()))
        DrawPending();  // a texture of unknown life cannot be kept for later
    if (Hashing())
        Hashed(HashSetTexture(mHash, stage, texture));
    if (!Keeping())
        return mInner->SetTexture(stage, texture);
    Call call(Kind::Texture);
    call.stage = stage;
    call.texture = bound;
    AddKey(TextureCallKey{uint32_t(Kind::Texture), stage, TextureKeyOf(texture)});
    Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::DrawPrimitive(PrimitiveType type, uint32_t vertexFormat, const void* vertices, int count)
{
    // The checks of every device (format, primitive, scene, locked textures).
    const D3DResult result = Device3D::DrawPrimitive(type, vertexFormat, vertices, count);
    if (result != D3DCode::Ok)
        return result;
    const bool keeping = Keeping();
    if (!keeping || count <= 0) {
        // A draw of no vertices draws nothing on any device: it is neither
        // kept nor hashed.
        if (Hashing() && count > 0) {
            const BoundTextures textures{State().texture[0], State().texture[1]};
            Hashed(HashDraw(mHash, type, vertexFormat, count, vertices, VertexSize(vertexFormat) * size_t(count),
                            textures));
        }
        return keeping ? result : mInner->DrawPrimitive(type, vertexFormat, vertices, count);
    }
    Call call(Kind::Draw);
    call.primitive = type;
    call.vertexFormat = vertexFormat;
    call.count = count;
    AddKey(DrawKey{uint32_t(Kind::Draw),
                   uint32_t(type),
                   vertexFormat,
                   count,
                   {TextureKeyOf(State().texture[0]), TextureKeyOf(State().texture[1])}});
    // The vertices are kept in the key only.
    call.vertexOffset = mKey.size();
    AddKey(vertices, VertexSize(vertexFormat) * size_t(count));
    Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::BeginScene()
{
    const D3DResult result = Device3D::BeginScene();
    if (result != D3DCode::Ok)
        return result;
    mCalls.clear();
    mKey.clear();
    mCallKeyEnd.clear();
    mCallHash.clear();
    // Only a scene whose every texture this device made can wait or be
    // hashed; it starts from the states in force and the textures bound now.
    bool known = mEnabled;
    for (int stage = 0; stage < kTextureStages && known; ++stage) {
        Texture3D* bound = State().texture[size_t(stage)];
        if (bound != nullptr && mBound[size_t(stage)].get() != bound)
            known = false;
    }
    mKeeping = known && !mPassing;
    mHashing = known && mPassing;
    if (mHashing) {
        const Surface* target = GetRenderTarget();
        mTargetUntouched = mHaveLastHash && target != nullptr && target->PixelsVersion() == mTargetVersion;
        mHash = HashBeginState(State(), BoundTextures{State().texture[0], State().texture[1]});
    }
    if (!mKeeping) {
        if (!mHashing)
            Forget();
        return mInner->BeginScene();
    }
    mBeginState = State();
    mBeginTextures = mBound;
    AddKey(State().render);
    AddKey(State().stage);
    AddKey(State().viewport);
    for (const Texture3D* t : State().texture)
        AddKey(TextureKeyOf(t));
    return result;
}

D3DResult SceneCacheDevice3D::PassOn(const Call& call)
{
    switch (call.kind) {
    case Kind::Viewport: return mInner->SetViewport(call.viewport);
    case Kind::Clear: return mInner->Clear(call.value);
    case Kind::RenderState: return mInner->SetRenderState(RenderState(call.state), call.value);
    case Kind::StageState: return mInner->SetStageState(call.stage, StageState(call.state), call.value);
    case Kind::Texture: return mInner->SetTexture(call.stage, call.texture.get());
    case Kind::Draw:
        return mInner->DrawPrimitive(call.primitive, call.vertexFormat, mKey.data() + call.vertexOffset,
                                     call.count);
    }
    return D3DCode::Ok;
}

D3DResult SceneCacheDevice3D::StartPassing()
{
    D3DResult first = mInner->BeginScene();
    for (size_t i = 0; i < mCalls.size(); ++i) {
        const D3DResult r = PassOn(mCalls[i]);
        if (first == D3DCode::Ok)
            first = r;
        if (mBeginning.trial && i + 1 == mBeginning.calls) {
            // The beginning over the real target must give the picture it
            // gave over black and white.
            mInner->EndScene();
            mInner->SyncTarget();
            const Surface* target = GetRenderTarget();
            const size_t rowBytes = size_t(mBeginning.width) * size_t(mBeginning.format.BytesPerPixel());
            bool same = target != nullptr && target->Width() == mBeginning.width &&
                        target->Height() == mBeginning.height && target->Pitch() == mBeginning.pitch;
            for (int y = 0; same && y < mBeginning.height; ++y) {
                const size_t at = size_t(y) * size_t(mBeginning.pitch);
                same = std::memcmp(target->Pixels() + at, mBeginning.picture.data() + at, rowBytes) == 0;
            }
            mBeginning.valid = same;
            mBeginning.trial = false;
            if (!same) {
                mRefused = mBeginning.key;
                RefuseHash(mBeginning.calls, mBeginning.hash);
            }
            mInner->BeginScene();
        }
    }
    mBeginning.trial = false;
    mCalls.clear();
    return first;
}

size_t SceneCacheDevice3D::CallsMatching(const std::vector<uint8_t>& key) const
{
    const size_t differs = FirstDifference(mKey.data(), key.data(), std::min(mKey.size(), key.size()));
    size_t count = 0;
    while (count < mCallKeyEnd.size() && mCallKeyEnd[count] <= differs)
        ++count;
    return count;
}

size_t SceneCacheDevice3D::CommonCalls() const
{
    if (!mHaveLast)
        return 0;
    const size_t differs = FirstDifference(mKey.data(), mLastKey.data(), std::min(mKey.size(), mLastKey.size()));
    // Equal keys up to a call's end mean equal calls up to there.
    size_t count = 0;
    while (count < mCallKeyEnd.size() && count < mLastCallKeyEnd.size() && mCallKeyEnd[count] <= differs &&
           mCallKeyEnd[count] == mLastCallKeyEnd[count])
        ++count;
    return count;
}

bool SceneCacheDevice3D::Refused(size_t count) const
{
    const size_t end = mCallKeyEnd[count - 1];
    return mRefused.size() == end && std::equal(mRefused.begin(), mRefused.end(), mKey.begin());
}

bool SceneCacheDevice3D::BeginningMatches() const
{
    const Surface* target = GetRenderTarget();
    return mBeginning.valid && target != nullptr && target->Width() == mBeginning.width &&
           target->Height() == mBeginning.height && target->Pitch() == mBeginning.pitch &&
           target->Format() == mBeginning.format && mBeginning.calls <= mCalls.size() &&
           mKey.size() >= mBeginning.key.size() &&
           std::equal(mBeginning.key.begin(), mBeginning.key.end(), mKey.begin());
}

bool SceneCacheDevice3D::WorthKeeping(size_t count) const
{
    const Surface* target = GetRenderTarget();
    // Only a device whose pictures repeat exactly and lie in the target as
    // drawn can have its pixels kept and put back.
    if (target == nullptr || count == 0 || count > mCalls.size() || !mCaps.deterministic || !mCaps.exactReadBack)
        return false;
    // Blend factors under which the result never falls as the target's
    // value rises: then a beginning that gives the same picture over black
    // and over white gives it over anything between.
    const auto risingSource = [](uint32_t f) {
        return f == BlendZero || f == BlendOne || f == BlendSrcColor || f == BlendInvSrcColor || f == BlendSrcAlpha ||
               f == BlendInvSrcAlpha || f == BlendDestColor;
    };
    const auto risingDest = [](uint32_t f) {
        return f == BlendZero || f == BlendOne || f == BlendSrcColor || f == BlendInvSrcColor || f == BlendSrcAlpha ||
               f == BlendInvSrcAlpha;
    };
    std::array<uint32_t, kRenderStateCount> render = mBeginState.render;
    double area = 0;
    for (size_t i = 0; i < count; ++i) {
        const Call& call = mCalls[i];
        if (call.kind == Kind::RenderState && call.state < kRenderStateCount)
            render[call.state] = call.value;
        if (call.kind != Kind::Draw)
            continue;
        const auto state = [&](RenderState r) { return render[size_t(r)]; };
        if (state(RenderState::DitherEnable) != 0)
            return false;
        if (state(RenderState::AlphaBlendEnable) != 0 &&
            (!risingSource(state(RenderState::SrcBlend)) || !risingDest(state(RenderState::DestBlend))))
            return false;
        // Every layout starts with the position.
        const size_t size = VertexSize(call.vertexFormat);
        float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
        for (int v = 0; v < call.count; ++v) {
            float xy[2];
            std::memcpy(xy, mKey.data() + call.vertexOffset + size_t(v) * size, sizeof xy);
            left = std::min(left, xy[0]);
            right = std::max(right, xy[0]);
            top = std::min(top, xy[1]);
            bottom = std::max(bottom, xy[1]);
        }
        left = std::max(left, 0.0f);
        top = std::max(top, 0.0f);
        right = std::min(right, float(target->Width()));
        bottom = std::min(bottom, float(target->Height()));
        if (right > left && bottom > top)
            area += double(right - left) * double(bottom - top);
    }
    // Putting the picture back copies up to the whole target: it pays only
    // where the calls draw more than that (a second layer at least).
    return area > double(target->Width()) * double(target->Height());
}

void SceneCacheDevice3D::ApplyBeginState()
{
    for (size_t r = 0; r < mBeginState.render.size(); ++r)
        mInner->SetRenderState(RenderState(uint32_t(r)), mBeginState.render[r]);
    for (int stage = 0; stage < kTextureStages; ++stage) {
        for (size_t s = 0; s < mBeginState.stage[size_t(stage)].size(); ++s)
            mInner->SetStageState(stage, StageState(uint32_t(s)), mBeginState.stage[size_t(stage)][s]);
        mInner->SetTexture(stage, mBeginTextures[size_t(stage)].get());
    }
    mInner->SetViewport(mBeginState.viewport);
}

bool SceneCacheDevice3D::DrawBeginningAside(size_t count)
{
    Surface* target = GetRenderTarget();
    if (target == nullptr)
        return false;
    if (!mAside || mAside->Width() != target->Width() || mAside->Height() != target->Height() ||
        !(mAside->Format() == target->Format()))
        mAside = std::make_unique<Surface>(target->Width(), target->Height(), target->Format());
    if (!mAside->IsValid() || mAside->Pitch() != target->Pitch())
        return false;
    const size_t rowBytes = size_t(target->Width()) * size_t(target->Format().BytesPerPixel());
    bool same = true;
    for (const uint8_t fill : {uint8_t(0x00), uint8_t(0xFF)}) {
        SurfaceLock lock;
        if (mAside->Lock(lock) != SurfaceCode::Ok)
            return false;
        std::memset(lock.pixels, fill, size_t(lock.pitch) * size_t(lock.height));
        mAside->Unlock();
        mInner->SetRenderTarget(mAside.get());
        mInner->BeginScene();
        ApplyBeginState();
        for (size_t i = 0; i < count; ++i)
            PassOn(mCalls[i]);
        mInner->EndScene();
        mInner->SyncTarget();
        const uint8_t* pixels = mAside->Pixels();
        if (fill == 0x00) {
            mOverBlack.assign(pixels, pixels + size_t(mAside->Pitch()) * size_t(mAside->Height()));
            continue;
        }
        for (int y = 0; same && y < mAside->Height(); ++y) {
            const size_t at = size_t(y) * size_t(mAside->Pitch());
            same = std::memcmp(pixels + at, mOverBlack.data() + at, rowBytes) == 0;
        }
    }
    mInner->SetRenderTarget(target);
    ApplyBeginState();
    return same;
}

bool SceneCacheDevice3D::CollectMarks(ChangedRegion& into)
{
    Surface* target = GetRenderTarget();
    into.Clear();
    // A surface keeping a stretch keeps its picture's changes with its own
    // marks: they stay as the calls make them.
    mCollecting = target != nullptr && target->Deferred() == nullptr;
    if (mCollecting)
        target->CollectMarks(&into);
    return mCollecting;
}

bool SceneCacheDevice3D::EndCollecting()
{
    if (!std::exchange(mCollecting, false))
        return false;
    GetRenderTarget()->CollectMarks(nullptr);
    return true;
}

void SceneCacheDevice3D::Report(const ChangedRegion& parts)
{
    Surface* target = GetRenderTarget();
    for (const SurfaceRect& r : parts.Rects())
        target->MarkChanged(r);
}

void SceneCacheDevice3D::ReportBoxes()
{
    // The joined boxes do not overlap, so the target keeps them apart; the
    // region's own merge of the draws' boxes is coarser where there are
    // more than it holds, and is marked only where it holds fewer pixels
    // (or the boxes were too many to join).
    if (mJoinedBoxes.empty() || AreaOfAll(mJoinedBoxes) > mBoxes.Area()) {
        Report(mBoxes);
        return;
    }
    Surface* target = GetRenderTarget();
    for (const SurfaceRect& r : mJoinedBoxes)
        target->MarkChanged(r);
}

D3DResult SceneCacheDevice3D::PassOnFromBeginning()
{
    Surface* target = GetRenderTarget();
    const ChangedRegion* written = nullptr;
    const bool onlyWrites = mWritesKnown && mHaveLast && WrittenSince(written);
    mWritesKnown = false;
    const int bpp = target->Format().BytesPerPixel();
    const auto putBack = [&](const SurfaceRect& r) {
        SurfaceLock lock;
        if (target->Lock(lock, &r) != SurfaceCode::Ok)
            return false;
        CopyRect(lock.pixels, size_t(lock.pitch), mBeginning.picture.data(), size_t(mBeginning.pitch), r, bpp);
        target->Unlock();
        return true;
    };
    CollectMarks(mPutBack);
    bool put = true;
    if (onlyWrites) {
        // Where the last scene's later calls and others since wrote.
        if (written != nullptr)
            mLastWrites.Add(*written);
        for (const SurfaceRect& r : mLastWrites.Rects())
            put = put && putBack(r);
    } else {
        put = putBack(SurfaceRect{0, 0, target->Width(), target->Height()});
    }
    if (!put) {
        if (EndCollecting())
            Report(mPutBack);
        return StartPassing();
    }
    // Where the later calls write.
    if (mCollecting)
        target->CollectMarks(&mLastWrites);
    mLastWrites.Clear();
    D3DResult first = mInner->BeginScene();
    for (size_t i = 0; i < mCalls.size(); ++i) {
        const Kind kind = mCalls[i].kind;
        if (i < mBeginning.calls && (kind == Kind::Draw || kind == Kind::Clear))
            continue;  // their picture is in place
        const D3DResult r = PassOn(mCalls[i]);
        if (first == D3DCode::Ok)
            first = r;
    }
    mCalls.clear();
    ++mReused;
    return first;
}

void SceneCacheDevice3D::TakeWrites(bool boxed)
{
    if (!EndCollecting())
        return;
    mWritesKnown = true;
    if (boxed) {
        // The picture put back and drawn over again is the last one outside
        // the differing draws' boxes.
        JoinBoxes(mDrawnBoxes, mJoinedBoxes);
        ReportBoxes();
        ++mBoxed;
        return;
    }
    Report(mPutBack);
    Report(mLastWrites);
}

void SceneCacheDevice3D::MarkBoxes()
{
    if (!EndCollecting()) {
        mWritesKnown = false;
        return;
    }
    // Outside the differing draws' boxes every pixel is what it was.
    ReportBoxes();
    // And where it showed the beginning's picture, it still does.
    if (mWritesKnown)
        mLastWrites.Add(mBoxes);
}

bool SceneCacheDevice3D::DrawsOverItsOwn(bool fromBeginning) const
{
    if (fromBeginning)
        return true;
    const Surface* target = GetRenderTarget();
    const Viewport3D& v = mBeginState.viewport;
    return target != nullptr && !mCalls.empty() && mCalls.front().kind == Kind::Clear && v.x <= 0 && v.y <= 0 &&
           int64_t(v.x) + v.width >= target->Width() && int64_t(v.y) + v.height >= target->Height();
}

bool SceneCacheDevice3D::DifferingDraws(ChangedRegion& boxes, std::vector<std::pair<int, int>>& rows, Stop stop)
{
    boxes.Clear();
    rows.clear();
    const Surface* target = GetRenderTarget();
    // Only a device whose pictures repeat exactly, over the picture the
    // last scene left (but where others wrote since), from the same states.
    const ChangedRegion* written = nullptr;
    if (!mHaveLast || !WrittenSince(written) || !mCaps.deterministic || !mCaps.exactReadBack || mCalls.empty() || mKey.size() < kBeginKeySize || mLastKey.size() < kBeginKeySize ||
        std::memcmp(mKey.data(), mLastKey.data(), kBeginKeySize) != 0)
        return false;
    const int width = target->Width(), height = target->Height();
    if (stop != Stop::Never)
        mRowCovered.assign(size_t(height), 0);
    int coveredRows = 0;
    mDrawnBoxes.clear();
    int64_t boxesArea = 0;  // of each box apart, overlaps counted again
    // The rows a draw may write, as the device marks them (DrawBounds).
    // A position that is not a finite number may write anywhere, so its
    // box is the whole target; the search stops once the rows (or the
    // boxes' pixels) so far reach half the target, where asked.
    const SurfaceRect whole{0, 0, width, height};
    const auto addBox = [&](const SurfaceRect& box) {
        if (box.left < box.right && box.top < box.bottom) {
            rows.emplace_back(box.top, box.bottom);
            boxes.Add(box);
            mDrawnBoxes.push_back(box);
            boxesArea += AreaOf(box);
            if (stop != Stop::Never) {
                for (int y = box.top; y < box.bottom; ++y) {
                    coveredRows += mRowCovered[size_t(y)] == 0;
                    mRowCovered[size_t(y)] = 1;
                }
            }
        }
        // A scene that moves much (a scrolling one) stops here.
        switch (stop) {
        case Stop::AtHalfTheRows: return 2 * coveredRows < height;
        case Stop::AtHalfTheRowsAndPixels:
            return 2 * coveredRows < height || 2 * boxesArea < int64_t(width) * height;
        case Stop::Never: break;
        }
        return true;
    };
    const auto addRows = [&](const uint8_t* vertices, uint32_t vertexFormat, int count) {
        return addBox(DrawBounds(vertexFormat, vertices, count, whole));
    };
    // Where others wrote over the last scene's picture (a cursor drawn into
    // the frame for a present and taken out again, a 2D draw over the
    // scene), the scene is drawn again as where its own draws differ.
    if (written != nullptr) {
        for (const SurfaceRect& r : written->Rects()) {
            if (!addBox(r))
                return false;
        }
    }
    // The key of each call runs from the end of the one before.
    const auto callKey = [](const std::vector<uint8_t>& key, const std::vector<size_t>& ends, size_t i) {
        const size_t start = i == 0 ? kBeginKeySize : ends[i - 1];
        return std::pair{key.data() + start, ends[i] - start};
    };
    const auto sameCall = [&](size_t i, size_t lastI) {
        const auto [call, size] = callKey(mKey, mCallKeyEnd, i);
        const auto [last, lastSize] = callKey(mLastKey, mLastCallKeyEnd, lastI);
        return size == lastSize && std::memcmp(call, last, size) == 0;
    };
    const size_t calls = mCallKeyEnd.size(), lastCalls = mLastCallKeyEnd.size();
    const size_t shorter = std::min(calls, lastCalls), added = std::max(calls, lastCalls) - shorter;
    // The calls are set beside the last scene's: those before a run of the
    // longer scene's calls (as many as it has more) beside the calls at the
    // same place, those after it beside the calls as far from the end. The
    // run lies where the fewest calls set beside each other differ (with as
    // many calls in both, it is empty and anywhere).
    size_t run = shorter;
    if (added > 0) {
        std::vector<uint32_t>& fromFront = mDifferingBefore;
        fromFront.assign(shorter + 1, 0);
        for (size_t i = 0; i < shorter; ++i)
            fromFront[i + 1] = fromFront[i] + !sameCall(i, i);
        uint32_t fromBack = 0, fewest = ~uint32_t(0);
        for (size_t k = 0;; ++k) {
            // The run after shorter - k calls: k pairs from the end.
            const uint32_t differing = fromFront[shorter - k] + fromBack;
            if (differing < fewest) {
                fewest = differing;
                run = shorter - k;
            }
            if (k == shorter)
                break;
            fromBack += !sameCall(calls - 1 - k, lastCalls - 1 - k);
        }
    }
    // Both scenes' states are followed from the same starting ones: a draw
    // set beside an equal one under other states differs as much as one
    // that differs itself. The bound textures are in a draw's key.
    Device3DState& now = mFollowed[0];
    Device3DState& last = mFollowed[1];
    now = mBeginState;
    last = mBeginState;
    int differingStates = 0;
    const auto setState = [&](uint32_t& slot, uint32_t value, uint32_t other) {
        differingStates += int(value != other) - int(slot != other);
        slot = value;
    };
    // Follows one call of one scene (`side` 0 the open scene, 1 the last),
    // adding a draw's rows when `differs`; false where the scenes' pictures
    // may differ anywhere (a clear that differs, or under other states).
    const auto follow = [&](int side, const uint8_t* record, size_t size, bool differs) {
        Device3DState& mine = side == 0 ? now : last;
        const Device3DState& other = side == 0 ? last : now;
        uint32_t kind;
        if (size < sizeof kind)
            return false;
        std::memcpy(&kind, record, sizeof kind);
        switch (Kind(kind)) {
        case Kind::Viewport: {
            ViewportKey call;
            if (size != sizeof call)
                return false;
            std::memcpy(&call, record, sizeof call);
            differingStates -= std::memcmp(&mine.viewport, &other.viewport, sizeof mine.viewport) != 0;
            mine.viewport = call.viewport;
            differingStates += std::memcmp(&mine.viewport, &other.viewport, sizeof mine.viewport) != 0;
            return true;
        }
        case Kind::Clear: return !differs;
        case Kind::RenderState: {
            RenderStateKey call;
            if (size != sizeof call)
                return false;
            std::memcpy(&call, record, sizeof call);
            if (call.state >= kRenderStateCount)
                return false;
            setState(mine.render[call.state], call.value, other.render[call.state]);
            return true;
        }
        case Kind::StageState: {
            StageStateKey call;
            if (size != sizeof call)
                return false;
            std::memcpy(&call, record, sizeof call);
            if (call.stage < 0 || call.stage >= kTextureStages || call.state >= kStageStateCount)
                return false;
            setState(mine.stage[size_t(call.stage)][call.state], call.value, other.stage[size_t(call.stage)][call.state]);
            return true;
        }
        case Kind::Texture: return size == sizeof(TextureCallKey);
        case Kind::Draw: {
            DrawKey draw;
            if (size < sizeof draw)
                return false;
            std::memcpy(&draw, record, sizeof draw);
            if (draw.count <= 0 || size != sizeof draw + VertexSize(draw.vertexFormat) * size_t(draw.count))
                return false;
            return !differs || addRows(record + sizeof draw, draw.vertexFormat, draw.count);
        }
        }
        return false;
    };
    const auto followPair = [&](size_t i, size_t lastI) {
        const bool differs = differingStates > 0 || !sameCall(i, lastI);
        const auto [call, size] = callKey(mKey, mCallKeyEnd, i);
        const auto [lastCall, lastSize] = callKey(mLastKey, mLastCallKeyEnd, lastI);
        return follow(0, call, size, differs) && follow(1, lastCall, lastSize, differs);
    };
    // Inside the boxes the whole scene is drawn again, with every call
    // after a differing draw that blends over it.
    for (size_t i = 0; i < run; ++i) {
        if (!followPair(i, i))
            return false;
    }
    // The run: calls only one scene has.
    const int longer = calls > lastCalls ? 0 : 1;
    for (size_t i = run; i < run + added; ++i) {
        const auto [call, size] = longer == 0 ? callKey(mKey, mCallKeyEnd, i) : callKey(mLastKey, mLastCallKeyEnd, i);
        if (!follow(longer, call, size, true))
            return false;
    }
    for (size_t i = run; i < shorter; ++i) {
        if (!followPair(i + (calls - shorter), i + (lastCalls - shorter)))
            return false;
    }
    return true;
}

void SceneCacheDevice3D::JoinBoxes(const std::vector<SurfaceRect>& boxes, std::vector<SurfaceRect>& joined)
{
    joined.clear();
    // Past that many, joining them pair by pair costs too much: none.
    if (boxes.size() > kMaxBoxesJoined)
        return;
    // Each box gives up the parts that the boxes before it hold (a scene
    // drawn again over a picture put back in its boxes must draw each pixel
    // once): a wide box crossing a tall one becomes the parts beside it,
    // not the bounds of both. Past as many parts as boxes joined, the boxes
    // that overlap are joined whole instead.
    // Boxes that nearly coincide (a draw's in both scenes, moved a little)
    // are joined whole first, where their bounds add under an eighth: cut
    // apart, they would leave slivers to join again one by one.
    std::vector<SurfaceRect>& close = mCloseBoxes;
    close.clear();
    for (const SurfaceRect& box : boxes) {
        bool taken = false;
        for (SurfaceRect& r : close) {
            if (!Meet(r, box))
                continue;
            const SurfaceRect bounds = Bounding(r, box);
            const int64_t added = AreaOf(bounds) - AreaOf(r) - AreaOf(box) + AreaOf(Intersect(r, box));
            if (8 * added <= AreaOf(bounds)) {
                r = bounds;
                taken = true;
                break;
            }
        }
        if (!taken)
            close.push_back(box);
    }
    std::vector<SurfaceRect>& parts = mBoxParts;
    std::vector<SurfaceRect>& rest = mBoxRest;
    bool apart = true;
    for (const SurfaceRect& box : close) {
        parts.assign(1, box);
        for (const SurfaceRect& before : joined) {
            rest.clear();
            for (const SurfaceRect& part : parts) {
                if (Meet(part, before))
                    AddOutside(rest, part, before);
                else
                    rest.push_back(part);
            }
            parts.swap(rest);
        }
        joined.insert(joined.end(), parts.begin(), parts.end());
        if (joined.size() > kMaxBoxesJoined) {
            joined = close;
            apart = false;
            break;
        }
    }
    // The box at `at` takes in every box it meets, and those its growing
    // bounds meet then.
    const auto takeInMet = [&](size_t at) {
        for (bool took = true; took;) {
            took = false;
            for (size_t k = 0; k < joined.size(); ++k) {
                if (k != at && Meet(joined[at], joined[k])) {
                    joined[at] = Bounding(joined[at], joined[k]);
                    joined.erase(joined.begin() + ptrdiff_t(k));
                    at -= k < at;
                    took = true;
                    break;
                }
            }
        }
    };
    if (!apart) {
        for (size_t i = 0; i < joined.size(); ++i)
            takeInMet(i);
    }
    // Then the two boxes whose bounds add the fewest pixels to theirs, while
    // more than a few are left. Bounds that would meet a third box (and
    // then take it in, joining what lies around it) are taken only when
    // every pair's would.
    const auto boundsMeetAnother = [&](size_t a, size_t b) {
        const SurfaceRect bounds = Bounding(joined[a], joined[b]);
        for (size_t k = 0; k < joined.size(); ++k) {
            if (k != a && k != b && Meet(bounds, joined[k]))
                return true;
        }
        return false;
    };
    while (joined.size() > kMaxBoxes) {
        size_t a = 0, b = 1, anyA = 0, anyB = 1;
        int64_t least = INT64_MAX, leastAny = INT64_MAX;
        // Bounds that add nothing (a part cut off a box beside the box that
        // cut it) are taken at once.
        for (size_t i = 0; i < joined.size() && least > 0; ++i)
            for (size_t j = i + 1; j < joined.size() && least > 0; ++j) {
                const int64_t added = AreaOf(Bounding(joined[i], joined[j])) - AreaOf(joined[i]) - AreaOf(joined[j]);
                if (added < leastAny) {
                    leastAny = added;
                    anyA = i;
                    anyB = j;
                }
                if (added < least && !boundsMeetAnother(i, j)) {
                    least = added;
                    a = i;
                    b = j;
                }
            }
        if (least == INT64_MAX) {
            a = anyA;
            b = anyB;
        }
        joined[a] = Bounding(joined[a], joined[b]);
        joined.erase(joined.begin() + ptrdiff_t(b));
        takeInMet(a);
    }
}

bool SceneCacheDevice3D::DifferingBands(std::vector<SurfaceRect>& bands, ChangedRegion& boxes)
{
    bands.clear();
    std::vector<std::pair<int, int>>& rows = mDifferingRows;
    // A device that limits its columns exactly may draw the scene again in
    // the boxes alone (they never overlap): that pays while they hold under
    // half the target's pixels, and where they hold fewer than the bands.
    const bool limits = mInner->LimitsColumns();
    if (!DifferingDraws(boxes, rows, limits ? Stop::AtHalfTheRowsAndPixels : Stop::AtHalfTheRows))
        return false;
    const int width = GetRenderTarget()->Width(), height = GetRenderTarget()->Height();
    // The draws' boxes joined into a few, each drawing the scene's state
    // calls and the draws that meet it again; drawn in bands of rows, the
    // joined boxes are still what is marked changed.
    JoinBoxes(mDrawnBoxes, mJoinedBoxes);
    const int64_t boxPixels = AreaOfAll(mJoinedBoxes);
    const bool boxesPay = limits && !mJoinedBoxes.empty() && 2 * boxPixels < int64_t(width) * height;
    std::sort(rows.begin(), rows.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : rows) {
        if (!merged.empty() && r.first <= merged.back().second + kBandGap)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    while (merged.size() > kMaxBands) {
        size_t closest = 0;
        for (size_t i = 1; i + 1 < merged.size(); ++i) {
            if (merged[i + 1].first - merged[i].second < merged[closest + 1].first - merged[closest].second)
                closest = i;
        }
        merged[closest].second = merged[closest + 1].second;
        merged.erase(merged.begin() + ptrdiff_t(closest) + 1);
    }
    int64_t covered = 0;
    for (const auto& r : merged)
        covered += r.second - r.first;
    if (boxesPay && (2 * covered >= height || boxPixels < covered * width)) {
        bands = mJoinedBoxes;
        return true;
    }
    // Each band draws every call again in its rows: it pays while the
    // bands stay under half the target.
    if (2 * covered >= height)
        return false;
    for (const auto& r : merged)
        bands.push_back(SurfaceRect{0, r.first, width, r.second});
    return true;
}

D3DResult SceneCacheDevice3D::PassOnInBands(const std::vector<SurfaceRect>& bands, bool fromBeginning)
{
    Surface* target = GetRenderTarget();
    // The bands' own marks go: the boxes are reported at the end.
    CollectMarks(mBandMarks);
    if (fromBeginning) {
        const int bpp = target->Format().BytesPerPixel();
        for (const SurfaceRect& r : bands) {
            SurfaceLock lock;
            if (target->Lock(lock, &r) != SurfaceCode::Ok) {
                mWritesKnown = false;
                // The scene is drawn whole: what was put back is reported.
                if (EndCollecting())
                    Report(mBandMarks);
                return StartPassing();
            }
            CopyRect(lock.pixels, size_t(lock.pitch), mBeginning.picture.data(), size_t(mBeginning.pitch), r, bpp);
            target->Unlock();
        }
        ++mReused;
    } else {
        mWritesKnown = false;
    }
    const size_t putBack = fromBeginning ? mBeginning.calls : 0;
    D3DResult first = mInner->BeginScene();
    // Bands narrower than the target are boxes.
    const bool inBoxes = std::any_of(bands.begin(), bands.end(), [&](const SurfaceRect& r) {
        return r.left > 0 || r.right < target->Width();
    });
    // A draw whose box misses a band writes nothing in it: it is not passed
    // on there. Each draw's box is found once for all bands.
    const SurfaceRect whole{0, 0, target->Width(), target->Height()};
    mDrawBoxes.resize(mCalls.size());
    if (bands.size() > 0) {
        for (size_t i = putBack; i < mCalls.size(); ++i) {
            const Call& call = mCalls[i];
            if (call.kind == Kind::Draw)
                mDrawBoxes[i] = DrawBounds(call.vertexFormat, mKey.data() + call.vertexOffset, call.count, whole);
        }
    }
    for (const SurfaceRect& band : bands) {
        ApplyBeginState();
        mInner->SetViewport(InBand(mBeginState.viewport, band));
        if (inBoxes)
            mInner->LimitColumns(band.left, band.right);
        for (size_t i = 0; i < mCalls.size(); ++i) {
            const Call& call = mCalls[i];
            if (i < putBack && (call.kind == Kind::Draw || call.kind == Kind::Clear))
                continue;  // their picture is in place
            if (call.kind == Kind::Draw && IsEmpty(Intersect(mDrawBoxes[i], band)))
                continue;
            const D3DResult r =
                call.kind == Kind::Viewport ? mInner->SetViewport(InBand(call.viewport, band)) : PassOn(call);
            if (first == D3DCode::Ok)
                first = r;
        }
    }
    if (inBoxes)
        mInner->UnlimitColumns();
    // The states the scene leaves, the viewport as it set it.
    if (bands.empty()) {
        for (const Call& call : mCalls) {
            if (call.kind != Kind::Draw && call.kind != Kind::Clear)
                PassOn(call);
        }
    }
    mInner->SetViewport(State().viewport);
    mCalls.clear();
    ++mBanded;
    return first;
}

void SceneCacheDevice3D::DrawPending()
{
    if (Hashing()) {
        // The rest passes on unhashed: the scene is never taken as a repeat.
        mHashing = false;
        Forget();
        return;
    }
    if (!Keeping())
        return;
    StartPassing();
    mKeeping = false;
    Forget();
    KeptForNothing();
}

void SceneCacheDevice3D::KeptForNothing()
{
    if (++mIdleScenes >= kIdleScenesBeforePassing)
        mPassing = true;
}

void SceneCacheDevice3D::HashKeptCalls(size_t count, std::vector<uint64_t>& out) const
{
    out.clear();
    BoundTextures bound{mBeginTextures[0].get(), mBeginTextures[1].get()};
    uint64_t h = HashBeginState(mBeginState, bound);
    for (size_t i = 0; i < count && i < mCalls.size(); ++i) {
        const Call& call = mCalls[i];
        switch (call.kind) {
        case Kind::Viewport: h = HashViewport(h, call.viewport); break;
        case Kind::Clear: h = HashClear(h, call.value); break;
        case Kind::RenderState: h = HashRenderState(h, call.state, call.value); break;
        case Kind::StageState: h = HashStageState(h, call.stage, call.state, call.value); break;
        case Kind::Texture:
            bound[size_t(call.stage)] = call.texture.get();
            h = HashSetTexture(h, call.stage, call.texture.get());
            break;
        case Kind::Draw:
            h = HashDraw(h, call.primitive, call.vertexFormat, call.count, mKey.data() + call.vertexOffset,
                         VertexSize(call.vertexFormat) * size_t(call.count), bound);
            break;
        }
        out.push_back(h);
    }
}

size_t SceneCacheDevice3D::CommonHashedCalls() const
{
    if (!mHaveLastHash)
        return 0;
    // Each entry holds all calls before it: the first difference ends it.
    const size_t length = std::min(mCallHash.size(), mLastCallHash.size());
    return size_t(std::mismatch(mCallHash.begin(), mCallHash.begin() + ptrdiff_t(length), mLastCallHash.begin()).first -
                  mCallHash.begin());
}

bool SceneCacheDevice3D::HashesPromiseEarning(size_t common) const
{
    if (!mHaveLastHash)
        return false;
    // The same scene again over the picture it left.
    if (mTargetUntouched && mCallHash.size() == mLastCallHash.size() && mHash == mLastHash)
        return true;
    // The beginning kept already.
    if (mBeginning.valid && mBeginning.calls <= mCallHash.size() && mCallHash[mBeginning.calls - 1] == mBeginning.hash)
        return true;
    // A beginning the last three scenes share, not found wanting.
    return common > 0 && common == mLastCommon && !RefusedHash(common, mCallHash[common - 1]);
}

void SceneCacheDevice3D::RefuseHash(size_t calls, uint64_t hash)
{
    if (RefusedHash(calls, hash))
        return;
    mRefusedHashes[mRefusedNext] = {calls, hash};
    mRefusedNext = (mRefusedNext + 1) % mRefusedHashes.size();
}

bool SceneCacheDevice3D::RefusedHash(size_t calls, uint64_t hash) const
{
    return std::find(mRefusedHashes.begin(), mRefusedHashes.end(), std::pair{calls, hash}) != mRefusedHashes.end();
}

void SceneCacheDevice3D::RefuseBeginning(size_t count)
{
    mRefused.assign(mKey.begin(), mKey.begin() + ptrdiff_t(mCallKeyEnd[count - 1]));
    RefuseHash(count, KeptCallsHash(count));
}

uint64_t SceneCacheDevice3D::KeptCallsHash(size_t count) const
{
    std::vector<uint64_t> hashes;
    HashKeptCalls(count, hashes);
    return hashes.back();
}

D3DResult SceneCacheDevice3D::EndScene()
{
    const bool kept = Keeping();
    const bool hashed = Hashing();
    const D3DResult result = Device3D::EndScene();
    if (result != D3DCode::Ok)
        return result;
    mSyncDue = true;
    mHashing = false;
    if (hashed) {
        const D3DResult ended = mInner->EndScene();
        const size_t common = CommonHashedCalls();
        if (HashesPromiseEarning(common)) {
            mPassing = false;
            mIdleScenes = 0;
        }
        mLastCommon = common;
        mLastCallHash.swap(mCallHash);
        mLastHash = mHash;
        mHaveLastHash = ended == D3DCode::Ok;
        mTargetVersion = ~uint64_t(0);
        return ended;
    }
    if (!kept)
        return mInner->EndScene();
    mKeeping = false;
    const Surface* target = GetRenderTarget();
    if (mHaveLast && target != nullptr && target->PixelsVersion() == mTargetVersion && mKey == mLastKey) {
        // The target holds this very picture already.
        mCalls.clear();
        mSyncDue = false;
        ++mSkipped;
        mIdleScenes = 0;
        return D3DCode::Ok;
    }
    // After hashed scenes the last one is known by its hashes only.
    const bool afterHashed = !mHaveLast && mHaveLastHash;
    if (afterHashed)
        HashKeptCalls(mCalls.size(), mCallHash);
    const size_t common = afterHashed ? CommonHashedCalls() : CommonCalls();
    D3DResult first;
    const bool fromBeginning = BeginningMatches();
    // A scene differing from the last only in draws is drawn again where
    // they lie, when its picture owes nothing to what the target held.
    const bool banded = !afterHashed && DrawsOverItsOwn(fromBeginning) && DifferingBands(mBands, mBoxes);
    // Drawn whole from the beginning over the last scene's picture, the
    // same way: where only its draws differ, every pixel outside their boxes
    // comes out as the last scene left it, and only the boxes are marked.
    const bool boxed =
        !banded && fromBeginning && !afterHashed && DifferingDraws(mBoxes, mDifferingRows, Stop::Never);
    bool earned = fromBeginning || banded;
    if (banded) {
        first = PassOnInBands(mBands, fromBeginning);
    } else if (fromBeginning) {
        first = PassOnFromBeginning();
    } else {
        mWritesKnown = false;
        // A kept beginning this scene no longer starts with ends the
        // beginnings tried next before the first call that differs from it:
        // one holding a call that changes now and then (an animated piece
        // of the background) is not put back only until that call changes
        // again.
        if (mBeginning.valid)
            mBeginningLimit = CallsMatching(mBeginning.key);
        mBeginning.valid = false;
        // A beginning shared by the last three scenes is tried: drawn aside
        // now, kept if the real target shows the same picture after it.
        const size_t calls = mBeginningLimit > 0 ? std::min(common, mBeginningLimit) : common;
        const bool shared = calls > 0 && common == mLastCommon && !Refused(calls);
        const bool tried = shared && WorthKeeping(calls);
        if (shared)
            mBeginningLimit = 0;
        if (tried && DrawBeginningAside(calls)) {
            mBeginning.trial = true;
            mBeginning.calls = calls;
            mBeginning.key.assign(mKey.begin(), mKey.begin() + ptrdiff_t(mCallKeyEnd[calls - 1]));
            mBeginning.hash = KeptCallsHash(calls);
            mBeginning.width = target->Width();
            mBeginning.height = target->Height();
            mBeginning.pitch = target->Pitch();
            mBeginning.format = target->Format();
            mBeginning.picture.swap(mOverBlack);
            earned = true;
        } else if (shared) {
            RefuseBeginning(calls);
        }
        if (!earned) {
            KeptForNothing();
            // Scenes pass on from the next one: the hashed ones compare
            // with this one's hashes.
            if (mPassing && !afterHashed)
                HashKeptCalls(mCalls.size(), mCallHash);
        }
        first = StartPassing();
    }
    if (earned)
        mIdleScenes = 0;
    mLastCommon = common;
    const D3DResult ended = mInner->EndScene();
    if (banded)
        MarkBoxes();
    else if (fromBeginning)
        TakeWrites(boxed);
    if (first == D3DCode::Ok)
        first = ended;
    mLastCallKeyEnd.swap(mCallKeyEnd);
    mLastKey.swap(mKey);
    mHaveLast = first == D3DCode::Ok;
    if (mPassing) {
        mLastCallHash.swap(mCallHash);
        mLastHash = mLastCallHash.empty() ? HashBeginState(mBeginState, {mBeginTextures[0].get(), mBeginTextures[1].get()})
                                          : mLastCallHash.back();
        mHaveLastHash = mHaveLast;
    } else {
        mHaveLastHash = false;
    }
    // Known once the picture is in the target (SyncTarget).
    mTargetVersion = ~uint64_t(0);
    return first;
}

void SceneCacheDevice3D::SyncTarget()
{
    if (!mSyncDue)
        return;
    mSyncDue = false;
    mInner->SyncTarget();
    Surface* target = GetRenderTarget();
    if ((mHaveLast || mHaveLastHash) && target != nullptr) {
        mTargetVersion = target->PixelsVersion();
        // A kept scene's picture is drawn again where others write over it.
        if (mHaveLast)
            target->WatchWrites();
    }
}

bool SceneCacheDevice3D::WrittenSince(const ChangedRegion*& written) const
{
    written = nullptr;
    const Surface* target = GetRenderTarget();
    if (target == nullptr || mTargetVersion == ~uint64_t(0))
        return false;
    if (target->PixelsVersion() == mTargetVersion)
        return true;
    if (target->WatchedFrom() != mTargetVersion)
        return false;
    written = &target->Watched();
    return true;
}

}  // namespace Platform
