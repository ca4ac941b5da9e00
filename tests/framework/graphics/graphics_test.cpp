/*
 * Runs Graphics draws against a destination image that turns each drawing call into a line of
 * text, then compares those lines with expected ones. Translation, clipping, tinting and the
 * choice of drawing path can thus be checked by their arguments, without any pixels. Source images
 * carry just a size and a cel grid, as the recorder never reads them. The last test draws into a
 * real memory image and reads pixels back. Two tests set a global, the Direct3D hook or the
 * current Graphics, and put it back to null so that later tests start clean.
 */
#include "framework/graphics/graphics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.hpp"

using namespace Orvo;

namespace {

// The printed form is x, y, width, height. Expected strings depend on it character for character,
// so a format change here breaks most tests of this suite.
std::string Str(const Rect& r) {
    std::ostringstream s;
    s << "(" << r.mX << "," << r.mY << "," << r.mWidth << "," << r.mHeight << ")";
    return s.str();
}

// Hex digits come out with alpha in the top byte and no leading zeros: Color(255, 0, 0, 128)
// prints as #80ff0000, while alpha 0 shortens Color(10, 20, 30, 0) to #a141e.
std::string Str(const Color& c) {
    std::ostringstream s;
    s << "#" << std::hex << c.ToInt();
    return s.str();
}

// An image that records which of its drawing operations a Graphics calls and
// with what arguments, one line per call.
class RecordingImage : public Image {
public:
    // The size must be set before a Graphics is made on the image, because the Graphics starts
    // with a clip rectangle of exactly this size.
    RecordingImage(int w, int h) {
        width = w;
        height = h;
    }

    void FillRect(const Rect& r, const Color& c, int mode) override { Log() << "FillRect " << Str(r) << " " << Str(c) << " m" << mode; }
    void DrawRect(const Rect& r, const Color& c, int mode) override { Log() << "DrawRect " << Str(r) << " " << Str(c) << " m" << mode; }
    void DrawLine(double x1, double y1, double x2, double y2, const Color&, int) override {
        Log() << "DrawLine " << x1 << "," << y1 << " " << x2 << "," << y2;
    }
    void Blt(Image*, int x, int y, const Rect& s, const Color& c, int mode) override {
        Log() << "Blt " << x << "," << y << " " << Str(s) << " " << Str(c) << " m" << mode;
    }
    // The draw mode is accepted but left out of the text, so a test on mirrored draws cannot
    // notice a wrong mode.
    void BltMirror(Image*, int x, int y, const Rect& s, const Color& c, int) override {
        Log() << "BltMirror " << x << "," << y << " " << Str(s) << " " << Str(c);
    }
    void BltF(Image*, float x, float y, const Rect& s, const Rect& clip, const Color&, int) override {
        Log() << "BltF " << x << "," << y << " " << Str(s) << " " << Str(clip);
    }
    void BltRotated(Image*, float x, float y, const Rect& s, const Rect&, const Color&, int, double angle, float cx,
                    float cy) override {
        Log() << "BltRotated " << x << "," << y << " " << Str(s) << " a" << angle << " c" << cx << "," << cy;
    }
    void StretchBlt(Image*, const Rect& d, const Rect& s, const Rect& clip, const Color&, int, bool fast) override {
        Log() << "StretchBlt " << Str(d) << " " << Str(s) << " " << Str(clip) << " f" << fast;
    }
    void StretchBltMirror(Image*, const Rect& d, const Rect& s, const Rect&, const Color&, int, bool) override {
        Log() << "StretchBltMirror " << Str(d) << " " << Str(s);
    }
    void BltMatrix(Image*, float x, float y, const Matrix3& m, const Rect&, const Color&, int, const Rect& s,
                   bool bilinear) override {
        Log() << "BltMatrix " << x << "," << y << " t" << m.m[0][2] << "," << m.m[1][2] << " " << Str(s) << " b"
              << bilinear;
    }
    // The offset tx, ty is logged apart from the triangles: the translation reaches the image as
    // arguments and is not added to the vertices beforehand.
    void BltTrianglesTex(Image*, const TexturedVertex (*)[3], int count, const Rect& clip, const Color& c, int,
                         float tx, float ty, bool) override {
        Log() << "BltTrianglesTex " << count << " " << Str(clip) << " " << Str(c) << " " << tx << "," << ty;
    }
    void StretchBltUV(Image*, float x, float y, float w, float h, const Color&, int, bool, float u0, float v0,
                      float u1, float v1) override {
        Log() << "StretchBltUV " << x << "," << y << "," << w << "," << h << " " << u0 << "," << v0 << "," << u1
              << "," << v1;
    }
    void BltDualTexture(Image*, float x, float y, float w, float h, const Rect& s, const Color&, int, Image*, float,
                        float, float, float, int second) override {
        Log() << "BltDualTexture " << x << "," << y << "," << w << "," << h << " " << Str(s) << " " << second;
    }
    void BltTrianglesTexColor(Image*, const void*, int count, const Rect& clip, const Color& c, int mode, float tx,
                              float ty, bool bilinear) override {
        Log() << "BltTrianglesTexColor " << count << " " << Str(clip) << " " << Str(c) << " m" << mode << " " << tx
              << "," << ty << " b" << bilinear;
    }
    void BltTrianglesTexColorDual(Image*, const void*, int count, const Rect&, const Color&, int, float, float,
                                  bool, Image*, int mode) override {
        Log() << "BltTrianglesTexColorDual " << count << " " << mode;
    }

