/*
 * Checks system fonts from two sides: the numbers they report (sizes, advances, heights) and the
 * pixels they produce. Most drawing tests send text through a Graphics context into an image that
 * records the blit it receives, then compare that copy with the font's own metrics. The paragraph
 * test instead renders into a real memory image, recomputes the line breaks from the font's widths
 * and looks for ink of the right colour in each line. Its render then goes through a small PNG
 * encoder, so that it can be kept for viewing.
 */
#include "framework/fonts/sys_font.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "tests/support/temp_dir.hpp"

using namespace Orvo;

namespace {

// ------------------------------------------------------------ PNG output

// A minimal PNG writer for looking at test renders: 8-bit RGBA, the image
// data in stored (uncompressed) deflate blocks.
uint32_t Crc32(const std::string& bytes) {
    // Built once, on the first call. Entry n is the remainder of the single byte n, worked out low
    // bit first: 128 shifts down to 1 in seven steps, and the eighth gives 0xEDB88320.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Starting from all ones makes leading zero bytes count; from zero they would leave the
    // register unchanged. With the final inversion, empty input gives 0.
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutBE32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

// The length field counts the data alone, while the checksum covers type and data. The type must
// supply four characters, since exactly four are read from it.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBE32(out, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutBE32(out, Crc32(body));
}

std::string EncodePng(MemoryImage& image) {
    const int w = image.GetWidth(), h = image.GetHeight();
    const uint32_t* bits = image.GetBits();
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < w; ++x) {
            // Pixels are ARGB words but PNG wants the bytes R, G, B, A, so 0xFF0AC81E goes out as
            // 0A C8 1E FF.
            const uint32_t p = bits[y * w + x];
            raw += char((p >> 16) & 0xFF);
            raw += char((p >> 8) & 0xFF);
            raw += char(p & 0xFF);
            raw += char(p >> 24);
        }
    }
    // The zlib header. Read as one big-endian number, 0x7801 is 31 * 991, and readers check that
    // it divides by 31.
    std::string z = "\x78\x01";
    // Adler-32 over the unpacked bytes, filter bytes included: a is one plus their sum, b the sum
    // of every a so far. Reducing at each byte keeps both far from overflow.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block has a 16-bit length, hence the step of 65535. A 320 x 200 image has 200 *
    // 1281 = 256200 raw bytes and takes four blocks, the last of 59595. The pos == 0 test still
    // emits one final block when there is no data.
    for (size_t pos = 0; pos == 0 || pos < raw.size(); pos += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        // Bit 0 marks the last block, and the zero type bits above it mean stored. The length
        // follows low byte first, then its complement as a check.
        z += char(pos + n >= raw.size() ? 1 : 0);
        z += char(n & 0xFF);
        z += char(n >> 8);
        z += char(~n & 0xFF);
        z += char((~n >> 8) & 0xFF);
        z += raw.substr(pos, n);
    }
    // The checksum is big-endian, unlike the block lengths before it.
    PutBE32(z, (b << 16) | a);

    std::string ihdr;
    PutBE32(ihdr, uint32_t(w));
    PutBE32(ihdr, uint32_t(h));
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", "");
    return png;
}

// ------------------------------------------------------------ capture

// Keeps a copy of the last image blitted into it: the temporary image a
// system font draws through.
class CaptureImage : public Image {
public:
    CaptureImage() {
        width = 1000;
        height = 1000;
    }
    // Takes over the whole source image, not just srcRect. If the source is not a MemoryImage, the
    // assertion returns before anything is recorded, so the previous capture and the blit count
    // stay as they were.
    void Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color, int) override {
        auto* src = dynamic_cast<MemoryImage*>(source);
        ASSERT_NE(src, nullptr);
        ++blits;
        atX = x;
        atY = y;
        part = srcRect;
        tint = color;
        w = src->GetWidth();
        h = src->GetHeight();
        // A copy, so that tests can read the pixels after the drawing call has finished with its
        // image.
        pixels.assign(src->GetBits(), src->GetBits() + size_t(w) * size_t(h));
    }
    // The index is not checked: x must be below w and y below h, or x = w would name the first
    // pixel of the next row.
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(w) + size_t(x)]; }
    // Compares the full word, alpha included, and is false before the first blit.
    bool Contains(uint32_t pixel) const {
        for (uint32_t p : pixels)
            if (p == pixel)
                return true;
        return false;
    }

    int blits = 0;
    int atX = 0, atY = 0;
    Rect part;
    Color tint;
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
};

