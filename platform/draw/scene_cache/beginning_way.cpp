#include "platform/draw/scene_cache/beginning_way.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace Platform::SceneCache {

bool BeginningWay::Matches() const
{
    const Surface* target = mScene.Target();
    return mBeginning.valid && target != nullptr && target->Width() == mBeginning.width &&
           target->Height() == mBeginning.height && target->Pitch() == mBeginning.pitch &&
           target->Format() == mBeginning.format && mBeginning.calls <= mScene.calls.size() &&
           mScene.key.size() >= mBeginning.key.size() &&
           std::equal(mBeginning.key.begin(), mBeginning.key.end(), mScene.key.begin());
}

bool BeginningWay::WorthKeeping(size_t count) const
{
    const Surface* target = mScene.Target();
    // Only a device whose pictures repeat exactly and lie in the target as
    // drawn can have its pixels kept and put back.
    if (target == nullptr || count == 0 || count > mScene.calls.size() || !mScene.caps.deterministic ||
        !mScene.caps.exactReadBack)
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
    std::array<uint32_t, kRenderStateCount> render = mScene.beginState.render;
    double area = 0;
    for (size_t i = 0; i < count; ++i) {
        const Call& call = mScene.calls[i];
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
            std::memcpy(xy, mScene.key.data() + call.vertexOffset + size_t(v) * size, sizeof xy);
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

bool BeginningWay::DrawAside(size_t count)
{
    Surface* target = mScene.Target();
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
        mScene.inner.SetRenderTarget(mAside.get());
        mScene.inner.BeginScene();
        mScene.ApplyBeginState();
        for (size_t i = 0; i < count; ++i)
            mScene.PassOn(mScene.calls[i]);
        mScene.inner.EndScene();
        mScene.inner.SyncTarget();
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
    mScene.inner.SetRenderTarget(target);
    mScene.ApplyBeginState();
    return same;
}

bool BeginningWay::Refused(size_t count) const
{
    const size_t end = mScene.callKeyEnd[count - 1];
    return mRefused.size() == end && std::equal(mRefused.begin(), mRefused.end(), mScene.key.begin());
}

void BeginningWay::Refuse(size_t count)
{
    mRefused.assign(mScene.key.begin(), mScene.key.begin() + ptrdiff_t(mScene.callKeyEnd[count - 1]));
    mRepeats.RefuseHash(count, mScene.KeptCallsHash(count));
}

bool BeginningWay::TryNew(size_t common, size_t lastCommon)
{
    mWritesKnown = false;
    // A kept beginning this scene no longer starts with ends the
    // beginnings tried next before the first call that differs from it:
    // one holding a call that changes now and then (an animated piece
    // of the background) is not put back only until that call changes
    // again.
    if (mBeginning.valid)
        mBeginningLimit = mScene.CallsMatching(mBeginning.key);
    mBeginning.valid = false;
    // A beginning shared by the last three scenes is tried: drawn aside
    // now, kept if the real target shows the same picture after it.
    const size_t calls = mBeginningLimit > 0 ? std::min(common, mBeginningLimit) : common;
    const bool shared = calls > 0 && common == lastCommon && !Refused(calls);
    const bool tried = shared && WorthKeeping(calls);
    if (shared)
        mBeginningLimit = 0;
    if (tried && DrawAside(calls)) {
        const Surface* target = mScene.Target();
        mBeginning.trial = true;
        mBeginning.calls = calls;
        mBeginning.key.assign(mScene.key.begin(), mScene.key.begin() + ptrdiff_t(mScene.callKeyEnd[calls - 1]));
        mBeginning.hash = mScene.KeptCallsHash(calls);
        mBeginning.width = target->Width();
        mBeginning.height = target->Height();
        mBeginning.pitch = target->Pitch();
        mBeginning.format = target->Format();
        mBeginning.picture.swap(mOverBlack);
        return true;
    }
    if (shared)
        Refuse(calls);
    return false;
}

void BeginningWay::JudgeTrial()
{
    // The beginning over the real target must give the picture it
    // gave over black and white.
    mScene.inner.EndScene();
    mScene.inner.SyncTarget();
    const Surface* target = mScene.Target();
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
        mRepeats.RefuseHash(mBeginning.calls, mBeginning.hash);
    }
    mScene.inner.BeginScene();
}

bool BeginningWay::PutBackRect(const SurfaceRect& r)
{
    Surface* target = mScene.Target();
    SurfaceLock lock;
    if (target->Lock(lock, &r) != SurfaceCode::Ok)
        return false;
    CopyRect(lock.pixels, size_t(lock.pitch), mBeginning.picture.data(), size_t(mBeginning.pitch), r,
             target->Format().BytesPerPixel());
    target->Unlock();
    return true;
}

bool BeginningWay::PutBack()
{
    Surface* target = mScene.Target();
    const ChangedRegion* written = nullptr;
    const bool onlyWrites = mWritesKnown && mScene.haveLast && mScene.WrittenSince(written);
    mWritesKnown = false;
    mScene.CollectMarks(mPutBack);
    bool put = true;
    if (onlyWrites) {
        // Where the last scene's later calls and others since wrote.
        if (written != nullptr)
            mLastWrites.Add(*written);
        for (const SurfaceRect& r : mLastWrites.Rects())
            put = put && PutBackRect(r);
    } else {
        put = PutBackRect(SurfaceRect{0, 0, target->Width(), target->Height()});
    }
    if (!put) {
        if (mScene.EndCollecting())
            mScene.Report(mPutBack);
        return false;
    }
    // Where the later calls write.
    if (mScene.Collecting())
        target->CollectMarks(&mLastWrites);
    mLastWrites.Clear();
    return true;
}

D3DResult BeginningWay::PassOnRest()
{
    D3DResult first = mScene.inner.BeginScene();
    for (size_t i = 0; i < mScene.calls.size(); ++i) {
        const Kind kind = mScene.calls[i].kind;
        if (i < mBeginning.calls && (kind == Kind::Draw || kind == Kind::Clear))
            continue;  // their picture is in place
        const D3DResult r = mScene.PassOn(mScene.calls[i]);
        if (first == D3DCode::Ok)
            first = r;
    }
    mScene.calls.clear();
    ++mReused;
    return first;
}

bool BeginningWay::TakeWrites(bool boxed)
{
    if (!mScene.EndCollecting())
        return false;
    mWritesKnown = true;
    if (boxed)
        return true;
    mScene.Report(mPutBack);
    mScene.Report(mLastWrites);
    return false;
}

bool BeginningWay::PutBackIn(const std::vector<SurfaceRect>& bands)
{
    for (const SurfaceRect& r : bands) {
        if (!PutBackRect(r)) {
            mWritesKnown = false;
            return false;
        }
    }
    ++mReused;
    return true;
}

}  // namespace Platform::SceneCache