    // Lines stand in call order, and the tests compare the whole vector, so an extra, missing or
    // reordered call fails. Tests with several phases clear it in between.
    std::vector<std::string> calls;

private:
    // Appends a new call line that the returned stream writes into.
    struct Line {
        // Refers to the recorder's own vector, so a Line must not outlive the image. It lives just
        // for the one logging statement that made it.
        std::vector<std::string>& calls;
        std::ostringstream s;
        // The temporary dies at the end of the full logging expression, after the last <<, so the
        // text is complete when it is stored.
        ~Line() { calls.push_back(s.str()); }
        // Returns the Line itself rather than the stream, which lets a chain of << keep writing
        // into the same entry.
        template <typename T>
        Line& operator<<(const T& v) {
            s << v;
            return *this;
        }
    };
    // The Line is built directly in the caller's expression with no copy or move, so one
    // destructor runs and one call adds exactly one entry.
    Line Log() { return Line{calls, {}}; }
};

// A source image of a given size (never drawn from: the recorder only logs).
Image MakeSource(int w, int h, int columns = 1, int rows = 1) {
    // The grid decides the cel size by division: 30 x 20 with 3 columns and 2 rows gives cels of
    // 10 x 10. The default of one column and one row makes the whole image a single cel.
    Image image;
    image.width = w;
    image.height = h;
    image.celColumns = columns;
    image.celRows = rows;
    return image;
}

using Calls = std::vector<std::string>;

}  // namespace

// A null destination is replaced by the shared EmptyImage, whose size is 0 x 0, so the clip
// rectangle starts empty and the draws need no null check of their own.
TEST(Graphics, NullDestinationDrawsIntoEmptyImage) {
    Graphics g(nullptr);
    EXPECT_EQ(g.destImage, &EmptyImage);
    EXPECT_EQ(g.clipRect, Rect(0, 0, 0, 0));
    EXPECT_FALSE(g.destIs3D);
    Image src = MakeSource(4, 4);
    g.FillRect(0, 0, 10, 10);
    g.DrawImage(&src, 0, 0);
    g.DrawLine(0, 0, 5, 5);  // nothing to check beyond "no crash": EmptyImage does nothing
}

TEST(Graphics, DefaultStateAndCopies) {
    RecordingImage dest(100, 50);
    Graphics g(&dest);
    EXPECT_EQ(g.clipRect, Rect(0, 0, 100, 50));
    EXPECT_EQ(g.color, Color(0, 0, 0, 255));
    EXPECT_EQ(g.drawMode, 0);
    EXPECT_TRUE(g.colorCodes);
    EXPECT_FALSE(g.tintImages);
    EXPECT_EQ(g.scaleX, 1.0f);

    // The translation and the pushed state are set up before the copy, so the checks can tell what
    // Create carries over: the current translation comes along, the saved states do not. The
    // unique_ptr takes ownership of the returned Graphics.
    g.Translate(3, 4);
    g.PushState();
    std::unique_ptr<Graphics> copy(g.Create());
    EXPECT_TRUE(copy->stateStack.empty());
    EXPECT_EQ(copy->transX, 3.0f);
    EXPECT_EQ(copy->transY, 4.0f);
}