bool IsWhite(uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; }

}  // namespace

TEST(SysFont, PointSizesConvertAt96Dpi) {
    struct Case {
        int points, pixels;
    };
    // Points times 96 / 72, rounded to the nearest pixel: 8 gives 10.67 and so 11, 10 gives 13.33
    // and so 13. Negative sizes mirror the positive ones, so -8 gives -11.
    const Case cases[] = {{8, 11}, {10, 13}, {12, 16}, {14, 19}, {3, 4}, {0, 0}, {-8, -11}};
    for (const Case& c : cases)
        EXPECT_EQ(PointsToPixels(c.points, 96), c.pixels) << c.points;
}

TEST(SysFont, WindowsCodePageBytesMapToUnicode) {
    EXPECT_EQ(Cp1252ToUnicode('A'), 0x41u);
    EXPECT_EQ(Cp1252ToUnicode(0x80), 0x20ACu);  // euro sign
    EXPECT_EQ(Cp1252ToUnicode(0x93), 0x201Cu);  // left double quote
    EXPECT_EQ(Cp1252ToUnicode(0x81), 0u);       // unassigned
    EXPECT_EQ(Cp1252ToUnicode(0xE9), 0xE9u);    // e acute
}

TEST(SysFont, GameFaceNamesFindAFaceWithMetrics) {
    // The last name matches no face and carries a style suffix; it must still end up with a usable
    // face and metrics.
    for (const char* face : {"Tahoma", "Arial", "Arial Unicode MS", "Courier New", "No Such Face:bold"}) {
        SCOPED_TRACE(face);
        SysFont f(face, nullptr, 8, kAnsiCharSet);
        EXPECT_FALSE(f.GetFacePath().empty());
        EXPECT_EQ(f.GetPixelSize(), 11);
        EXPECT_GT(f.GetAscent(), 5);
        EXPECT_GT(f.GetDescent(), 0);
        EXPECT_EQ(f.GetLineSpacing(), f.GetHeight());
        EXPECT_EQ(f.GetTopPadding(), 0);
        EXPECT_GT(f.CharWidth('W'), 0);
    }
    // A monospaced face for the typewriter name.
    SysFont mono("Courier New", 10);
    // The narrowest and widest letters agree only if a fixed-pitch face was chosen.
    EXPECT_EQ(mono.CharWidth('i'), mono.CharWidth('W'));
}

TEST(SysFont, WidthsAreSumsOfAdvancesUnchangedByShadowAndBold) {
    SysFont f("Arial", 12);
    const std::string text = "Hello, World! \x80\xE9";
    int sum = 0;
    for (char c : text)
        sum += f.CharWidth(c);
    EXPECT_EQ(f.TextWidth(text), sum);
    // Pairs get no kerning, which is why the plain sum of advances above can equal the text width.
    EXPECT_EQ(f.KernedCharWidth('V', 'A'), f.CharWidth('V'));
    EXPECT_EQ(f.TextWidth(""), 0);
    EXPECT_EQ(f.CharWidth('\n'), 0);
    EXPECT_GT(f.CharWidth('W'), f.CharWidth('i'));

    // The flags widen the drawn image but must not change the advances, or layout would shift when
    // an effect is switched on.
    f.drawShadow = true;
    f.simulateBold = true;
    EXPECT_EQ(f.TextWidth(text), sum);

    SysFont bold("Arial", 12, true);
    EXPECT_GE(bold.TextWidth(text), sum);
}

TEST(SysFont, CloneKeepsFaceAndMetricsButNotShadowOrBold) {
    SysFont f("Tahoma", 14, false, true, true);
    f.drawShadow = true;
    f.simulateBold = true;
    std::unique_ptr<Font> copy(f.Clone());
    auto* c = dynamic_cast<SysFont*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetFacePath(), f.GetFacePath());
    EXPECT_EQ(c->GetAscent(), f.GetAscent());
    EXPECT_EQ(c->GetHeight(), f.GetHeight());
    EXPECT_EQ(c->TextWidth("Clone me"), f.TextWidth("Clone me"));
    EXPECT_FALSE(c->drawShadow);
    EXPECT_FALSE(c->simulateBold);
}

