#include "framework/widgets/bevel.hpp"

#include "framework/graphics/graphics.hpp"

namespace Orvo {

void DrawBevel(Graphics* g, int x, int y, int w, int h, const BevelColors& colors)
{
    if (w <= 0 || h <= 0)
        return;
    // Each ring's top-left sides stop short of the corners its bottom-right
    // sides draw, so the lit and the shaded side meet on the diagonal.
    g->SetColor(colors.outerTopLeft);
    g->FillRect(x, y, w - 1, 1);
    g->FillRect(x, y, 1, h - 1);
    g->SetColor(colors.outerBottomRight);
    g->FillRect(x, y + h - 1, w, 1);
    g->FillRect(x + w - 1, y, 1, h);
    g->SetColor(colors.innerTopLeft);
    g->FillRect(x + 1, y + 1, w - 3, 1);
    g->FillRect(x + 1, y + 1, 1, h - 3);
    g->SetColor(colors.innerBottomRight);
    g->FillRect(x + 1, y + h - 2, w - 2, 1);
    g->FillRect(x + w - 2, y + 1, 1, h - 2);
}

}  // namespace Orvo