TEST(Graphics, PushAndPopRestoreStateAndEmptyPopChangesNothing) {
    RecordingImage dest(100, 50);
    Graphics g(&dest);
    // Popping with nothing saved must leave the state as it is; the clip rectangle still covers
    // the whole 100 x 50 image.
    g.PopState();  // empty stack
    EXPECT_EQ(g.clipRect, Rect(0, 0, 100, 50));

    g.SetColor(Color(1, 2, 3, 4));
    // Colour, translation, clip rectangle and draw mode are all changed after this push, so one
    // pop has to bring back all four.
    g.PushState();
    g.SetColor(Color(9, 9, 9));
    g.Translate(5, 5);
    g.IntersectClipRect(0, 0, 10, 10);
    g.SetDrawMode(1);
    g.PopState();
    EXPECT_EQ(g.color, Color(1, 2, 3, 4));
    EXPECT_EQ(g.transX, 0.0f);
    EXPECT_EQ(g.clipRect, Rect(0, 0, 100, 50));
    EXPECT_EQ(g.drawMode, 0);
    EXPECT_TRUE(g.stateStack.empty());
    // The stack is empty again here, so this pop must keep the restored colour and not fall back
    // to a default one.
    g.PopState();
    EXPECT_EQ(g.color, Color(1, 2, 3, 4));
}

TEST(Graphics, ClipRectOnlyShrinksAndIsTranslated) {
    RecordingImage dest(100, 50);
    Graphics g(&dest);
    g.Translate(10, 20);
    // The rectangle is moved by the translation first, to (10,20,200,200), and then cut to the
    // current clip of 100 x 50, which leaves 90 x 30 pixels from (10,20).
    g.IntersectClipRect(0, 0, 200, 200);
    EXPECT_EQ(g.clipRect, Rect(10, 20, 90, 30));
    g.Translate(-5, 2);  // adds to the translation: (5, 22)
    // With the translation at (5,22) the rectangle lands on (10,27,10,10), already inside the
    // clip, so it becomes the new clip unchanged.
    g.IntersectClipRect(5, 5, 10, 10);
    EXPECT_EQ(g.clipRect, Rect(10, 27, 10, 10));
    // Clearing goes back to the full destination and ignores the translation, which is still
    // (5,22) at this point.
    g.ClearClipRect();
    EXPECT_EQ(g.clipRect, Rect(0, 0, 100, 50));
}

TEST(Graphics, FillRectTranslatesClipsAndSkipsInvisibleColour) {
    RecordingImage dest(100, 50);
    Graphics g(&dest);
    // Alpha 0 makes a fill invisible, so it is dropped before it reaches the image, whatever the
    // other channels hold.
    g.SetColor(Color(255, 0, 0, 0));
    g.FillRect(0, 0, 10, 10);
    EXPECT_TRUE(dest.calls.empty());

    g.SetColor(Color(255, 0, 0, 128));
    g.SetDrawMode(1);
    g.Translate(95, -5);
    // Moved to (95,-5), the square hangs over the right and top edges. Columns 95 to 99 and rows 0
    // to 4 remain, hence (95,0,5,5). The next square starts at column 115 and yields no call at
    // all.
    g.FillRect(0, 0, 10, 10);
    g.FillRect(20, 0, 10, 10);  // wholly outside
    EXPECT_EQ(dest.calls, Calls({"FillRect (95,0,5,5) #80ff0000 m1"}));
}

TEST(Graphics, DrawImagePassesWhiteUnlessTinting) {
    RecordingImage dest(100, 50);
    Image src = MakeSource(8, 6);
    Graphics g(&dest);
    // Alpha 0 would drop a fill, but images are not skipped for it. Without tinting the colour is
    // ignored and opaque white is passed; with tinting it goes to the image as it is, alpha 0
    // included.
    g.SetColor(Color(10, 20, 30, 0));
    g.DrawImage(&src, 1, 2);
    g.SetTintImages(true).DrawImage(&src, 1, 2);
    EXPECT_EQ(dest.calls, Calls({"Blt 1,2 (0,0,8,6) #ffffffff m0", "Blt 1,2 (0,0,8,6) #a141e m0"}));
}

TEST(Graphics, FractionalTranslationTruncatesTowardZero) {
    struct Case {
        float trans;
        const char* call;
    };
    const Case cases[] = {
        {0.7f, "Blt 0,0 (0,0,8,6) #ffffffff m0"},
        {-0.7f, "Blt 0,0 (0,0,8,6) #ffffffff m0"},
        {-1.5f, "Blt 0,0 (1,0,7,6) #ffffffff m0"},  // column -1 is clipped off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trans);
        RecordingImage dest(100, 50);
        Image src = MakeSource(8, 6);
        Graphics g(&dest);
        g.transX = c.trans;
        g.DrawImage(&src, 0, 0);
        EXPECT_EQ(dest.calls, Calls({c.call}));
    }
}