TEST(SysFont, SizesWithoutPixelsMakeAFontThatDrawsNothing) {
    SysFont f("Arial", 0);
    EXPECT_EQ(f.GetHeight(), 0);
    EXPECT_EQ(f.TextWidth("abc"), 0);
    CaptureImage dest;
    Graphics g(&dest);
    g.SetFont(&f);
    // A zero-sized font must skip the blit altogether, not send an empty image.
    g.DrawString("abc", 0, 10);
    EXPECT_EQ(dest.blits, 0);

    SysFont huge("Arial", 100000);  // cut to a sane size
    // At 96 dpi the request would be 133333 pixels.
    EXPECT_EQ(huge.GetPixelSize(), 1024);
}

TEST(SysFont, DrawsTheCoverageAsAlphaInTheTextColour) {
    SysFont f("Arial", 20);
    CaptureImage dest;
    Graphics g(&dest);
    // The translation adds to the text position: x is 5 + 10 = 15, and the baseline is 7 + 30 =
    // 37, with the image's top one ascent above it.
    g.Translate(5, 7);
    g.SetFont(&f);
    g.SetColor(Color(10, 200, 30, 77));  // the alpha of the colour is not used
    g.DrawString("IH", 10, 30);

    ASSERT_EQ(dest.blits, 1);
    EXPECT_EQ(dest.w, f.TextWidth("IH"));
    EXPECT_EQ(dest.h, f.GetHeight());
    EXPECT_EQ(dest.atX, 15);
    EXPECT_EQ(dest.atY, 37 - f.GetAscent());
    EXPECT_EQ(dest.tint, Color::White);  // not tinting: the image carries the colour
    EXPECT_TRUE(dest.Contains(0xFF0AC81Eu));  // fully covered: opaque text colour
    EXPECT_TRUE(dest.Contains(0u));           // uncovered: fully transparent
    // Pixels without coverage must be zero in every channel, not the text colour with alpha 0.
    for (uint32_t p : dest.pixels) {
        if ((p >> 24) == 0) {
            EXPECT_EQ(p, 0u);
        }
    }
}

TEST(SysFont, ShadowIsBlackUnderTheTextAndKeepsItsLastColumnAndRow) {
    SysFont f("Arial", 12, false, false, true);  // the underline spans the whole advance
    f.drawShadow = true;
    CaptureImage dest;
    Graphics g(&dest);
    g.SetFont(&f);
    g.SetColor(Color(255, 255, 255));
    const std::string text = "Shadow";
    const int w = f.TextWidth(text);
    g.DrawString(text, 0, 20);

    ASSERT_EQ(dest.blits, 1);
    // The shadow lies one pixel right and down, so the image needs one more column and row than
    // the text.
    ASSERT_EQ(dest.w, w + 1);
    ASSERT_EQ(dest.h, f.GetHeight() + 1);
    EXPECT_TRUE(dest.Contains(0xFF000000u));
    EXPECT_TRUE(dest.Contains(0xFFFFFFFFu));
    // Column w lies just past the advance, so opaque black there can come only from the
    // underline's shadow.
    bool lastColumnShadow = false;
    for (int y = 0; y < dest.h; ++y)
        lastColumnShadow |= dest.At(w, y) == 0xFF000000u;
    EXPECT_TRUE(lastColumnShadow) << "the underline's shadow reaches column " << w;

    // Simulated bold adds a further column on the right, which moves the shadow's last column to w
    // + 1.
    f.simulateBold = true;
    g.DrawString(text, 0, 20);
    EXPECT_EQ(dest.w, w + 2);
    bool boldLastColumn = false;
    for (int y = 0; y < dest.h; ++y)
        boldLastColumn |= dest.At(w + 1, y) == 0xFF000000u;
    EXPECT_TRUE(boldLastColumn);
}

TEST(SysFont, NothingIsDrawnIntoTheEmptyImageButHeightsStillMeasure) {
    SysFont f("Tahoma", 10);
    MemoryImage dest;
    dest.Create(200, 100);
    Graphics g(&dest);
    g.SetFont(&f);
    const std::string text = "Measured on a scratch context that draws nothing at all";
    const int measured = g.GetWordWrappedHeight(120, text);
    // Measuring and drawing must agree on the height; the box's own height of 0 does not limit the
    // text.
    EXPECT_EQ(g.WriteWordWrapped(Rect(0, 0, 120, 0), text), measured);
    EXPECT_GT(measured, 2 * f.GetLineSpacing());
}

