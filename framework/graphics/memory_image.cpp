/*
 * Keeps one picture in several interchangeable forms and converts between them: ARGB pixels, a
 * palette with indices, premultiplied native words and a texture read through a registry hook.
 * GetBits is the way back to plain pixels from whichever form is left, and the getters for derived
 * data build on it and cache their result. Code that writes pixels must call BitsChanged
 * afterwards, which drops those caches and marks the transparency flags stale until CommitBits
 * rescans. PurgeBits and Palettize free the pixels only once another form can reproduce them.
 */
#include "framework/graphics/memory_image.hpp"

#include <algorithm>
#include <cstring>

#include "framework/graphics/image_registry.hpp"

namespace Orvo {

namespace {

// One channel of the premultiplied native word; a channel the display does
// not have (or one wider than 8 bits) contributes nothing.
uint32_t NativeChannel(uint32_t argb, uint32_t srcMask, int srcTop, uint32_t a1, int bits, int shift,
                       uint32_t mask) {
    if (bits <= 0 || bits > 8)
        return 0;
    // With a1 at most 256 the product still fits 32 bits. Red 255 at alpha 128 in an 8-bit channel
    // at shift 16: 0xFF0000 * 129 >> 8 is 0x807F00, which shifts down to 0x80 and back up to
    // 0x800000.
    return ((((argb & srcMask) * a1) >> 8) >> (srcTop - bits) << shift) & mask;
}

uint32_t ArgbChannel(uint32_t native, uint32_t u, int bits, int shift, uint32_t mask) {
    if (bits <= 0 || bits > 8)
        return 0;
    // Masking the quotient drops the fraction that the division leaves below the channel. The
    // final shift aligns the channel to the top of a byte, so a full 5-bit channel, 31, comes back
    // as 248 at alpha 255.
    return ((mask & (((mask & native) * 256u) / u)) * 256u) >> (shift + bits);
}

}  // namespace

uint32_t ArgbToNative(uint32_t c, const NativeDisplay& d) {
    // Alpha plus one turns 255 into 256, so the shift by 8 leaves opaque colours unscaled. At
    // alpha 0 the factor is 1 and every colour channel falls to 0.
    const uint32_t a1 = (c >> 24) + 1;
    const uint32_t red = NativeChannel(c, 0xFF0000, 24, a1, d.redBits, d.redShift, d.redMask);
    const uint32_t green = NativeChannel(c, 0xFF00, 16, a1, d.greenBits, d.greenShift, d.greenMask);
    const uint32_t blue = NativeChannel(c, 0xFF, 8, a1, d.blueBits, d.blueShift, d.blueMask);
    return red | green | blue | (c & 0xFF000000u);
}

uint32_t NativeToArgb(uint32_t t, const NativeDisplay& d) {
    // The same alpha plus one as in ArgbToNative; it is at least 1, so the division in ArgbChannel
    // is defined even for transparent pixels.
    const uint32_t u = (t >> 24) + 1;
    const uint32_t red = ArgbChannel(t, u, d.redBits, d.redShift, d.redMask);
    const uint32_t green = ArgbChannel(t, u, d.greenBits, d.greenShift, d.greenMask);
    const uint32_t blue = ArgbChannel(t, u, d.blueBits, d.blueShift, d.blueMask);
    return ((t >> 24) << 24) | (red << 16) | (green << 8) | blue;
}

// Each entry holds the distance to the end of its run, so a blit may start reading at any column.
// Classes 0 0 0 1 1 give 3 2 1 2 1. Distances over 255 are stored as 255, so a reader of a long
// run has to go on at the entry it lands on.
void BuildRunLengthRow(const uint8_t* classes, int count, uint8_t* rl) {
    int start = 0;
    while (start < count) {
        int end = start + 1;
        while (end < count && classes[end] == classes[start])
            ++end;
        for (int i = start; i < end; ++i) {
            const int remaining = end - i;
            rl[i] = uint8_t(remaining < 255 ? remaining : 255);
        }
        start = end;
    }
}

// Palette entries are numbered in order of first appearance, while a sorted copy with matching
// indices serves the binary search. Pixels B A B give indices 0 1 0, however A and B compare. The
// palette must have room for 256 entries.
bool BuildExactPalette(const uint32_t* pixels, size_t count, uint8_t* indices, uint32_t* palette) {
    uint32_t sorted[256];
    uint8_t sortedIndex[256];
    int n = 0;
    if (count == 0)
        return true;
    palette[0] = pixels[0];
    sorted[0] = pixels[0];
    sortedIndex[0] = 0;
    indices[0] = 0;
    n = 1;
    for (size_t i = 1; i < count; ++i) {
        const uint32_t value = pixels[i];
        const uint32_t* pos = std::lower_bound(sorted, sorted + n, value);
        const int at = int(pos - sorted);
        if (at < n && sorted[at] == value) {
            indices[i] = sortedIndex[at];
            continue;
        }
        // The 257th distinct colour ends the attempt before the sorted arrays could overflow.
        // Indices and palette are then partly written, and the caller has to discard them.
        if (n == 256)
            return false;
        std::memmove(sorted + at + 1, sorted + at, size_t(n - at) * sizeof(uint32_t));
        std::memmove(sortedIndex + at + 1, sortedIndex + at, size_t(n - at));
        sorted[at] = value;
        sortedIndex[at] = uint8_t(n);
        palette[n] = value;
        indices[i] = uint8_t(n);
        ++n;
    }
    // The unused entries repeat the first colour, so that a scan over all
    // 256 entries sees only colours of the image.
    for (int i = n; i < 256; ++i)
        palette[i] = palette[0];
    return true;
}

MemoryImage::MemoryImage() : MemoryImage(ImageRegistry::Current()) {}

// A null registry falls back to the current one. The destructor and the texture calls use the
// registry stored here, not whichever is current later.
MemoryImage::MemoryImage(ImageRegistry* r) : registry(r ? r : ImageRegistry::Current()) {
    registry->AddMemoryImage(this);
}

// The texture pointer is not copied and stays null, since the texture belongs to the renderer. The
// alpha-weighted colours are left out too and are rebuilt on demand.
MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other),
      changeCount(other.changeCount),
      textureFlags(other.textureFlags),
      forcedMode(other.forcedMode),
      hasTrans(other.hasTrans),
      hasAlpha(other.hasAlpha),
      isVolatile(other.isVolatile),
      purgeRequested(other.purgeRequested),
      paletteRequested(other.paletteRequested),
      flagsStale(other.flagsStale),
      registry(other.registry),
      nativeFormat(other.nativeFormat) {
    MemoryImage& source = const_cast<MemoryImage&>(other);
    // Without pixels or a palette the source has to be expanded first, which is why constness is
    // cast away. A source in palette form is left in it, as GetBits would dissolve that form.
    const bool rebuilt = !source.bits && !source.palette;
    if (rebuilt)
        source.GetBits();

    const size_t count = PixelCount();
    if (source.bits) {
        // The extra word carries the guard word across.
        bits.reset(new uint32_t[count + 1]);
        std::memcpy(bits.get(), source.bits.get(), (count + 1) * sizeof(uint32_t));
    }
    if (source.palette) {
        palette.reset(new uint32_t[256]);
        std::memcpy(palette.get(), source.palette.get(), 256 * sizeof(uint32_t));
    }
    if (source.colorIndices) {
        colorIndices.reset(new uint8_t[count]);
        std::memcpy(colorIndices.get(), source.colorIndices.get(), count);
    }
    if (source.nativeAlphaData) {
        // With a palette the native data is a table of 256 colours, otherwise one word per pixel;
        // copying with the wrong size would overrun the buffer.
        const size_t words = source.palette ? 256 : count;
        nativeAlphaData.reset(new uint32_t[words]);
        std::memcpy(nativeAlphaData.get(), source.nativeAlphaData.get(), words * sizeof(uint32_t));
    }
    if (source.rlAlphaData) {
        rlAlphaData.reset(new uint8_t[count]);
        std::memcpy(rlAlphaData.get(), source.rlAlphaData.get(), count);
    }
    if (source.rlAdditiveData) {
        rlAdditiveData.reset(new uint8_t[count]);
        std::memcpy(rlAdditiveData.get(), source.rlAdditiveData.get(), count);
    }

    if (rebuilt)
        source.bits.reset();
    registry->AddMemoryImage(this);
}