TEST(Graphics, PositionsFarBeyondTheIntRangeDrawNothing) {
    // Converting a float outside the int range, or a NaN, to int is undefined behaviour in C++.
    // The values past the largest int, about 2.1e9, check that such positions are caught on both
    // sides before any conversion can give a stray on-screen pixel.
    const float far[] = {3e9f, -3e9f, 1e30f, -1e30f, std::nanf("")};
    for (float trans : far) {
        SCOPED_TRACE(trans);
        RecordingImage dest(100, 50);
        Image src = MakeSource(8, 6);
        Graphics g(&dest);
        g.transX = trans;
        g.transY = trans;
        g.DrawImage(&src, 0, 0);
        g.SetColor(Color(255, 0, 0, 255));
        g.FillRect(0, 0, 10, 10);
        EXPECT_TRUE(dest.calls.empty());
        g.IntersectClipRect(0, 0, 10, 10);
        // The product covers both ways to be empty, as the clip may end with zero width, zero
        // height or both.
        EXPECT_EQ(g.clipRect.mWidth * g.clipRect.mHeight, 0);
    }
}

TEST(Graphics, DrawRectUsesOutlineInsideClipElseFourFills) {
    RecordingImage dest(100, 50);
    Graphics g(&dest);
    // An outline of width 10 touches 11 columns, 0 to 10, because the right and bottom strokes lie
    // at x + width and y + height. A clip of 11 x 11 is therefore the smallest that holds it
    // whole.
    g.IntersectClipRect(0, 0, 11, 11);
    g.DrawRect(0, 0, 10, 10);
    EXPECT_EQ(dest.calls, Calls({"DrawRect (0,0,10,10) #ff000000 m0"}));

    dest.calls.clear();
    // The strokes now reach column 11 while the clip ends at column 10. The outline is split into
    // single fills, each clipped alone: top and bottom lose one pixel of their 11, the left side
    // stays whole, and the right side vanishes, leaving three calls.
    g.DrawRect(Rect(1, 0, 10, 10));  // the right column lies one pixel outside
    EXPECT_EQ(dest.calls, Calls({"FillRect (1,0,10,1) #ff000000 m0", "FillRect (1,10,10,1) #ff000000 m0",
                                 "FillRect (1,1,1,9) #ff000000 m0"}));
}

// The clip is 8 x 8, and its last visible column and row are 7, so clipped ends stop at 7 and not
// at 8. A line given from right to left comes back with its ends in left-to-right order.
TEST(Graphics, ClipLineCases) {
    struct Case {
        double x1, y1, x2, y2;
        bool visible;
        double rx1, ry1, rx2, ry2;
    };
    const Case cases[] = {
        {-10, 5, 10, 5, true, 0, 5, 7, 5},
        {10, 5, -10, 5, true, 0, 5, 7, 5},       // end points swapped
        {3, -4, 3, 20, true, 3, 0, 3, 7},        // vertical
        {-8, -8, 16, 16, true, 0, 0, 7, 7},      // diagonal through both corners
        {-5, 1, -1, 6, false, 0, 0, 0, 0},       // left of the clip
        {2, 8, 6, 12, false, 0, 0, 0, 0},        // below
        {2, 2, 5, 5, true, 2, 2, 5, 5},          // inside, unchanged
    };
    RecordingImage dest(100, 50);
    Graphics g(&dest);
    g.IntersectClipRect(0, 0, 8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        // ClipLine changes its arguments in place, so each case works on copies and the table
        // keeps its inputs.
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        // For a hidden line just the result is checked. The zeros in those table rows are fillers,
        // and nothing is expected of the coordinates.
        ASSERT_EQ(g.ClipLine(x1, y1, x2, y2), c.visible);
        if (c.visible) {
            EXPECT_DOUBLE_EQ(x1, c.rx1);
            EXPECT_DOUBLE_EQ(y1, c.ry1);
            EXPECT_DOUBLE_EQ(x2, c.rx2);
            EXPECT_DOUBLE_EQ(y2, c.ry2);
        }
    }
}