TEST(SysFont, WrappedColourCodedParagraphRendersWhereTheMetricsSay) {
    SysFont f("Arial", 12);
    MemoryImage dest;
    dest.Create(320, 200);
    Graphics g(&dest);
    // Everything that is not white is counted as ink below, so the background has to be filled
    // before the text is drawn.
    g.SetColor(Color::White);
    g.FillRect(0, 0, 320, 200);
    g.SetFont(&f);
    g.SetColor(Color(0, 0, 0));

    const Rect box(10, 10, 300, 0);
    const std::string text =
        "The ^D00000^quick red fox^oldclr^ jumps over the ^0000D0^lazy blue dog^oldclr^ and keeps on running "
        "until this paragraph has wrapped onto several lines of text.";
    const int used = g.WriteWordWrapped(box, text);
    // The colour codes inside the text must not leave their colour behind in the context.
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0));

    // The layout the font's widths give: greedy lines of whole words.
    struct Word {
        std::string plain;
        int colour;  // 0 black, 1 red, 2 blue
    };
    // These are the words of the text above without its colour codes, in the same order; a change
    // to one needs the same change in the other.
    const std::vector<Word> words = {
        {"The", 0},  {"quick", 1},   {"red", 1},   {"fox", 1},   {"jumps", 0}, {"over", 0},
        {"the", 0},  {"lazy", 2},    {"blue", 2},  {"dog", 2},   {"and", 0},   {"keeps", 0},
        {"on", 0},   {"running", 0}, {"until", 0}, {"this", 0},  {"paragraph", 0}, {"has", 0},
        {"wrapped", 0}, {"onto", 0}, {"several", 0}, {"lines", 0}, {"of", 0}, {"text.", 0},
    };
    std::vector<int> lineOfWord;
    std::string line;
    int lines = 0;
    for (const Word& word : words) {
        const std::string candidate = line.empty() ? word.plain : line + " " + word.plain;
        // A line that fits exactly does not break, and a word at the start of a line stays there
        // even if it is too wide.
        if (!line.empty() && f.TextWidth(candidate) > box.mWidth) {
            ++lines;
            line = word.plain;
        } else {
            line = candidate;
        }
        lineOfWord.push_back(lines);
    }
    // Turns the index of the last line into a count.
    ++lines;
    ASSERT_GE(lines, 3);

    const int spacing = f.GetLineSpacing();
    // The last line adds only its ascent and descent: three lines take two spacings plus one
    // ascent and one descent.
    EXPECT_EQ(used, f.GetAscent() + lines * spacing + f.GetDescent() - spacing);

    // Every line's band holds ink; nothing lies below the last one; red and
    // blue ink lies only in the bands of the red and blue words.
    std::vector<bool> redLine(size_t(lines), false), blueLine(size_t(lines), false);
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].colour == 1)
            redLine[size_t(lineOfWord[i])] = true;
        if (words[i].colour == 2)
            blueLine[size_t(lineOfWord[i])] = true;
    }
    const uint32_t* bits = dest.GetBits();
    // The extra slot at the end collects ink above the box or below the last line, and must stay
    // empty.
    std::vector<int> ink(size_t(lines) + 1, 0);
    int red = 0, blue = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint32_t p = bits[y * 320 + x];
            if (IsWhite(p))
                continue;
            // With a spacing of 18, for example, row 27 is still in band 0 and row 28 starts band
            // 1.
            const int band = y < box.mY ? lines : std::min((y - box.mY) / spacing, lines);
            ++ink[size_t(band)];
            const int r = int((p >> 16) & 0xFF), gr = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            // The limits skip blended edge pixels: red 0xD0 at half coverage on white is about
            // (231, 127, 127), which is too pale to count.
            if (r > 150 && gr < 100 && b < 100) {
                ++red;
                EXPECT_TRUE(band < lines && redLine[size_t(band)]) << "red at row " << y;
            }
            if (b > 150 && r < 100 && gr < 100) {
                ++blue;
                EXPECT_TRUE(band < lines && blueLine[size_t(band)]) << "blue at row " << y;
            }
        }
    }
    for (int i = 0; i < lines; ++i)
        EXPECT_GT(ink[size_t(i)], 20) << "line " << i;
    EXPECT_EQ(ink[size_t(lines)], 0);
    EXPECT_GT(red, 10);
    EXPECT_GT(blue, 10);

    TestSupport::TempDir dir;
    const std::string png = EncodePng(dest);
    dir.Write("paragraph.png", png);
    const std::string back = dir.Read("paragraph.png");
    EXPECT_EQ(back.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(back.size(), png.size());
    // Only when the variable is set is the render also written to the directory it names. Nothing
    // checks that write.
    if (const char* keep = std::getenv("ORVO_KEEP_RENDERS")) {
        std::ofstream out(std::string(keep) + "/paragraph.png", std::ios::binary);
        out << png;
    }
}