MemoryImage::~MemoryImage() {
    registry->RemoveMemoryImage(this);
}

void MemoryImage::AllocateBits() {
    const size_t count = PixelCount();
    // The extra word also means that an empty image gets a non-null buffer.
    bits.reset(new uint32_t[count + 1]());
    bits[count] = kMemoryImageGuardWord;
}

void MemoryImage::FreePaletteForm() {
    palette.reset();
    colorIndices.reset();
}

// The pixels come back unchanged in meaning, so neither changeCount nor the flags are touched
// here. A caller that writes through the returned pointer has to call BitsChanged itself.
uint32_t* MemoryImage::GetBits() {
    if (bits)
        return bits.get();

    AllocateBits();
    const size_t count = PixelCount();
    uint32_t* out = bits.get();
    // The palette is tried first because native data beside it is indexed by colour, not by pixel.
    // If no form is available the zeroed buffer is returned as it is.
    if (palette && colorIndices) {
        for (size_t i = 0; i < count; ++i)
            out[i] = palette[colorIndices[i]];
        // The image leaves its palette form; the native table was indexed
        // by colour and goes with it.
        FreePaletteForm();
        nativeAlphaData.reset();
        rlAdditiveData.reset();
    } else if (nativeAlphaData) {
        // Uses the format stored when the words were built, not the display's present one.
        for (size_t i = 0; i < count; ++i)
            out[i] = NativeToArgb(nativeAlphaData[i], nativeFormat);
    } else if (textureData && registry->readTextureHook) {
        registry->readTextureHook(this, out);
    }
    return out;
}