TEST(Graphics, DrawLineKeepsFractionalTranslation) {
    RecordingImage dest(100, 50);
    Graphics g(&dest);
    // Lines keep the fraction that image positions lose: 1 + 0.5 reaches the image as 1.5.
    // Clipping works on the moved line, so the second one, ending at (-4.5,-5), is dropped.
    g.transX = 0.5f;
    g.DrawLine(1, 2, 3, 4);
    g.DrawLine(-10, -10, -5, -5);  // clipped away
    EXPECT_EQ(dest.calls, Calls({"DrawLine 1.5,2 3.5,4"}));
}

TEST(Graphics, DrawImagePartChecksEverySourceEdgeAndShiftsTheClippedSource) {
    RecordingImage dest(100, 50);
    Image src = MakeSource(20, 10);
    Graphics g(&dest);
    // A source part that leaves the image is refused whole, not trimmed: 15 + 6 = 21 exceeds the
    // width of 20, and below 6 + 5 = 11 exceeds the height of 10.
    g.DrawImagePart(&src, 0, 0, Rect(15, 0, 6, 5));   // past the right edge
    g.DrawImagePart(&src, 0, 0, Rect(0, 6, 5, 5));    // past the bottom edge
    g.DrawImagePart(&src, 0, 0, Rect(-1, 0, 5, 5));   // before the left edge
    g.DrawImagePart(&src, 0, 0, Rect(0, -2, 5, 5));   // above the top edge
    EXPECT_TRUE(dest.calls.empty());

    g.IntersectClipRect(2, 1, 100, 100);
    // The clip cuts two columns and one row from the top left, so the source start moves by the
    // same amount, from (4,3) to (6,4), and 6 x 5 shrinks to 4 x 4.
    g.DrawImagePart(&src, 0, 0, Rect(4, 3, 6, 5));
    EXPECT_EQ(dest.calls, Calls({"Blt 2,1 (6,4,4,4) #ffffffff m0"}));
}

TEST(Graphics, ScaleStretchesImageDrawsAboutTheOrigin) {
    RecordingImage dest(100, 50);
    Image src = MakeSource(10, 5);
    Graphics g(&dest);
    g.scaleX = 2.0f;
    g.scaleY = 1.5f;
    g.scaleOriginX = 10;
    g.scaleOriginY = 0;
    // Positions scale by their distance from the origin: x is 10 + (15 - 10) * 2 = 20 and y is 4 *
    // 1.5 = 6. The width doubles to 20, and the height of 7.5 comes out as 8. The clip is handed
    // along for the image to apply.
    g.DrawImage(&src, 15, 4);
    EXPECT_EQ(dest.calls, Calls({"StretchBlt (20,6,20,8) (0,0,10,5) (0,0,100,50) f0"}));
}

TEST(Graphics, DrawImageMirrorTakesClippedSourceFromTheRightEnd) {
    RecordingImage dest(100, 50);
    Image src = MakeSource(20, 10);
    Graphics g(&dest);
    g.IntersectClipRect(3, 0, 100, 100);
    // Three columns are hidden on the left of the screen. In a mirrored draw these show the right
    // end of the source, so the source keeps its start at 2 and loses width instead, from 10 to 7.
    g.DrawImageMirror(&src, 0, 0, Rect(2, 1, 10, 4));
    g.DrawImageMirror(&src, 0, 0, Rect(-1, 0, 5, 5));  // outside the image
    EXPECT_EQ(dest.calls, Calls({"BltMirror 3,0 (2,1,7,4) #ffffffff"}));
}

TEST(Graphics, FloatAndMatrixDrawsGetTranslationAndClip) {
    RecordingImage dest(100, 50);
    Image src = MakeSource(8, 6);
    Graphics g(&dest);
    // Float draws keep the fraction, so 2.5 becomes 3.75. Integer rectangles are truncated after
    // the addition: the stretched target goes from 1 + 1.25 to 2, and the clip starts at 1.
    g.transX = 1.25f;
    g.IntersectClipRect(0, 0, 40, 30);
    // The setting shows up as b1 in the matrix draw, the one call here whose log line includes it.
    g.SetBilinear(true);
    g.DrawImageF(&src, 2.5f, 3);
    g.DrawImageRotated(&src, 1, 2, 0.5, 3, 4);
    g.DrawImageMatrix(&src, Matrix3(), 0, 0);
    const Rect s(1, 1, 2, 2);
    g.DrawImageStretched(&src, Rect(1, 1, 10, 10), s);
    g.DrawImageMirrorStretched(&src, Rect(1, 1, 10, 10), s, true);
    EXPECT_EQ(dest.calls, Calls({"BltF 3.75,3 (0,0,8,6) (1,0,40,30)", "BltRotated 2.25,2 (0,0,8,6) a0.5 c3,4",
                                 "BltMatrix 1.25,0 t0,0 (0,0,8,6) b1",
                                 "StretchBlt (2,1,10,10) (1,1,2,2) (1,0,40,30) f0",
                                 "StretchBltMirror (2,1,10,10) (1,1,2,2)"}));
}

