// The world's view test and the listing of objects for drawing and update.
#include "game/world/world.hpp"

#include "game/world/instance.hpp"
#include "game/world/layer.hpp"

float gViewCenterX = 0, gViewCenterY = 0;
float gViewOriginX = 0, gViewOriginY = 0;
float gViewWidth = 800, gViewHeight = 600;
float gViewHalfWidth = 400, gViewHalfHeight = 300;

static bool SpanIntersects(float min, float max, float low, float high)
{
    return min >= low ? min < high : max > low;
}

bool RectIntersectsView(const cWorld* world, const vec2& min, const vec2& max)
{
    return SpanIntersects(min.x, max.x, world->viewLeft, world->viewRight) &&
           SpanIntersects(min.y, max.y, world->viewTop, world->viewBottom);
}

// The draw-list position of an object: after the entries of its image pair
// whose id is not greater, or at the end when the pair is new.
static uint32_t DrawListPosition(const cPtrList& list, const cInstance* object)
{
    const cProto* p = object->proto;
    uint32_t i = 0;
    while (i < list.count) {
        const cProto* q = list.At<cInstance>(i)->proto;
        if (q->image == p->image && q->image2 == p->image2)
            break;
        ++i;
    }
    while (i < list.count) {
        const cInstance* entry = list.At<cInstance>(i);
        if (entry->proto->image != p->image || entry->proto->image2 != p->image2 || entry->id > object->id)
            break;
        ++i;
    }
    return i;
}

void ListWorldObject(cWorld* world, cInstance* object)
{
    if (object->layer != nullptr)
        InsertObject(object->layer->drawList, DrawListPosition(object->layer->drawList, object), object);
    if (world == nullptr)
        return;
    const uint16_t protoFlags = object->proto->flags;
    if (protoFlags & PROTO_UPDATED)
        PushObject((protoFlags & PROTO_ALWAYS_UPDATED) ? world->alwaysList : world->activeList, object);
    else if (object->proto->type == kTypeOmni && (protoFlags & PROTO_LIGHT_CHANNEL_2))
        PushObject(world->lights, object);
}