void MemoryImage::SetBits(const uint32_t* pixels, int w, int h, bool commit) {
    // The image's own buffer as input means nothing to copy, and reallocating below would free the
    // memory being read. No change is recorded in this case.
    if (pixels && pixels == bits.get())
        return;
    w = std::max(w, 0);
    h = std::max(h, 0);
    FreePaletteForm();
    // A buffer of the right size is reused. The source must hold w * h words; null clears the
    // picture instead.
    if (!bits || w != width || h != height) {
        width = w;
        height = h;
        AllocateBits();
    }
    const size_t count = PixelCount();
    if (pixels)
        std::memcpy(bits.get(), pixels, count * sizeof(uint32_t));
    else
        std::memset(bits.get(), 0, count * sizeof(uint32_t));
    bits[count] = kMemoryImageGuardWord;
    BitsChanged();
    if (commit)
        CommitBits();
}

// Sets the size without allocating: pixels appear at the first GetBits. Both flags start as true
// and stand until CommitBits rescans, or for good if the mode is forced.
void MemoryImage::Create(int w, int h) {
    bits.reset();
    FreePaletteForm();
    hasTrans = true;
    hasAlpha = true;
    width = std::max(w, 0);
    height = std::max(h, 0);
    BitsChanged();
}

void MemoryImage::Clear() {
    uint32_t* p = GetBits();
    if (p) {
        std::memset(p, 0, PixelCount() * sizeof(uint32_t));
        BitsChanged();
    }
}

// Palette and indices are not dropped here, so writers must have left the palette form first, as
// going through GetBits or SetBits ensures.
void MemoryImage::BitsChanged() {
    ++changeCount;
    flagsStale = true;
    nativeAlphaData.reset();
    rlAlphaData.reset();
    rlAdditiveData.reset();
    alphaWeighted.reset();
}

const uint32_t* MemoryImage::GetAlphaWeightedColors() {
    if (alphaWeighted)
        return alphaWeighted.get();
    const size_t count = PixelCount();
    alphaWeighted.reset(new uint32_t[count ? count : 1]);
    // Reads through the palette where there is one, so that an additive draw does not force the
    // image out of its palette form.
    const bool fromPalette = palette && colorIndices;
    const uint32_t* p = fromPalette ? nullptr : GetBits();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = fromPalette ? palette[colorIndices[i]] : p[i];
        const uint32_t a = c >> 24;
        // Red 200 at alpha 128 becomes 200 * 128 >> 8 = 100. The top byte stays 0.
        alphaWeighted[i] = (((((c >> 16) & 0xFF) * a) >> 8) << 16) | (((((c >> 8) & 0xFF) * a) >> 8) << 8) |
                           (((c & 0xFF) * a) >> 8);
    }
    return alphaWeighted.get();
}