TEST(Graphics, DrawImageTransformedPicksThePathOfTheTransform) {
    Image src = MakeSource(9, 6);
    const Rect whole(0, 0, 9, 6);
    {
        RecordingImage dest(100, 50);
        Graphics g(&dest);
        Transform2D identity;
        g.DrawImageTransform(&src, identity, 20, 10);  // centred: trunc(20 - 4.5 + 0.5), trunc(10 - 3 + 0.5)
        // The float variant centres with the same half-pixel shift but skips the truncation, so y
        // stays 7.5 where the integer draw gives 7.
        g.DrawImageTransformF(&src, identity, 20, 10);
        EXPECT_EQ(dest.calls, Calls({"Blt 16,7 (0,0,9,6) #ffffffff m0", "BltF 16,7.5 (0,0,9,6) (0,0,100,50)"}));
    }
    {
        RecordingImage dest(100, 50);
        Graphics g(&dest);
        Transform2D rotated;
        rotated.Rotate(1.0f);
        // A rotation turns about the middle of the source part, (4.5,3) for 9 x 6, and is drawn
        // from the same corner as the unrotated float draw.
        g.DrawImageTransformed(&src, rotated, whole, 20, 10, true);
        EXPECT_EQ(dest.calls, Calls({"BltRotated 16,7.5 (0,0,9,6) a1 c4.5,3"}));
    }
    {
        RecordingImage dest(100, 50);
        Graphics g(&dest);
        Transform2D mirrored;
        mirrored.Scale(-1, 1);
        Transform2D doubled;
        doubled.Scale(2, 2);
        // A mirror keeps the size and so the corner (16,7) of the plain draw. Doubling gives 18 x
        // 12, and centring uses that scaled size: 20 - 9 = 11 and 10 - 6 = 4.
        g.DrawImageTransform(&src, mirrored, 20, 10);
        g.DrawImageTransform(&src, doubled, 20, 10);
        EXPECT_EQ(dest.calls, Calls({"BltMirror 16,7 (0,0,9,6) #ffffffff",
                                     "StretchBlt (11,4,18,12) (0,0,9,6) (0,0,100,50) f0"}));
    }
    {
        RecordingImage dest(100, 50);
        Graphics g(&dest);
        Transform2D matrix;
        // Matrix mode comes first, so the following translation lands in the matrix and is logged
        // as t3,4. The position is passed as given, 20,10, without taking off half the image size.
        matrix.MakeMatrix();
        matrix.Translate(3, 4);
        g.DrawImageTransform(&src, matrix, 20, 10);
        EXPECT_EQ(dest.calls, Calls({"BltMatrix 20,10 t3,4 (0,0,9,6) b0"}));
    }
}

TEST(Graphics, Direct3DSurfaceTakesTheMatrixPathForFloatPositions) {
    RecordingImage dest(100, 50);
    Image src = MakeSource(8, 8);
    // The hook must be in place before the Graphics is made, since destIs3D is already expected
    // right after construction. It recognises the destination by its width, which the source does
    // not share.
    gIsDirect3DDrawSurface = [](const Image* image) { return image->GetWidth() == 100; };
    Graphics g(&dest);
    EXPECT_TRUE(g.destIs3D);
    Transform2D identity;
    g.DrawImageTransformF(&src, identity, 5, 5);
    // An integer position still takes the plain path on a 3D surface, with the usual centring: 5 -
    // 4 + 0.5 truncates to 1.
    g.DrawImageTransform(&src, identity, 5, 5);
    // Other tests also draw into images 100 wide, and with the hook left in place they would be
    // taken for 3D surfaces.
    gIsDirect3DDrawSurface = nullptr;
    EXPECT_EQ(dest.calls, Calls({"BltMatrix 5,5 t0,0 (0,0,8,8) b0", "Blt 1,1 (0,0,8,8) #ffffffff m0"}));
}

