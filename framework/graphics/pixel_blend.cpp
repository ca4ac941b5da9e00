/*
 * Builds the normal blend's two lookup tables on the first request and hands out the same pair
 * from then on.
 */
#include "framework/graphics/pixel_blend.hpp"

namespace Orvo {

namespace {

BlendTables* MakeBlendTables() {
    BlendTables* t = new BlendTables;
    for (uint32_t da = 0; da < 256; ++da) {
        for (uint32_t sa = 0; sa < 256; ++sa) {
            const uint32_t a = da + (255 - da) * sa / 255;
            t->alpha[da][sa] = uint8_t(a);
            // a is 0 only when da and sa both are.
            t->weight[da][sa] = uint8_t(a == 0 ? 0 : sa * 255 / a);
        }
    }
    return t;
}

}  // namespace

const BlendTables& GetBlendTables() {
    static const BlendTables* tables = MakeBlendTables();
    return *tables;
}

}  // namespace Orvo