void MemoryImage::CommitBits() {
    // A forced mode outranks the pixels: the flags given to SetImageMode are kept however the
    // picture changes.
    if (!flagsStale || forcedMode)
        return;
    hasAlpha = false;
    const uint32_t* scan = nullptr;
    size_t count = 0;
    if (bits) {
        scan = bits.get();
        count = PixelCount();
    } else if (palette) {
        scan = palette.get();
        // Scanning the table is enough, because its unused entries repeat a colour of the image
        // and cannot add a false flag.
        count = 256;
    }
    if (scan) {
        hasTrans = false;
        for (size_t i = 0; i < count; ++i) {
            // Alpha 0 counts as transparent and 1 to 254 as partial, so a picture with only 0 and
            // 255 sets hasTrans but not hasAlpha.
            const uint32_t a = scan[i] >> 24;
            if (a == 0)
                hasTrans = true;
            else if (a != 255)
                hasAlpha = true;
        }
    } else {
        hasTrans = true;
    }
    flagsStale = false;
}

void MemoryImage::SetImageMode(bool trans, bool alpha) {
    forcedMode = true;
    hasTrans = trans;
    hasAlpha = alpha;
}

void MemoryImage::SetVolatile(bool on) {
    isVolatile = on;
}

uint32_t* MemoryImage::GetNativeAlphaData(const NativeDisplay* display) {
    // The cached words are returned whatever display is passed. A new pixel format takes effect
    // only after the cache is dropped, for example by DeleteNativeData.
    if (nativeAlphaData)
        return nativeAlphaData.get();
    if (!display)
        return nullptr;
    CommitBits();
    // Kept so that GetBits can later undo exactly this conversion.
    nativeFormat = *display;
    if (palette) {
        nativeAlphaData.reset(new uint32_t[256]);
        for (int i = 0; i < 256; ++i)
            nativeAlphaData[i] = ArgbToNative(palette[i], nativeFormat);
    } else {
        const uint32_t* p = GetBits();
        const size_t count = PixelCount();
        nativeAlphaData.reset(new uint32_t[count ? count : 1]);
        for (size_t i = 0; i < count; ++i)
            nativeAlphaData[i] = ArgbToNative(p[i], nativeFormat);
    }
    return nativeAlphaData.get();
}

uint8_t* MemoryImage::GetRLAlphaData() {
    CommitBits();
    if (rlAlphaData)
        return rlAlphaData.get();

    const size_t count = PixelCount();
    rlAlphaData.reset(new uint8_t[count ? count : 1]);
    std::unique_ptr<uint8_t[]> classes(new uint8_t[width > 0 ? width : 1]);
    const bool fromPalette = palette && colorIndices;
    const uint32_t* words = nullptr;
    // Native words carry the same alpha byte as the pixels, so they serve equally well and spare a
    // purged image from being expanded.
    if (!fromPalette)
        words = nativeAlphaData ? nativeAlphaData.get() : GetBits();
    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const uint32_t word = fromPalette ? palette[colorIndices[row + x]] : words[row + x];
            const uint32_t a = word >> 24;
            // The classes must match those RunLengthRow derives from the pixels: 0 transparent, 1
            // opaque, 2 partial.
            classes[x] = a == 0 ? 0 : (a == 255 ? 1 : 2);
        }
        BuildRunLengthRow(classes.get(), width, rlAlphaData.get() + row);
    }
    return rlAlphaData.get();
}

uint8_t* MemoryImage::GetRLAdditiveData(const NativeDisplay* display) {
    if (rlAdditiveData)
        return rlAdditiveData.get();
    const uint32_t* native = GetNativeAlphaData(display);
    if (!native)
        return nullptr;

    const size_t count = PixelCount();
    rlAdditiveData.reset(new uint8_t[count ? count : 1]);
    std::unique_ptr<uint8_t[]> classes(new uint8_t[width > 0 ? width : 1]);
    const bool fromPalette = palette && colorIndices;
    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const uint32_t word = fromPalette ? native[colorIndices[row + x]] : native[row + x];
            // The test is made on premultiplied colour, so a pixel too faint to survive the
            // scaling counts as black, which adds nothing.
            classes[x] = (word & 0xFFFFFF) == 0 ? 0 : 1;
        }
        BuildRunLengthRow(classes.get(), width, rlAdditiveData.get() + row);
    }
    return rlAdditiveData.get();
}