TEST(Graphics, StretchedUVFollowsTheClippedRectangle) {
    RecordingImage dest(200, 200);
    Image src = MakeSource(8, 8);
    Graphics g(&dest);
    g.IntersectClipRect(50, 0, 100, 100);
    // The clip hides the left 50 of 100 pixels, so u moves half of the way from 0.25 to 0.75 and
    // starts at 0.5. The right end and the v range are untouched.
    g.DrawImageStretchedUV(&src, 0, 0, 100, 40, 0.25f, 0, 0.75f, 1);
    g.DrawImageStretchedUV(&src, 0, 0, 50.05f, 10, 0, 0, 1, 1);  // 0.05 visible: skipped
    EXPECT_EQ(dest.calls, Calls({"StretchBltUV 50,0,50,40 0.5,0,0.75,1"}));
}

TEST(Graphics, DualTextureAndTriangles) {
    RecordingImage dest(100, 50);
    Image src = MakeSource(8, 8);
    Graphics g(&dest);
    g.Translate(-2, 3);
    g.SetTintImages(true);
    g.SetColor(Color(1, 2, 3));
    g.DrawImageDualTexture(&src, 0, 0, &src, 0, 0, 1, 1);
    TexturedVertex tris[1][3] = {};
    // The triangles go out with the whole clip rectangle and the offset -2,3, so the clipping is
    // left to the image. As tinting is on, the set colour is passed, with alpha 255 by default.
    g.DrawTrianglesTex(&src, tris, 1);
    EXPECT_EQ(dest.calls, Calls({"BltDualTexture 0,3,8,8 (2,0,6,8) 0",
                                 "BltTrianglesTex 1 (0,0,100,50) #ff010203 -2,3"}));
}

TEST(Graphics, QuadDrawsGoThroughTheCurrentGraphicsOnly) {
    RecordingImage dest(100, 50);
    Image src = MakeSource(8, 8);
    // Two triangles have six corners, with six floats for each. The values do not matter, as the
    // recorder logs the triangle count and not the vertices.
    const float vertices[6 * 6] = {};
    // Quad draws take no Graphics argument and find their target through this global. Setting it
    // to null here keeps the first half independent of whatever ran before.
    gCurrentGraphics = nullptr;
    DrawQuadTex(&src, vertices);  // no draw pass: nothing
    DrawQuadTexDual(&src, vertices, &src, 3);
    EXPECT_TRUE(dest.calls.empty());

    Graphics g(&dest);
    g.Translate(4, 5);
    g.SetDrawMode(1);
    g.SetBilinear(true);
    // From here on the quads use the translation, draw mode and bilinear setting of g, which must
    // outlive them. The pointer is not owned.
    gCurrentGraphics = &g;
    DrawQuadTex(&src, vertices);
    DrawQuadTexDual(&src, vertices, &src, 3);
    // Must happen before g goes out of scope, or the global would point at a destroyed object.
    gCurrentGraphics = nullptr;
    EXPECT_EQ(dest.calls, Calls({"BltTrianglesTexColor 2 (0,0,100,50) #ffffffff m1 4,5 b1",
                                 "BltTrianglesTexColorDual 2 3"}));
}

TEST(Graphics, CelDrawsCheckTheGrid) {
    RecordingImage dest(100, 50);
    Image src = MakeSource(30, 20, 3, 2);  // cels of 10 x 10
    Graphics g(&dest);
    // With three columns, index 4 gives column 4 % 3 = 1 and row 4 / 3 = 1, so the source starts
    // at (10,10). Indices outside the grid draw nothing and are not wrapped round.
    g.DrawImageCel(&src, 0, 0, 4);               // column 1, row 1
    g.DrawImageCelColRow(&src, 0, 0, 3, 0);      // column = celColumns
    g.DrawImageCelColRow(&src, 0, 0, 0, -1);
    g.DrawImageCel(&src, 0, 0, 6);               // row 2 of 2
    g.DrawImageCelStretched(&src, Rect(0, 0, 5, 5), 2);
    // Here the number picks a row in column 0, unlike in DrawImageCel: 1 gives the source (0,10),
    // and 2 is past the last row although the grid has six cels.
    g.DrawImageCelF(&src, 1.5f, 0, 1);
    g.DrawImageCelF(&src, 0, 0, 2);
    g.DrawImageCelRotatedF(&src, 0, 0, 0.25, 5, 5, 0);
    EXPECT_EQ(dest.calls, Calls({"Blt 0,0 (10,10,10,10) #ffffffff m0",
                                 "StretchBlt (0,0,5,5) (20,0,10,10) (0,0,100,50) f0",
                                 "BltF 1.5,0 (0,10,10,10) (0,0,100,50)", "BltRotated 0,0 (0,0,10,10) a0.25 c5,5"}));

    dest.calls.clear();
    src.celColumns = 0;  // no columns: nothing, and nothing divides by zero
    g.DrawImageCel(&src, 0, 0, 1);
    g.DrawImageCelStretched(&src, Rect(0, 0, 5, 5), 1);
    g.DrawImageCelF(&src, 0, 0, 0);
    EXPECT_TRUE(dest.calls.empty());
}

