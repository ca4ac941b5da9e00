// The filtered stretched blit of MemoryImage: area averaging when reducing,
// linear interpolation when enlarging, in two separable integer passes, then
// an untinted normal blend over the destination.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/graphics/memory_image.hpp"

namespace Orvo {

namespace {

// Blue, green, red, alpha sums of one destination column.
struct Accum {
    int32_t c[4];
};

int Trunc(double v) {
    return int(v);
}

// A source column's share of one or two horizontal accumulators.
struct ColumnWeight {
    int k;        // first accumulator
    int32_t w0;   // weight into k
    int32_t w1;   // weight into k + 1
};

void AddWeighted(Accum& acc, uint32_t pixel, int32_t w) {
    acc.c[0] += int32_t(pixel & 0xFF) * w;
    acc.c[1] += int32_t((pixel >> 8) & 0xFF) * w;
    acc.c[2] += int32_t((pixel >> 16) & 0xFF) * w;
    acc.c[3] += int32_t(pixel >> 24) * w;
}

// Source pixel (x, y): from the palette form when the image has one.
struct SourceFetch {
    const uint32_t* bits = nullptr;
    const uint8_t* indices = nullptr;
    const uint32_t* palette = nullptr;
    int pitch = 0;
    uint32_t operator()(int x, int y) const {
        const size_t i = size_t(y) * size_t(pitch) + size_t(x);
        return palette ? palette[indices[i]] : bits[i];
    }
};

}  // namespace

void MemoryImage::SlowStretchBlt(MemoryImage* dest, Image* src, const Rect& destRect, const DoubleRect& srcRect) {
    src->drawn = true;
    dest->GetBits();
    MemoryImage* source = dynamic_cast<MemoryImage*>(src);
    if (!source)
        return;

    const int dw = destRect.mWidth;
    const int dh = destRect.mHeight;
    const double sx = srcRect.mX, sy = srcRect.mY, sW = srcRect.mWidth, sH = srcRect.mHeight;
    if (dw <= 0 || dh <= 0 || !(sW > 0) || !(sH > 0) || !std::isfinite(sx) || !std::isfinite(sy))
        return;

    // The whole source pixels the area touches, kept inside the image.
    int x0 = int(std::floor(sx));
    int y0 = int(std::floor(sy));
    int sw = int(std::ceil(sx - x0 + sW));
    int sh = int(std::ceil(sy - y0 + sH));
    if (x0 < 0)
        x0 = 0;
    if (y0 < 0)
        y0 = 0;
    if (int64_t(x0) + sw > source->width)
        sw = source->width - x0;
    if (int64_t(y0) + sh > source->height)
        sh = source->height - y0;
    if (sw <= 0 || sh <= 0)
        return;

    SourceFetch fetch;
    fetch.pitch = source->width;
    if (source->palette && source->colorIndices) {
        fetch.palette = source->palette.get();
        fetch.indices = source->colorIndices.get();
    } else {
        fetch.bits = source->GetBits();
    }

    const int rowLen = dw + 4;
    std::vector<Accum> horiz(size_t(rowLen) * size_t(sh), Accum{{0, 0, 0, 0}});
    std::vector<Accum> vert(size_t(rowLen) * size_t(dh + 4), Accum{{0, 0, 0, 0}});
    const int lastCol = x0 + sw - 1;

    // Horizontal pass: source rows into rows of dw + 4 accumulators;
    // accumulator k belongs to destination column k - 1. Contributions that
    // would land outside the row are dropped.
    if (dw <= sW) {
        const double scale = dw / sW;
        const double offset = 1 + (x0 - sx) * scale;
        std::vector<ColumnWeight> cols(static_cast<size_t>(sw));
        for (int i = 0; i < sw; ++i) {
            const double a = offset + i * scale;
            const double b = a + scale;
            const int ka = Trunc(a), kb = Trunc(b);
            if (ka == kb)
                cols[size_t(i)] = {ka, Trunc(scale * 257), 0};
            else
                cols[size_t(i)] = {ka, Trunc((kb - a) * 257), Trunc((b - kb) * 257)};
        }
        for (int t = 0; t < sh; ++t) {
            Accum* row = &horiz[size_t(t) * size_t(rowLen)];
            for (int i = 0; i < sw; ++i) {
                const ColumnWeight& cw = cols[size_t(i)];
                const uint32_t pixel = fetch(x0 + i, y0 + t);
                if (cw.k >= 0 && cw.k < rowLen)
                    AddWeighted(row[cw.k], pixel, cw.w0);
                if (cw.w1 != 0 && cw.k + 1 >= 0 && cw.k + 1 < rowLen)
                    AddWeighted(row[cw.k + 1], pixel, cw.w1);
            }
        }
    } else {
        const double step = dw == 1 ? sW : (sW - 1) / (dw - 1);
        struct Sample {
            int left, right;
            int32_t wl, wr;
        };
        std::vector<Sample> samples(static_cast<size_t>(dw));
        for (int j = 1; j <= dw; ++j) {
            const double s = sx + (j - 1) * step;
            int c = Trunc(s);
            int32_t wl = Trunc((1 - (s - c)) * 257);
            int32_t wr = 257 - wl;
            // Positions are sampled only inside the span: before it the first
            // pixel counts whole, at or past its last column the last does.
            if (s < x0) {
                c = x0;
                wl = 257;
                wr = 0;
            } else if (c >= lastCol) {
                if (c > lastCol)
                    wl = 257;
                c = lastCol;
                wr = 0;
            }
            samples[size_t(j - 1)] = {c, wr ? c + 1 : c, wl, wr};
        }
        for (int t = 0; t < sh; ++t) {
            Accum* row = &horiz[size_t(t) * size_t(rowLen)];
            for (int j = 1; j <= dw; ++j) {
                const Sample& sm = samples[size_t(j - 1)];
                AddWeighted(row[j], fetch(sm.left, y0 + t), sm.wl);
                if (sm.wr)
                    AddWeighted(row[j], fetch(sm.right, y0 + t), sm.wr);
            }
        }
    }

    // Vertical pass: whole accumulator rows into dh + 4 rows; row j belongs
    // to destination row j - 1.
    auto addRow = [&](int to, int from, int32_t w) {
        if (to < 0 || to >= dh + 4 || w == 0)
            return;
        Accum* dst = &vert[size_t(to) * size_t(rowLen)];
        const Accum* srcRow = &horiz[size_t(from) * size_t(rowLen)];
        for (int k = 0; k < rowLen; ++k) {
            for (int ch = 0; ch < 4; ++ch)
                dst[k].c[ch] += srcRow[k].c[ch] * w;
        }
    };
    if (dh <= sH) {
        const double scale = dh / sH;
        const double offset = 1 + (y0 - sy) * scale;
        for (int i = 0; i < sh; ++i) {
            const double a = offset + i * scale;
            const double b = a + scale;
            const int ka = int(std::floor(a)), kb = int(std::floor(b));
            if (ka == kb) {
                addRow(ka, i, Trunc(scale * 256));
            } else {
                addRow(ka, i, Trunc((kb - a) * 256));
                addRow(kb, i, Trunc((b - kb) * 256));
            }
        }
    } else {
        const double step = dh == 1 ? sH : (sH - 1) / (dh - 1);
        const double fy = sy - Trunc(sy);
        for (int j = 1; j <= dh; ++j) {
            const double s = fy + (j - 1) * step;
            int r = Trunc(s);
            int32_t wt = Trunc((1 - (s - r)) * 256);
            if (s < 0) {
                r = 0;
                wt = 256;
            } else if (r > sh - 1) {
                r = sh - 1;
                wt = 256;
            }
            const int32_t wb = 256 - wt;
            const int lower = r >= sh - 1 ? r : r + 1;
            Accum* dst = &vert[size_t(j) * size_t(rowLen)];
            const Accum* top = &horiz[size_t(r) * size_t(rowLen)];
            const Accum* bottom = &horiz[size_t(lower) * size_t(rowLen)];
            for (int k = 1; k <= dw; ++k) {
                for (int ch = 0; ch < 4; ++ch)
                    dst[k].c[ch] = top[k].c[ch] * wt + bottom[k].c[ch] * wb;
            }
        }
    }

    // Blend the filtered pixels over the destination.
    uint32_t* bits = dest->bits.get();
    for (int y = 0; y < dh; ++y) {
        const int py = destRect.mY + y;
        if (py < 0 || py >= dest->height)
            continue;
        const Accum* row = &vert[size_t(y + 1) * size_t(rowLen)];
        uint32_t* drow = bits + size_t(py) * size_t(dest->width);
        for (int x = 0; x < dw; ++x) {
            const int px = destRect.mX + x;
            if (px < 0 || px >= dest->width)
                continue;
            const Accum& acc = row[x + 1];
            const uint32_t a = std::min(uint32_t(acc.c[3]) >> 16, 255u);
            if (a == 0)
                continue;
            const uint32_t b = uint32_t(acc.c[0]) >> 16;
            const uint32_t g = uint32_t(acc.c[1]) >> 16;
            const uint32_t r = uint32_t(acc.c[2]) >> 16;
            const uint32_t d = drow[px];
            const uint32_t ia = 256 - a;
            const uint32_t ad = d >> 24;
            const uint32_t blue = (((d & 0xFF) * ia) >> 8) + ((b * a) >> 8);
            const uint32_t green = ((((d >> 8) & 0xFF) * ia) >> 8) + ((g * a) >> 8);
            const uint32_t red = ((((d >> 16) & 0xFF) * ia) >> 8) + ((r * a) >> 8);
            const uint32_t alpha = ad + ((255 - ad) * a) / 255;
            drow[px] = (alpha << 24) | (std::min(red, 255u) << 16) | (std::min(green, 255u) << 8) |
                       std::min(blue, 255u);
        }
    }
    dest->BitsChanged();
}

}  // namespace Orvo
