// The property ids of the object model's own records, as the map file and
// cTransfer carry them: the proto's flags, image, colours and shape, the
// instance's position and size, the layer's parallax and the folder's sort
// mode. Each level object's own ids sit beside its class.
#pragma once

#include <cstdint>

// cProto: a flag id moves one bit of the proto's flag word.
enum ProtoProperty : uint16_t {
    PROP_NO_IMAGE = 1,
    PROP_DYNAMIC = 2,
    PROP_UPDATED = 3,
    PROP_CONTACT_SHAPE = 4,
    PROP_ADDITIVE = 5,
    PROP_STORED_20 = 6,
    PROP_OBJECT_FLAG = 7,  // read by some classes as a flag of their own (a surface's crack)
    PROP_FLIP_X = 8,
    PROP_FLIP_Y = 9,
    PROP_CEL_ROWS = 10,
    PROP_IMAGE = 12,
    PROP_IMAGE2 = 13,
    PROP_BASE_RED = 14,
    PROP_BASE_GREEN = 15,
    PROP_BASE_BLUE = 16,
    PROP_BASE_ALPHA = 17,
    PROP_CORNER_ALPHA_FIRST = 18,  // to 21: the four corners' alpha
    PROP_CORNER_ALPHA_LAST = 21,
    PROP_SECOND_RED = 22,
    PROP_SECOND_GREEN = 23,
    PROP_SECOND_BLUE = 24,
    PROP_LIGHT_RED = 25,
    PROP_LIGHT_GREEN = 26,
    PROP_LIGHT_BLUE = 27,
    PROP_SHAPE_FIRST = 29,  // to 38: the ten shape values
    PROP_SHAPE_LAST = 38,
    PROP_CEL = 52,
    PROP_TILED = 71,
    PROP_LIGHT_CHANNEL_1 = 73,
    PROP_LIGHT_CHANNEL_2 = 74,
    PROP_ALWAYS_UPDATED = 76,
    PROP_STORED_2000 = 77,
    PROP_STORED_4000 = 78,
    PROP_EXTRA_BYTE = 91,
    PROP_SWITCHABLE_EDGES = 98,
};

// cInstance: floats, in this order from 39 to 45.
enum InstanceProperty : uint16_t {
    PROP_X = 39,
    PROP_Y = 40,
    PROP_OFFSET_X = 41,
    PROP_OFFSET_Y = 42,
    PROP_WIDTH = 43,
    PROP_HEIGHT = 44,
    PROP_ROTATION = 45,
};

// cFolder and cLayer.
enum FolderProperty : uint16_t {
    PROP_FOLDER_EXTRA_BYTE = 47,
    PROP_FOLDER_SORT = 48,
};
enum LayerProperty : uint16_t {
    PROP_LAYER_PARALLAX_X = 49,
    PROP_LAYER_PARALLAX_Y = 50,
};