TEST(Graphics, ImageBoxDrawsCornersEdgesAndCentreTiles) {
    RecordingImage dest(100, 50);
    Image src = MakeSource(5, 3);  // corners 1 x 1, middle 3 x 1
    Graphics g(&dest);
    // The 6 x 3 box leaves an inner row of 4 pixels between the corners. The middle piece is 3
    // wide, so one whole tile goes to column 11 and a single column of the next to 14. Each step
    // draws top and bottom together, which sets the order of the calls.
    g.DrawImageBox(Rect(10, 10, 6, 3), &src);
    // Corners, then the top and bottom edges (inner width 4: two tiles, the
    // second cut at the clip), the two side pieces, the centre.
    EXPECT_EQ(dest.calls, Calls({
                              "Blt 10,10 (0,0,1,1) #ffffffff m0",
                              "Blt 15,10 (4,0,1,1) #ffffffff m0",
                              "Blt 10,12 (0,2,1,1) #ffffffff m0",
                              "Blt 15,12 (4,2,1,1) #ffffffff m0",
                              "Blt 11,10 (1,0,3,1) #ffffffff m0",
                              "Blt 11,12 (1,2,3,1) #ffffffff m0",
                              "Blt 14,10 (1,0,1,1) #ffffffff m0",
                              "Blt 14,12 (1,2,1,1) #ffffffff m0",
                              "Blt 10,11 (0,1,1,1) #ffffffff m0",
                              "Blt 15,11 (4,1,1,1) #ffffffff m0",
                              "Blt 11,11 (1,1,3,1) #ffffffff m0",
                              "Blt 14,11 (1,1,1,1) #ffffffff m0",
                          }));
    dest.calls.clear();
    // A source part without width has no pieces to draw, and tiling with a zero-width middle could
    // never move forward.
    g.DrawImageBoxPart(Rect(0, 0, 10, 10), Rect(0, 0, 0, 3), &src);
    EXPECT_TRUE(dest.calls.empty());
}

TEST(Graphics, PixelsOfFillsAndImagesInAMemoryImage) {
    MemoryImage dest;
    dest.Create(8, 8);
    Graphics g(&dest);
    g.Translate(2, 2);
    g.IntersectClipRect(0, 0, 4, 4);  // pixels 2..5
    g.SetColor(Color(0, 0, 255));
    // Far larger than the image, so just the clip bounds it: the pixels 2 to 5 in both directions
    // turn blue.
    g.FillRect(-10, -10, 100, 100);

    MemoryImage src;
    src.Create(3, 3);
    uint32_t* s = src.GetBits();
    for (int i = 0; i < 9; ++i)
        s[i] = 0xFFFF0000u;
    // The pixels were written straight through the pointer, so the image has to be told about the
    // change before it is drawn.
    src.BitsChanged();
    g.DrawImage(&src, 2, 2);  // covers 4..6, clipped to 4..5

    const uint32_t* d = dest.GetBits();
    // Pixels lie row by row, 8 to a row. The masks below drop the alpha byte, so just the colour
    // channels are compared.
    auto at = [&](int x, int y) { return d[y * 8 + x]; };
    EXPECT_EQ(at(1, 1), 0u);
    EXPECT_EQ(at(2, 2) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(at(5, 3) & 0xFFFFFF, 0x0000FFu);
    // The software blend writes a full channel as 254.
    EXPECT_EQ(at(4, 4) & 0xFFFFFF, 0xFE0000u);
    EXPECT_EQ(at(5, 5) & 0xFFFFFF, 0xFE0000u);
    // This pixel and the next lie within the drawn image but outside the clip, so they keep the
    // zero the image was created with.
    EXPECT_EQ(at(6, 6), 0u);
    EXPECT_EQ(at(6, 4), 0u);
}
