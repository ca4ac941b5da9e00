// Image fonts: choosing the active layers, scaling their glyph images,
// kerned measuring and layered drawing through the shared glyph pool.
#include "framework/fonts/image_font.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "framework/base/common.hpp"
#include "framework/base/crit_sect.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/resources/image_lib.hpp"
#include "framework/resources/pak_interface.hpp"

namespace Orvo {

namespace {

// A product of the font arithmetic truncated toward zero. Values beyond the
// int range (huge sizes or scales from data) are bounded instead of
// overflowing.
int Trunc(double value) {
    // A NaN passes through std::clamp unchanged, and converting it to int is undefined, so it has
    // to be caught before the bounding below.
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

int ClampToInt(int64_t value) { return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

int BoundPosition(int64_t value)
{
    return int(std::clamp<int64_t>(value, -kImageFontMaxPosition, kImageFontMaxPosition));
}

// One glyph placed by a draw call.
struct RenderCommand {
    // Borrowed from the active layer that placed the glyph, so it is good only while the draw call
    // that stored it is running.
    MemoryImage* image;
    int x;
    int y;
    Rect source;
    int drawMode;
    Color color;
    RenderCommand* next;
};

// The placements of one draw call, sorted into 256 order buckets. Shared by
// every image font and guarded by its lock for the whole of a draw, so that
// drawing allocates nothing.
struct GlyphPool {
    RenderCommand commands[kImageFontPoolSize];
    // Each bucket is a singly linked list threaded through commands. Keeping the tail as well lets
    // a glyph be appended in one step without disturbing the order of placing.
    RenderCommand* first[256];
    RenderCommand* last[256];
    // A run of glyphs handed to the graphics at once.
    ImagePart run[kImageFontPoolSize];
    CritSect lock;
};

GlyphPool& GetGlyphPool() {
    // Built on the first draw and kept until the program ends; the language makes this first
    // construction happen once even when threads race for it.
    static GlyphPool pool;
    return pool;
}

// channel x multiply / 255 + add, kept within 0-255 (a negative colour from
// a description is raised to 0 so that no blend sees it).
int ApplyChannel(int channel, int multiply, int add) {
    // The product is formed in 64 bits because factors read from data may be large. For example,
    // channel 200 with multiply 128 and add 10 gives 25600 / 255 = 100, then 110.
    const int64_t v = int64_t(channel) * multiply / 255 + add;
    return int(std::clamp<int64_t>(v, 0, 255));
}

bool ContainsTag(const std::vector<std::string>& tags, const std::string& tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

}  // namespace

// ------------------------------------------------------------ active layers

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseFontLayer(other.mBaseFontLayer), mScaledImage(other.mScaledImage), mOwnsImage(other.mOwnsImage) {
    std::copy(std::begin(other.mScaledCharImageRects), std::end(other.mScaledCharImageRects),
              std::begin(mScaledCharImageRects));
    // An image that is not owned belongs to the font layer and may be shared as it is. An owned
    // one must be duplicated, or both destructors would delete the same pixels. Without a copy
    // service the new layer has no image and its glyphs are skipped when drawing.
    if (mOwnsImage && mScaledImage != nullptr) {
        OrvoAppBase* app = mBaseFontLayer ? mBaseFontLayer->mFontData->mApp : nullptr;
        const auto& copy = GetFontAppServices().copyImage;
        mScaledImage = copy ? copy(app, other.mScaledImage) : nullptr;
    }
}

ActiveFontLayer::~ActiveFontLayer() {
    if (mOwnsImage)
        delete mScaledImage;
}

// ------------------------------------------------------------ construction

ImageFont::ImageFont(OrvoAppBase* app, const std::string& descriptionPath) : mFontData(new FontData()) {
    // The count starts at 0, so this reference is what keeps the data alive until the Release in
    // the destructor.
    mFontData->AddRef();
    // The result is not checked here: a failed load leaves mInitialized false, so no layers get
    // built, text measures 0 and drawing returns early.
    mFontData->LoadDescription(app, descriptionPath);
    mPointSize = mFontData->mDefaultPointSize;
    EnsureActiveLayers();
}

ImageFont::ImageFont(MemoryImage* image, const std::string& widthsPath) : mFontData(new FontData()) {
    mFontData->AddRef();
    mFontData->LoadImageWithWidths(image, widthsPath);
    mPointSize = mFontData->mDefaultPointSize;
    EnsureActiveLayers();
}

// Both fonts use the same FontData, so the layer pointers in the copied list stay valid for the
// copy. The measure stamp is carried over too, since equal settings on the same data give equal
// widths; it changes as soon as either font rebuilds its layers.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other),
      mFontData(other.mFontData),
      mPointSize(other.mPointSize),
      mTagVector(other.mTagVector),
      mActiveListValid(other.mActiveListValid),
      mScale(other.mScale),
      mMeasureStamp(other.mMeasureStamp) {
    mFontData->AddRef();
    // An outdated list is not worth copying: the copy starts empty and builds its own layers on
    // first use.
    if (mActiveListValid) {
        for (const ActiveFontLayer& active : other.mActiveLayerList)
            mActiveLayerList.push_back(active);
    }
}

ImageFont::~ImageFont() {
    // The active layers point into the font data and may borrow its images, so they go before the
    // reference that keeps that data alive.
    mActiveLayerList.clear();
    mFontData->Release();
}

Font* ImageFont::Clone() { return new ImageFont(*this); }

// ------------------------------------------------------------ settings

void ImageFont::SetPointSize(int pointSize) {
    // Setters only mark the layer list as outdated. The rebuild waits for the next measure, draw
    // or stamp request, so several changes in a row cost one rebuild, and the ascent and height
    // fields are recomputed only then.
    mPointSize = pointSize;
    mActiveListValid = false;
}

void ImageFont::SetScale(double scale) {
    mScale = scale;
    mActiveListValid = false;
}

int ImageFont::GetDefaultPointSize() const { return mFontData->mDefaultPointSize; }

// Tags are kept upper-cased to match the upper-cased tag lists of the layers. A tag already
// present returns false and leaves the active layers valid, which spares a rebuild.
bool ImageFont::AddTag(const std::string& tag) {
    if (HasTag(tag))
        return false;
    mTagVector.push_back(StringToUpper(tag));
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag) {
    auto it = std::find(mTagVector.begin(), mTagVector.end(), StringToUpper(tag));
    if (it == mTagVector.end())
        return false;
    mTagVector.erase(it);
    mActiveListValid = false;
    return true;
}

bool ImageFont::HasTag(const std::string& tag) const { return ContainsTag(mTagVector, StringToUpper(tag)); }

std::string ImageFont::FindDefine(const std::string& name) {
    DataElement* value = mFontData->FindDefine(name);
    // An undefined name gives an empty string, the same as a define whose text is empty.
    return value ? DescParser::ElementToText(value) : std::string();
}

// Everything that reads mActiveLayerList calls this first. A new stamp is taken only after a
// rebuild, so an unchanged stamp means that widths measured earlier still hold.
void ImageFont::EnsureActiveLayers() {
    if (mActiveListValid)
        return;
    BuildActiveLayers();
    mActiveListValid = true;
    // The widths follow the layers, the point size and the scale, all
    // settled here.
    mMeasureStamp = NewMeasureStamp();
}

uint64_t ImageFont::MeasureStamp() {
    EnsureActiveLayers();
    return mMeasureStamp;
}

// A layer with its own point size is scaled by the ratio of the wanted size to that size: a layer
// made for 12 points, used at 18 points with scale 1.0, gives 1.5. A layer without one ignores the
// font's point size and follows mScale alone. The zero test also prevents a division by zero.
double ImageFont::LayerScale(const GlyphLayer& layer) const {
    if (layer.mPointSize != 0)
        return double(mPointSize) * mScale / double(layer.mPointSize);
    return mScale;
}

// ------------------------------------------------------------ choosing layers

namespace {

// Fills the active layer's glyph image with the layer's glyphs stretched by
// k, side by side from the left in character-code order.
void BuildScaledGlyphImage(ActiveFontLayer& active, const GlyphLayer& layer, double k) {
    // Summed in 64 bits, since 256 wide cells could exceed int. With k = 1.5, cells 10 and 7 wide
    // become 15 and 10 wide and start at x = 0 and x = 15.
    int64_t totalWidth = 0;
    int maxHeight = 0;
    for (int c = 0; c < 256; ++c) {
        const Rect& r = layer.mCharData[c].mImageRect;
        // A negative factor (negative sizes from data) gives empty cells.
        const int w = std::max(0, Trunc(r.mWidth * k));
        const int h = std::max(0, Trunc(r.mHeight * k));
        active.mScaledCharImageRects[c] = Rect(ClampToInt(totalWidth), 0, w, h);
        totalWidth += w;
        maxHeight = std::max(maxHeight, h);
    }
    // A size too large to allocate leaves the layer without a glyph image:
    // its glyphs are still placed and measured, but not drawn.
    if (!ImageLib::IsImageSizeAllowed(totalWidth, maxHeight))
        return;

    auto* image = new MemoryImage();
    image->Create(int(totalWidth), maxHeight);
    MemoryImage* source = layer.mImage.Get();
    if (source != nullptr) {
        // The inner scope ends the Graphics object before the finished image is palettized. A
        // layer without a source image still gets an owned image, with nothing drawn into it.
        Graphics g(image);
        for (int c = 0; c < 256; ++c) {
            const Rect& src = layer.mCharData[c].mImageRect;
            const Rect& dest = active.mScaledCharImageRects[c];
            // The layer image may have been replaced by a smaller one after
            // its map was set: only cells inside it are read.
            const bool inside = src.mX >= 0 && src.mY >= 0 && int64_t(src.mX) + src.mWidth <= source->GetWidth() &&
                                int64_t(src.mY) + src.mHeight <= source->GetHeight();
            if (inside && src.mWidth > 0 && src.mHeight > 0 && dest.mWidth > 0 && dest.mHeight > 0)
                g.DrawImageStretched(source, dest, src);
        }
    }
    image->Palettize();
    active.mScaledImage = image;
    active.mOwnsImage = true;
}

}  // namespace

// Rebuilds the active list and the font-wide metrics together from the layers that fit the point
// size and tags. Without loaded data it leaves both untouched.
void ImageFont::BuildActiveLayers() {
    if (!mFontData->mInitialized)
        return;
    mActiveLayerList.clear();
    ascent = 0;
    ascentPadding = 0;
    height = 0;
    lineSpacingOffset = 0;

    bool first = true;
    for (GlyphLayer& layer : mFontData->mFontLayerList) {
        // Both ends of the range are inclusive. The default minimum of -1 lets through every size
        // from 0 up.
        if (mPointSize < layer.mMinPointSize || (layer.mMaxPointSize != -1 && mPointSize > layer.mMaxPointSize))
            continue;
        // A layer is used when the font has all of its required tags and none of its excluded
        // ones; a layer with no tags matches any font.
        bool tagsMatch = true;
        for (const std::string& tag : layer.mRequiredTags)
            tagsMatch = tagsMatch && ContainsTag(mTagVector, tag);
        for (const std::string& tag : mTagVector)
            tagsMatch = tagsMatch && !ContainsTag(layer.mExcludedTags, tag);
        if (!tagsMatch)
            continue;

        // The entry is built in place and then filled, because copying one that owns a scaled
        // image would duplicate the pixels. The address of the layer can be kept, as elements of
        // the std::list do not move.
        ActiveFontLayer& active = mActiveLayerList.emplace_back();
        active.mBaseFontLayer = &layer;
        // At its natural size a layer borrows its original image and cells, which saves building a
        // stretched copy. Layers without a point size need scaling only when mScale differs from
        // 1.0.
        const bool scaled = mScale != 1.0 || (layer.mPointSize != 0 && layer.mPointSize != mPointSize);
        double k = 1.0;
        if (scaled) {
            k = LayerScale(layer);
            BuildScaledGlyphImage(active, layer, k);
        } else {
            active.mScaledImage = layer.mImage.Get();
            for (int c = 0; c < 256; ++c)
                active.mScaledCharImageRects[c] = layer.mCharData[c].mImageRect;
        }

        // The tallest layer decides the ascent and the height. A layer with no explicit height (0)
        // contributes its default height instead.
        ascent = std::max(ascent, Trunc(k * layer.mAscent));
        height = std::max(height, Trunc(k * (layer.mHeight != 0 ? layer.mHeight : layer.mDefaultHeight)));
        const int padding = Trunc(k * layer.mAscentPadding);
        const int spacing = Trunc(k * layer.mLineSpacingOffset);
        // The first layer sets these two directly. Starting from 0 instead would hold the minimum
        // at 0 when all paddings are positive, and the maximum at 0 when all line spacings are
        // negative.
        ascentPadding = first ? padding : std::min(ascentPadding, padding);
        lineSpacingOffset = first ? spacing : std::max(lineSpacingOffset, spacing);
        first = false;
    }
}

// ------------------------------------------------------------ measuring

int ImageFont::KernedCharWidth(char c, char previous) {
    // The advance of c, plus the kerning and spacing between it and the character before it.
    // Passing 0 as previous leaves that second part out. Each layer works out its own total and
    // the widest one wins, never below 0.
    EnsureActiveLayers();
    const uint8_t m = mFontData->mCharMap[static_cast<uint8_t>(c)];
    const uint8_t p = previous != 0 ? mFontData->mCharMap[static_cast<uint8_t>(previous)] : 0;
    int64_t best = 0;
    for (const ActiveFontLayer& active : mActiveLayerList) {
        const GlyphLayer& layer = *active.mBaseFontLayer;
        const double kerning = p != 0 ? double(layer.mCharData[p].mKerningOffsets[m]) + layer.mSpacing : 0.0;
        const double width = layer.mCharData[m].mWidth;
        // Width and kerning are truncated separately, then added. With layer size 10, wanted size
        // 15, width 10, kerning -2 and spacing 1, the terms are 15 and Trunc(-1.5) = -1, together
        // 14.
        int widthTerm, kernTerm;
        if (layer.mPointSize != 0) {
            const double size = double(mPointSize) * mScale;
            widthTerm = Trunc(width * size / layer.mPointSize);
            kernTerm = p != 0 ? Trunc(kerning * size / layer.mPointSize) : 0;
        } else {
            widthTerm = Trunc(width * mScale);
            kernTerm = p != 0 ? Trunc(kerning * mScale) : 0;
        }
        best = std::max(best, int64_t(widthTerm) + kernTerm);
    }
    return ClampToInt(best);
}

int ImageFont::CharWidth(char c) { return KernedCharWidth(c, 0); }

int ImageFont::TextWidth(const std::string& text) {
    // Each pair's kerning is charged to its second character, so the first character counts with
    // its plain advance and an empty string measures 0.
    int64_t width = 0;
    char previous = 0;
    for (char c : text) {
        width += KernedCharWidth(c, previous);
        previous = c;
    }
    return ClampToInt(width);
}

// ------------------------------------------------------------ drawing

void ImageFont::DrawText(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect& clip) {
    DrawTextLayered(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawTextLayered(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect&,
                                std::list<Rect>* glyphRects, int* width) {
    GlyphPool& pool = GetGlyphPool();
    ScopedCritSect lock(pool.lock);
    // Only the list heads and tails need resetting: old commands cannot be reached without them,
    // and each one is fully rewritten when it is reused.
    std::fill(std::begin(pool.first), std::end(pool.first), nullptr);
    std::fill(std::begin(pool.last), std::end(pool.last), nullptr);
    if (glyphRects)
        glyphRects->clear();
    if (!mFontData->mInitialized) {
        if (width)
            *width = 0;
        return;
    }
    EnsureActiveLayers();
    const uint8_t* charMap = mFontData->mCharMap;

    // Place every glyph of every active layer into its order bucket.
    int64_t pen = x;
    int used = 0;
    bool poolFull = false;
    // Each glyph of each active layer takes one pool entry, so a font with several layers fills
    // the pool with fewer characters. When it runs out, the rest of the text is dropped; what was
    // placed is still drawn, and the width covers only that.
    for (size_t i = 0; i < text.size() && !poolFull; ++i) {
        const uint8_t c = charMap[static_cast<uint8_t>(text[i])];
        const uint8_t n = i + 1 < text.size() ? charMap[static_cast<uint8_t>(text[i + 1])] : 0;
        // Starting from pen means that strongly negative kerning can stop the pen but not move it
        // left. All layers of a character share the same pen, and the widest advance moves it on.
        int64_t best = pen;
        for (ActiveFontLayer& active : mActiveLayerList) {
            const GlyphLayer& layer = *active.mBaseFontLayer;
            const GlyphRecord& glyph = layer.mCharData[c];
            const double k = LayerScale(layer);
            int64_t glyphX, glyphY, advance, kern;
            if (k == 1.0) {
                glyphX = pen + glyph.mOffsetX + layer.mOffsetX;
                glyphY = int64_t(y) - layer.mAscent + glyph.mOffsetY + layer.mOffsetY;
                advance = glyph.mWidth;
                kern = n != 0 ? int64_t(glyph.mKerningOffsets[n]) + layer.mSpacing : 0;
            } else {
                glyphX = pen + Trunc(k * (double(glyph.mOffsetX) + layer.mOffsetX));
                // y is the baseline, so the ascent lifts the glyph above it and the offsets push
                // it down. With k = 1.5, ascent 11 and offsets totalling 2, this is 1.5 * 9 =
                // 13.5, truncated to 13, so y = 100 gives 87.
                glyphY = int64_t(y) - Trunc(k * (double(layer.mAscent) - glyph.mOffsetY - layer.mOffsetY));
                advance = Trunc(k * glyph.mWidth);
                kern = n != 0 ? Trunc(k * (double(glyph.mKerningOffsets[n]) + layer.mSpacing)) : 0;
            }
            if (used == kImageFontPoolSize) {
                poolFull = true;
                break;
            }
            RenderCommand& command = pool.commands[used++];
            command.image = active.mScaledImage;
            command.x = BoundPosition(glyphX);
            command.y = BoundPosition(glyphY);
            command.source = active.mScaledCharImageRects[c];
            command.drawMode = layer.mDrawMode;
            command.color = Color(ApplyChannel(color.mRed, layer.mColorMult.mRed, layer.mColorAdd.mRed),
                                  ApplyChannel(color.mGreen, layer.mColorMult.mGreen, layer.mColorAdd.mGreen),
                                  ApplyChannel(color.mBlue, layer.mColorMult.mBlue, layer.mColorAdd.mBlue),
                                  ApplyChannel(color.mAlpha, layer.mColorMult.mAlpha, layer.mColorAdd.mAlpha));
            command.next = nullptr;
            // Adding 128 puts order 0 in the middle bucket, so negative orders can go beneath it.
            // Orders 5 and 10 add up to bucket 143; sums below -128 or above 127 share the
            // outermost buckets.
            const int bucket = int(std::clamp<int64_t>(int64_t(glyph.mOrder) + layer.mBaseOrder + 128, 0, 255));
            if (pool.last[bucket])
                pool.last[bucket]->next = &command;
            else
                pool.first[bucket] = &command;
            pool.last[bucket] = &command;
            // One rectangle per placed glyph, so a character shown by two layers adds two, in
            // order of placing and not of drawing.
            if (glyphRects)
                glyphRects->push_back(Rect(command.x, command.y, command.source.mWidth, command.source.mHeight));
            best = std::max(best, pen + advance + kern);
        }
        pen = best;
    }
    if (width)
        *width = ClampToInt(pen - x);
    // A null g makes this a measuring call: the rectangles and the width are already filled in by
    // now.
    if (g == nullptr)
        return;

    // Lower buckets first, so that a higher order lands on top; within a
    // bucket in the order of placing. Glyphs that follow each other in that
    // order with the same image, mode and colour go to g together.
    const bool oldTint = g->GetTintImages();
    g->SetTintImages(true);
    const Color oldColor = g->GetColor();
    const int oldMode = g->GetDrawMode();
    ImagePart* run = pool.run;
    int inRun = 0;
    const RenderCommand* runStart = nullptr;
    int runMode = oldMode;
    // Sends the collected glyphs to g and empties the run. The run cannot overflow its array,
    // which has as many places as the pool has commands.
    const auto drawRun = [&] {
        if (inRun == 0)
            return;
        g->SetDrawMode(runMode);
        g->SetColor(runStart->color);
        g->DrawImageParts(runStart->image, run, inRun);
        inRun = 0;
    };
    for (int bucket = 0; bucket < 256; ++bucket) {
        for (RenderCommand* command = pool.first[bucket]; command; command = command->next) {
            if (command->image == nullptr)
                continue;
            // -1 falls back to the mode g had on entry, not to the mode set by an earlier run.
            const int mode = command->drawMode != -1 ? command->drawMode : oldMode;
            if (inRun > 0 &&
                (command->image != runStart->image || mode != runMode || command->color != runStart->color))
                drawRun();
            if (inRun == 0) {
                runStart = command;
                runMode = mode;
            }
            run[inRun++] = ImagePart{command->x, command->y, command->source};
        }
    }
    // The loop flushes a run only when a differing glyph follows, so the last run is still waiting
    // here.
    drawRun();
    // Mode, colour and tinting go back to what the caller had set, since the runs above changed
    // them.
    g->SetDrawMode(oldMode);
    g->SetColor(oldColor);
    g->SetTintImages(oldTint);
}

}  // namespace Orvo
