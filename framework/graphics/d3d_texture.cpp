/*
 * Keeps an image's pixels in device textures and can bring them back. CreateImageTexture gives the
 * image a TextureData record on first use, adds the image to the renderer's textured-image set
 * under the display lock, and lets the record upload itself unless it is current. The upload picks
 * one texture format, cuts the image into a grid of power-of-two pieces and fills each through
 * CopyImageToTexture. Drawing code then asks GetTextureAndRegion for the piece under a source
 * point. RecoverBits runs the copy backwards, and ReleaseImageTexture undoes the registration and
 * deletes the record.
 */
#include "framework/graphics/d3d_texture.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"

namespace Orvo {

using namespace Platform;

// ---- piece sizes ------------------------------------------------------------------

namespace {

// Gives 1 for zero and negative input, and an exact power of two comes back unchanged. The shift
// would overflow for input above 2^30, so callers cap the side first.
int NextPowerOfTwo(int i) {
    int p = 1;
    while (p < i)
        p <<= 1;
    return p;
}

bool IsPowerOfTwo(int i) { return i > 0 && (i & (i - 1)) == 0; }

// The ordinary piece size of each image side 0-1023: one power-of-two piece
// when it wastes at most 64 pixels, else a smaller power of two whose
// remainder is small or itself a power of two.
const std::array<int, 1024>& PieceSizeTable() {
    // Built once, on the first call, and shared by later lookups.
    static const std::array<int, 1024> table = [] {
        std::array<int, 1024> t{};
        for (int i = 0; i < 1024; ++i) {
            const int p = NextPowerOfTwo(i);
            // 450 takes a single 512 piece because only 62 pixels are wasted; 300 would waste 212
            // and goes on to the search below.
            if (p - i <= 64) {
                t[size_t(i)] = p;
                continue;
            }
            int c = p / 2;
            // Halving stops at 64 at the latest, since a remainder of 64 is always below 64. 300
            // stays at 256 (remainder 44), 384 stays at 256 (remainder 128, a power of two), while
            // 600 leaves 88 at 512, 256 and 128 and ends at 64 with remainder 24.
            while (i % c >= 64 && !IsPowerOfTwo(i % c))
                c /= 2;
            t[size_t(i)] = c;
        }
        return t;
    }();
    return table;
}

// The 0 for an unknown format matters to CopyImageToTexture, which compares this value with the
// locked texture's own pixel size before it writes.
int BytesPerPixel(int format) {
    switch (format) {
    case kTextureFormatA8R8G8B8: return 4;
    case kTextureFormatA4R4G4B4:
    case kTextureFormatR5G6B5: return 2;
    case kTextureFormatPalette8: return 1;
    default: return 0;
    }
}

}  // namespace

// Sides beyond the table use the entry for 1023, which is 1024, so a larger image is cut into 1024
// pieces if the device limit allows them.
int TexturePieceSize(int size) {
    return PieceSizeTable()[size_t(std::clamp(size, 0, 1023))];
}

// Keeps the top four bits of each channel and drops the rest without rounding: 0xFF8040C0 becomes
// 0xF84C.
uint16_t ArgbToA4R4G4B4(uint32_t c) {
    return uint16_t(((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F));
}

// Alpha is lost here, which is why CreateTextures picks this format just for images without alpha
// or transparency. 0xFF8040C0 becomes 0x8218.
uint16_t ArgbToR5G6B5(uint32_t c) {
    return uint16_t(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

// The low four bits of each channel stay zero, so 0xF84C returns as 0xF08040C0: an opaque pixel
// comes back with alpha 0xF0, not 0xFF.
uint32_t A4R4G4B4ToArgb(uint16_t t) {
    return uint32_t(t >> 12) << 28 | uint32_t((t >> 8) & 15) << 20 | uint32_t((t >> 4) & 15) << 12 |
           uint32_t(t & 15) << 4;
}

// Alpha is set to opaque because the texel holds none. White does not survive the round trip
// exactly: 0xFFFF gives 0xFFF8FCF8.
uint32_t R5G6B5ToArgb(uint16_t t) {
    return 0xFF000000u | uint32_t(t >> 11) << 19 | uint32_t((t >> 5) & 63) << 10 | uint32_t(t & 31) << 3;
}

// Turns a wanted size into a texture size in place. With powerOfTwo a side is rounded up to cover
// the whole request; without it the piece table may return a smaller side, and the caller must
// then use several pieces. The small-piece flag returns before the minimum and aspect limits are
// applied.
void D3DInterface::GetBestTextureDimensions(int& width, int& height, bool powerOfTwo, uint32_t textureFlags) {
    if (textureFlags & kTextureSmallPieces) {
        width = 64;
        height = 64;
        return;
    }
    if (powerOfTwo || (textureFlags & kTextureMinSubdivide)) {
        width = width >= gMaxTextureWidth ? gMaxTextureWidth : NextPowerOfTwo(width);
        height = height >= gMaxTextureHeight ? gMaxTextureHeight : NextPowerOfTwo(height);
    } else {
        width = width >= gMaxTextureWidth ? gMaxTextureWidth : TexturePieceSize(width);
        height = height >= gMaxTextureHeight ? gMaxTextureHeight : TexturePieceSize(height);
    }
    width = std::max(width, gMinTextureWidth);
    height = std::max(height, gMinTextureHeight);
    // int64 so that an aspect of 65536 cannot overflow.
    if (height < width) {
        // Only the shorter side grows, so the wanted area stays covered. With an aspect limit of
        // 8, 256 x 16 becomes 256 x 32.
        while (int64_t(gMaxTextureAspect) * height < width)
            height *= 2;
    } else if (width < height) {
        while (int64_t(gMaxTextureAspect) * width < height)
            width *= 2;
    }
}

// ---- the record ---------------------------------------------------------------------

void TextureData::ReleaseTextures() {
    pieces.clear();
    videoMemory = 0;
    palette.reset();
}

// Only the layout is made here; the textures stay null until CreateTextures fills them in. Without
// special flags and with device limits that allow it, a 300 x 100 image gets 256 x 128 pieces in
// two columns and one row. The second column has 44 pixels left to hold, so its texture shrinks to
// 64 x 128.
void TextureData::CreateTextureDimensions(MemoryImage* image) {
    const int w = image->width, h = image->height;
    pieces.clear();
    columns = rows = 0;
    if (w <= 0 || h <= 0)
        return;
    pieceWidth = w;
    pieceHeight = h;
    D3DInterface::GetBestTextureDimensions(pieceWidth, pieceHeight, false, textureFlags);

    int lastColW = pieceWidth, lastColH = pieceHeight;
    if (w % pieceWidth != 0) {
        lastColW = w % pieceWidth;
        lastColH = pieceHeight;
        D3DInterface::GetBestTextureDimensions(lastColW, lastColH, true, textureFlags);
    }
    int lastRowW = pieceWidth, lastRowH = pieceHeight;
    if (h % pieceHeight != 0) {
        lastRowW = pieceWidth;
        lastRowH = h % pieceHeight;
        D3DInterface::GetBestTextureDimensions(lastRowW, lastRowH, true, textureFlags);
    }
    int cornerW = lastColW, cornerH = lastRowH;
    D3DInterface::GetBestTextureDimensions(cornerW, cornerH, true, textureFlags);

    // Rounded up, so that a partly filled last column or row still gets its pieces. The grid step
    // remains pieceWidth x pieceHeight even where an edge texture is smaller.
    columns = (w + pieceWidth - 1) / pieceWidth;
    rows = (h + pieceHeight - 1) / pieceHeight;
    pieces.assign(size_t(columns) * size_t(rows), TextureDataPiece{nullptr, pieceWidth, pieceHeight});
    for (int r = 0; r < rows; ++r) {
        TextureDataPiece& p = pieces[size_t(r * columns + columns - 1)];
        p.width = lastColW;
        p.height = lastColH;
    }
    for (int c = 0; c < columns; ++c) {
        TextureDataPiece& p = pieces[size_t((rows - 1) * columns + c)];
        p.width = lastRowW;
        p.height = lastRowH;
    }
    // Must come after both loops: the last-row loop has just overwritten the size that the
    // last-column loop gave to this shared piece.
    pieces.back().width = cornerW;
    pieces.back().height = cornerH;
    maxU = float(w) / float(pieceWidth);
    maxV = float(h) / float(pieceHeight);
}

// Format 0 marks a record without usable textures. It never counts as current, so a failed upload
// is tried again at the next check.
bool TextureData::IsCurrent(const MemoryImage* image) const {
    return format != 0 && width == image->width && height == image->height && changeCount == image->changeCount &&
           textureFlags == image->textureFlags;
}

void TextureData::CheckCreateTextures(MemoryImage* image, D3DInterface& renderer) {
    if (!IsCurrent(image))
        CreateTextures(image, renderer);
}

void TextureData::CreateTextures(MemoryImage* image, D3DInterface& renderer) {
    renderer.BeforeTextureChange();
    image->DeleteSWBuffers();
    image->CommitBits();
    // An image that cannot give its pixels (a surface that cannot be read
    // back, such as the 3D frame itself) has nothing to upload.
    if (!(image->palette && image->colorIndices) && image->GetBits() == nullptr) {
        format = 0;
        return;
    }

    // An opaque image takes 16-bit 5-6-5 where the device offers it, unless its flags demand
    // 8-8-8-8. A usable palette overrides that choice further down, and the 4-4-4-4 flag has
    // effect only while 8-8-8-8 is still the choice.
    int chosen = kTextureFormatA8R8G8B8;
    if (!image->hasAlpha && !image->hasTrans && (gTextureFormats & kTextureFormatR5G6B5) &&
        !(image->textureFlags & kTextureA8R8G8B8))
        chosen = kTextureFormatR5G6B5;

    std::shared_ptr<TexturePalette> newPalette;
    if (image->palette && image->colorIndices && (gTextureFormats & kTextureFormatPalette8)) {
        PaletteEntry entries[256];
        for (int i = 0; i < 256; ++i) {
            const uint32_t c = image->palette[size_t(i)];
            entries[i] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
        }
        if (renderer.device->CreatePalette(entries, newPalette) == D3DCode::Ok && newPalette)
            chosen = kTextureFormatPalette8;
        else
            gTextureFormats &= ~uint32_t(kTextureFormatPalette8);  // for the rest of the run
    }

    if (chosen == kTextureFormatA8R8G8B8) {
        if ((image->textureFlags & kTextureA4R4G4B4) && (gTextureFormats & kTextureFormatA4R4G4B4))
            chosen = kTextureFormatA4R4G4B4;
        else if (!(gTextureFormats & kTextureFormatA8R8G8B8))
            chosen = kTextureFormatA4R4G4B4;
    }

    bool create = false;
    // When size, format and flags are unchanged the existing textures are kept and just refilled,
    // so a mere pixel change costs no new textures. Otherwise the layout is rebuilt from nothing.
    if (width != image->width || height != image->height || format != chosen ||
        textureFlags != image->textureFlags || pieces.empty() || !pieces.front().texture) {
        ReleaseTextures();
        format = chosen;
        textureFlags = image->textureFlags;
        CreateTextureDimensions(image);
        create = true;
    }
    // Set only after the possible ReleaseTextures above, which would reset it.
    palette = newPalette;

    const int bpp = BytesPerPixel(format);
    videoMemory = palette ? 1024 : 0;
    // Runs in step with the row-major order of the pieces, since both loops advance by the grid
    // step used to count columns and rows.
    size_t index = 0;
    for (int y = 0; y < image->height; y += pieceHeight) {
        for (int x = 0; x < image->width; x += pieceWidth, ++index) {
            TextureDataPiece& piece = pieces[index];
            if (create || !piece.texture) {
                piece.texture = renderer.CreateTextureSurface(piece.width, piece.height, format);
                if (!piece.texture) {
                    // Leaves the record not current and makes CreateImageTexture return false. The
                    // next attempt sees a format mismatch and rebuilds all the pieces.
                    format = 0;
                    return;
                }
            }
            // A new palette reaches existing pieces too, so they show the
            // image's current colours.
            if (palette)
                piece.texture->SetPalette(palette);
            videoMemory += piece.width * piece.height * bpp;
            renderer.CopyImageToTexture(image, piece.texture.get(), x, y, piece.width, piece.height, format);
        }
    }
    // Recorded last, after the pieces have been gone through, because these values are what
    // IsCurrent and RecoverBits compare with the image.
    width = image->width;
    height = image->height;
    changeCount = image->changeCount;
}

// The point must lie inside the image, as the index is not checked. A region crossing a piece
// border is cut there, and the caller has to ask again for the rest: with 256-wide pieces, x = 250
// and w = 30 give w = 6, u1 = 250/256 and u2 = 1. The cut uses the texture's size, not the part
// filled with image pixels, so the region must not reach past the image either.
Texture3D* TextureData::GetTextureAndRegion(int x, int y, int& w, int& h, float& u1, float& v1, float& u2,
                                            float& v2) const {
    const size_t index = size_t((y / pieceHeight) * columns + x / pieceWidth);
    const int ox = x % pieceWidth, oy = y % pieceHeight;
    const TextureDataPiece& piece = pieces[index];
    const int right = std::min(ox + w, piece.width);
    const int bottom = std::min(oy + h, piece.height);
    w = right - ox;
    h = bottom - oy;
    u1 = float(ox) / float(piece.width);
    v1 = float(oy) / float(piece.height);
    u2 = float(right) / float(piece.width);
    v2 = float(bottom) / float(piece.height);
    return piece.texture.get();
}

// ---- the renderer's entry points ---------------------------------------------------

bool D3DInterface::CreateImageTexture(MemoryImage* image) {
    if (!device || !image)
        return false;
    auto* record = static_cast<TextureData*>(image->textureData);
    bool created = false;
    bool purge = false;
    if (!record) {
        record = new TextureData;
        record->renderer = this;
        image->textureData = record;
        // The purge request is noted now but carried out only after the upload, which still needs
        // the pixels. It applies just to the call that creates the record.
        purge = image->purgeRequested;
        created = true;
        std::lock_guard<RecursiveLock> guard(TexturedImagesLock(image));
        texturedImages.insert(image);
    }
    record->CheckCreateTextures(image, *this);
    if (created && purge)
        image->PurgeBits();
    return record->format != 0;
}

void D3DInterface::RemoveImageTexture(MemoryImage* image) { ReleaseImageTexture(image); }

// Insertion and removal both get their lock here, so they agree on which one guards the set: the
// renderer's own registry if it has one, else the image's.
RecursiveLock& D3DInterface::TexturedImagesLock(MemoryImage* image) {
    return (registry ? registry : image->GetRegistry())->GetDisplayLock();
}

void ReleaseImageTexture(MemoryImage* image) {
    if (!image)
        return;
    // Held before the record is read, so two threads releasing the same image cannot both delete
    // it. The owner's lock taken below may be this same one, which works because the lock is
    // recursive.
    std::lock_guard<RecursiveLock> imageGuard(image->GetRegistry()->GetDisplayLock());
    auto* record = static_cast<TextureData*>(image->textureData);
    if (!record)
        return;
    if (D3DInterface* owner = record->renderer) {
        std::lock_guard<RecursiveLock> setGuard(owner->TexturedImagesLock(image));
        owner->texturedImages.erase(image);
    }
    image->textureData = nullptr;
    delete record;
}

std::shared_ptr<Texture3D> D3DInterface::CreateTextureSurface(int w, int h, int format) {
    // Texture stage 0 is unbound before a new texture is made; if that fails, no texture is
    // created.
    if (CheckDXError("SetTexture NULL", device->SetTexture(0, nullptr)))
        return nullptr;
    std::shared_ptr<Texture3D> texture;
    if (device->CreateTexture(w, h, uint32_t(format), texture) != D3DCode::Ok)
        return nullptr;
    return texture;
}

void D3DInterface::CopyImageToTexture(MemoryImage* image, Texture3D* texture, int x, int y, int w, int h,
                                      int format) {
    if (!texture)
        return;
    TextureLock lock;
    if (CheckDXError("Lock Texture", texture->Lock(lock)))
        return;
    // Clips the piece to the image. For a 300-wide image and a 64-wide piece at x = 256, cw is 44:
    // column 44 repeats column 43, and columns 45 to 63 are not written. The repeated edge keeps a
    // filtered sample at the border from mixing in unwritten texels.
    const int cw = w >= image->width - x ? image->width - x : w;
    const int ch = h >= image->height - y ? image->height - y : h;
    const bool extraColumn = cw < w, extraRow = ch < h;
    // The lock's size bounds every write, whatever the caller asked for.
    const int bpp = BytesPerPixel(format);
    // A size or format mismatch skips the writing but still reaches the Unlock below.
    if (cw > 0 && ch > 0 && cw + extraColumn <= lock.width && ch + extraRow <= lock.height &&
        bpp == TextureBytesPerPixel(lock.format)) {
        const bool paletted = image->palette && image->colorIndices;
        const uint32_t* bits = paletted ? nullptr : image->GetBits();
        const int imageWidth = image->width;
        for (int row = 0; row < ch && (paletted || bits); ++row) {
            uint8_t* out = lock.pixels + size_t(row) * size_t(lock.pitch);
            const size_t srcIndex = size_t(y + row) * size_t(imageWidth) + size_t(x);
            for (int col = 0; col < cw + (extraColumn ? 1 : 0); ++col) {
                const int c = std::min(col, cw - 1);  // the extra column repeats the last pixel
                const size_t i = srcIndex + size_t(c);
                if (format == kTextureFormatPalette8) {
                    out[col] = paletted ? image->colorIndices[i] : 0;
                    continue;
                }
                const uint32_t argb = paletted ? image->palette[image->colorIndices[i]] : bits[i];
                if (format == kTextureFormatA8R8G8B8) {
                    std::memcpy(out + 4 * col, &argb, 4);
                } else {
                    const uint16_t t = format == kTextureFormatA4R4G4B4 ? ArgbToA4R4G4B4(argb) : ArgbToR5G6B5(argb);
                    std::memcpy(out + 2 * col, &t, 2);
                }
            }
        }
        // Copies a full pitch of the last written row, so the extra column's texel is carried into
        // the corner as well.
        if (extraRow)
            std::memcpy(lock.pixels + size_t(ch) * size_t(lock.pitch), lock.pixels + size_t(ch - 1) * size_t(lock.pitch),
                        size_t(lock.pitch));
    }
    CheckDXError("Texture Unlock", texture->Unlock());
}

// Writes into the image's existing bits, and only if the record matches its size and change count.
// False after a failed lock can leave earlier pieces already written. Pixels from 16-bit textures
// return with reduced precision.
bool D3DInterface::RecoverBits(MemoryImage* image) {
    const auto* record = static_cast<const TextureData*>(image->textureData);
    if (!record || record->changeCount != image->changeCount || !image->bits || record->format == 0 ||
        record->width != image->width || record->height != image->height)
        return false;
    uint32_t* bits = image->bits.get();
    for (int r = 0; r < record->rows; ++r) {
        for (int c = 0; c < record->columns; ++c) {
            const TextureDataPiece& piece = record->pieces[size_t(r * record->columns + c)];
            if (!piece.texture)
                return false;
            TextureLock lock;
            if (CheckDXError("Lock Texture", piece.texture->Lock(lock)))
                return false;
            const int x0 = c * record->pieceWidth, y0 = r * record->pieceHeight;
            // Limits the copy to real image pixels, leaving out the repeated edge column and row.
            const int cw = std::min(piece.width, image->width - x0);
            const int ch = std::min(piece.height, image->height - y0);
            PaletteEntry entries[256] = {};
            if (record->format == kTextureFormatPalette8 && piece.texture->GetPalette())
                piece.texture->GetPalette()->GetEntries(entries);
            for (int row = 0; row < ch; ++row) {
                const uint8_t* in = lock.pixels + size_t(row) * size_t(lock.pitch);
                uint32_t* out = bits + size_t(y0 + row) * size_t(image->width) + size_t(x0);
                for (int col = 0; col < cw; ++col) {
                    switch (record->format) {
                    case kTextureFormatA8R8G8B8: std::memcpy(&out[col], in + 4 * col, 4); break;
                    case kTextureFormatPalette8: {
                        const PaletteEntry& e = entries[in[col]];
                        // The flags byte carries alpha, matching how CreateTextures filled the
                        // palette entries.
                        out[col] = uint32_t(e.flags) << 24 | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
                        break;
                    }
                    default: {
                        uint16_t t;
                        std::memcpy(&t, in + 2 * col, 2);
                        out[col] = record->format == kTextureFormatA4R4G4B4 ? A4R4G4B4ToArgb(t) : R5G6B5ToArgb(t);
                    }
                    }
                }
            }
            CheckDXError("Texture Unlock", piece.texture->Unlock());
        }
    }
    return true;
}

}  // namespace Orvo
