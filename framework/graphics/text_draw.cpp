// Text layout of the drawing context: lines with inline colour codes,
// justified in a width, and blocks word-wrapped into a rectangle. Widths come
// from the current font; drawing goes through Graphics::DrawString so the
// translation and clip apply.
//
// Colour codes, read while colorCodes is set:
//   ^RRGGBB^  the following text in that colour with the current alpha (the
//             eighth character is skipped unchecked; a non-hex digit is 0)
//   ^^        one literal caret
//   ^oldclr^  back to the colour the text started with
// A code whose second character is 'o' but that does not spell "oldclr"
// selects black. A caret too close to the end of the range to hold a code
// ends the text there.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"

namespace Orvo {

namespace {

constexpr int kCodeLength = 8;

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// The colour selected by the code starting with the caret at text[p]; the
// caller has checked that the eight characters are there.
Color ReadColorCode(const std::string& text, size_t p, int oldColor, const Color& current) {
    if (text[p + 1] == 'o') {
        if (text.compare(p + 1, 6, "oldclr") == 0)
            return Color(oldColor);
        return Color(0, 0, 0, current.GetAlpha());
    }
    int rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = HexDigit(text[p + 1 + 2 * i]) * 16 + HexDigit(text[p + 2 + 2 * i]);
    return Color(rgb[0], rgb[1], rgb[2], current.GetAlpha());
}

// Clamps [offset, offset + length) to the text; a negative length means up
// to the end.
void TextRange(const std::string& text, int offset, int length, size_t& begin, size_t& end) {
    const size_t size = text.size();
    begin = std::min(size, size_t(std::max(offset, 0)));
    if (length < 0 || size_t(length) > size - begin)
        end = size;
    else
        end = begin + size_t(length);
}

}  // namespace

namespace {

// WriteString; the width of the range is given only when asked for (a
// wrapped line drawn needs none).
int WriteRange(Graphics& g, const std::string& text, int x, int y, int width, int justification, bool draw,
               int offset, int length, int oldColor, bool widthWanted) {
    Font* font = g.GetFont();
    if (font == nullptr)
        return 0;
    if (oldColor == -1)
        oldColor = int(g.GetColor().ToInt());

    if (draw && (justification == 0 || justification == 1)) {
        const int measured = WriteRange(g, text, x, y, width, -1, false, offset, length, oldColor, true);
        if (justification == 0)
            x += (width - measured) / 2;
        else
            x += width - measured;
    }

    size_t begin, end;
    TextRange(text, offset, length, begin, end);

    std::string segment;
    int advance = 0;
    size_t p = begin;
    while (p < end) {
        const char c = text[p];
        if (c != '^' || !g.colorCodes) {
            segment += c;
            ++p;
        } else if (p + 1 < end && text[p + 1] == '^') {
            segment += '^';
            p += 2;
        } else if (p + kCodeLength > end) {
            break;
        } else {
            const Color codeColor = ReadColorCode(text, p, oldColor, g.GetColor());
            if (draw) {
                if (!segment.empty())
                    g.DrawString(segment, x + advance, y);
                g.SetColor(codeColor);
            }
            advance += font->TextWidth(segment);
            segment.clear();
            p += kCodeLength;
        }
    }
    if (draw && !segment.empty())
        g.DrawString(segment, x + advance, y);
    return widthWanted ? advance + font->TextWidth(segment) : 0;
}

}  // namespace

int Graphics::WriteString(const std::string& text, int x, int y, int width, int justification, bool draw,
                          int offset, int length, int oldColor) {
    return WriteRange(*this, text, x, y, width, justification, draw, offset, length, oldColor, true);
}

int Graphics::WriteStringLine(const std::string& text, int offset, int length, int x, int y, int width,
                              int justification, int oldColor) {
    if (offset < 0 || size_t(offset) >= text.size())
        return -1;
    const size_t rest = text.size() - size_t(offset);
    if (length < 0 || size_t(length) > rest)
        length = int(rest);
    if (length <= 0)
        return -1;
    return WriteString(text, x, y, width, justification, true, offset, length, oldColor);
}

namespace {

// One line of a word-wrapped text: its range and its offset from the top.
// A line broken at a space is drawn only where it meets the clip; one
// broken inside a word, and the last, always.
struct WrappedLine {
    size_t start = 0;
    size_t length = 0;
    int yOffset = 0;
    bool clipped = false;
};

// Where a text breaks into lines for a width, and the offset below its last
// line.
struct WrappedLayout {
    std::vector<WrappedLine> lines;
    int endOffset = 0;
};

// What a layout depends on besides the text.
struct WrapKey {
    const Font* font = nullptr;
    uint64_t measureStamp = 0;
    int width = 0;
    int lineSpacing = 0;
    int firstOffset = 0;
    bool colorCodes = false;
    bool operator==(const WrapKey&) const = default;
};

// The width WriteStringLine gives the range, or -1 where it draws nothing
// (as it says by its result).
int LineWidth(Graphics& g, const std::string& text, size_t start, size_t length) {
    if (start >= text.size() || length == 0)
        return -1;
    return g.WriteString(text, 0, 0, 0, -1, false, int(start), int(length), 0);
}

// Breaks the text into lines: at the last space (or newline) before the
// line grows wider than width, inside a word where it has none.
WrappedLayout LayOutWrapped(Graphics& g, const std::string& text, const WrapKey& key) {
    Font& font = *g.GetFont();
    WrappedLayout layout;
    int yOffset = key.firstOffset;
    const size_t size = text.size();
    size_t lineStart = 0;
    size_t lastSpace = std::string::npos;
    int lineWidth = 0;
    char previous = 0;
    bool stopped = false;

    size_t i = 0;
    while (i < size) {
        // A colour code takes no width. One cut off by the end of the text
        // ends the walk there.
        if (key.colorCodes && text[i] == '^' && (i + 1 >= size || text[i + 1] != '^')) {
            i += kCodeLength;
            continue;
        }
        const char c = text[i];
        const size_t unit = (key.colorCodes && c == '^') ? 2 : 1;
        if (c == ' ')
            lastSpace = i;
        if (c == '\n') {
            lastSpace = i;
            lineWidth = key.width + 1;  // forces a break here
        }
        lineWidth += font.KernedCharWidth(c, previous);
        previous = c;

        if (lineWidth <= key.width) {
            i += unit;
            continue;
        }

        size_t next;
        if (lastSpace == std::string::npos) {
            // No space on the line: break inside the word, before the
            // current character, but keep at least one character. A line
            // that draws nothing ends the text.
            const size_t lineEnd = (i > lineStart) ? i : i + unit;
            layout.lines.push_back({lineStart, lineEnd - lineStart, yOffset, false});
            if (LineWidth(g, text, lineStart, lineEnd - lineStart) < 0) {
                stopped = true;
                break;
            }
            next = lineEnd;
        } else {
            layout.lines.push_back({lineStart, lastSpace - lineStart, yOffset, true});
            next = lastSpace + 1;
            if (text[lastSpace] != '\n')
                while (next < size && text[next] == ' ')
                    ++next;
        }
        yOffset += key.lineSpacing;
        lineWidth = 0;
        lastSpace = std::string::npos;
        previous = 0;
        lineStart = next;
        i = next;
    }

    if (!stopped) {
        if (lineStart < size) {
            layout.lines.push_back({lineStart, size - lineStart, yOffset, false});
            if (LineWidth(g, text, lineStart, size - lineStart) >= 0)
                yOffset += key.lineSpacing;
        } else if (size > 0 && text[size - 1] == '\n') {
            yOffset += key.lineSpacing;
        }
    }
    layout.endOffset = yOffset;
    return layout;
}

// The last few layouts of this thread (a screen measures a text for its
// height, then draws it, frame after frame), for fonts that stamp their
// measures. A layout is shared with whoever draws it, so that a text laid
// out meanwhile (a font drawing through wrapped text) cannot take it away.
struct KeptLayout {
    WrapKey key;
    std::string text;
    std::shared_ptr<const WrappedLayout> layout;
};

std::shared_ptr<const WrappedLayout> WrappedLayoutOf(Graphics& g, const std::string& text, const WrapKey& key) {
    if (key.measureStamp == 0)
        return std::make_shared<const WrappedLayout>(LayOutWrapped(g, text, key));
    constexpr size_t kKept = 4;
    thread_local KeptLayout kept[kKept];
    thread_local size_t nextSlot = 0;
    for (const KeptLayout& k : kept)
        if (k.layout && k.key == key && k.text == text)
            return k.layout;
    auto layout = std::make_shared<const WrappedLayout>(LayOutWrapped(g, text, key));
    KeptLayout& slot = kept[nextSlot];
    nextSlot = (nextSlot + 1) % kKept;
    slot.key = key;
    slot.text = text;
    slot.layout = layout;
    return layout;
}

WrapKey KeyOf(Font& font, int width, int lineSpacing, bool colorCodes) {
    return {&font, font.MeasureStamp(), width, lineSpacing, font.GetAscent() - font.GetTopPadding(), colorCodes};
}

}  // namespace

int Graphics::WriteWordWrapped(const Rect& rect, const std::string& text, int lineSpacing, int justification) {
    if (font == nullptr)
        return 0;
    const Color saved = color;
    // An opaque colour is passed without its alpha byte, so that opaque
    // white does not read as -1 ("the current colour").
    int oldColor = int(color.ToInt());
    if (color.GetAlpha() == 255)
        oldColor &= 0x00FFFFFF;

    if (lineSpacing == -1)
        lineSpacing = font->GetLineSpacing();
    const std::shared_ptr<const WrappedLayout> layout =
        WrappedLayoutOf(*this, text, KeyOf(*font, rect.mWidth, lineSpacing, colorCodes));

    for (const WrappedLine& line : layout->lines) {
        if (line.clipped) {
            const int lineY = int(transY + rect.mY + line.yOffset);
            if (lineY < clipRect.mY || lineY >= clipRect.mY + clipRect.mHeight + lineSpacing)
                continue;
        }
        // A line of the layout is a range WriteStringLine draws; its width
        // is not needed.
        WriteRange(*this, text, rect.mX, rect.mY + line.yOffset, rect.mWidth, justification, true, int(line.start),
                   int(line.length), oldColor, false);
    }

    SetColor(saved);
    return layout->endOffset + font->GetDescent() - lineSpacing;
}

int Graphics::GetWordWrappedHeight(int width, const std::string& text, int lineSpacing) {
    if (font == nullptr)
        return 0;
    if (lineSpacing == -1)
        lineSpacing = font->GetLineSpacing();
    const std::shared_ptr<const WrappedLayout> layout =
        WrappedLayoutOf(*this, text, KeyOf(*font, width, lineSpacing, colorCodes));
    return layout->endOffset + font->GetDescent() - lineSpacing;
}

}  // namespace Orvo