void MemoryImage::DeleteNativeData() {
    // The native words may be the last form of the picture, so the pixels are rebuilt before they
    // go. The alpha runs can stay, as alpha does not depend on the display format.
    if (!bits && !colorIndices)
        GetBits();
    nativeAlphaData.reset();
    rlAdditiveData.reset();
}

void MemoryImage::DeleteSWBuffers() {
    if (!bits && !colorIndices)
        GetBits();
    nativeAlphaData.reset();
    rlAdditiveData.reset();
    rlAlphaData.reset();
    alphaWeighted.reset();
}

void MemoryImage::Delete3DBuffers() {
    registry->Remove3DData(this);
}

void MemoryImage::DeleteExtraBuffers() {
    // The software side goes first: it may call GetBits, which can need the texture while it is
    // still there.
    DeleteSWBuffers();
    Delete3DBuffers();
}

void MemoryImage::ReInit() {
    // Palettize comes before the purge because it may call GetBits, which would bring back pixels
    // just freed.
    if (paletteRequested)
        Palettize();
    if (purgeRequested)
        PurgeBits();
}

// Needs both the pixels and a per-pixel native copy, so it must not be called in palette form. Red
// 255 at alpha 128 is stored as 128 in an 8-bit channel and comes back as 254, which already fails
// the test.
bool MemoryImage::PixelsRoundTripThroughNative() const {
    const size_t count = PixelCount();
    for (size_t i = 0; i < count; ++i) {
        if (NativeToArgb(nativeAlphaData[i], nativeFormat) != bits[i])
            return false;
    }
    return true;
}

bool MemoryImage::TextureGivesExactPixels() {
    return textureData && registry->readTextureHook && registry->textureIsExactHook &&
           registry->textureIsExactHook(this);
}

void MemoryImage::PurgeBits() {
    // Set before any early return, so that a purge refused now is tried again by ReInit.
    purgeRequested = true;

    // Pixels are only ever freed when the form that stays behind gives them
    // back exactly: a premultiplied or 16-bit copy would degrade them.
    if (registry->Is3DAccelerated()) {
        if (!TextureGivesExactPixels())
            return;
        // GetBits prefers the native copy to the texture: drop a lossy one.
        if (bits && nativeAlphaData && !palette && !PixelsRoundTripThroughNative()) {
            nativeAlphaData.reset();
            rlAdditiveData.reset();
        }
    } else {
        // Neither pixels nor indices are left, so there is nothing to free.
        if (!bits && !colorIndices)
            return;
        if (bits && !palette) {
            // Builds the native copy if needed; without a display there is none, and the pixels
            // stay.
            if (!GetNativeAlphaData(registry->GetDisplay()))
                return;
            if (!PixelsRoundTripThroughNative())
                return;
        }
    }

    bits.reset();
    if (palette && TextureGivesExactPixels()) {
        // The texture gives the picture back; the colour-indexed native
        // table cannot outlive the indices it is read through.
        nativeAlphaData.reset();
        rlAdditiveData.reset();
        FreePaletteForm();
    }
}

bool MemoryImage::Palettize() {
    CommitBits();
    if (palette)
        return true;
    uint32_t* p = GetBits();
    if (!p)
        return false;
    const size_t count = PixelCount();
    colorIndices.reset(new uint8_t[count ? count : 1]);
    palette.reset(new uint32_t[256]());
    if (BuildExactPalette(p, count, colorIndices.get(), palette.get())) {
        bits.reset();
        // A native copy made so far has one word per pixel and would be misread as a colour table
        // from here on.
        nativeAlphaData.reset();
        paletteRequested = true;
        return true;
    }
    // Too many colours: the pixels were not touched, and clearing the request keeps ReInit from
    // trying again.
    FreePaletteForm();
    paletteRequested = false;
    return false;
}

int MemoryImage::GetPixelFormatCode() const {
    // Only a mode forced to fully opaque selects the format without alpha. Pixels that CommitBits
    // merely found to be opaque still use the ARGB code.
    return (forcedMode && !hasAlpha && !hasTrans) ? kPixelFormat888 : kPixelFormat8888;
}

}  // namespace Orvo
