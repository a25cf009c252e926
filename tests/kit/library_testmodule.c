/* A small resource library for the kit's tests: the resource lookup export of the
 * real resource library over two tiny pictures, and a registration export whose
 * result shows that it was called with the given number. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "resources/vorbtn_abi.h"

/* A 2 x 1 bitmap, 24 bits: left pixel pure red, right pixel pure blue (rows padded
 * to 4 bytes; BMP stores blue, green, red). */
static const unsigned char two_pixels_bmp[] = {
    'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,       /* file header */
    40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,     /* info header: 2 x 1, 24 bpp */
    0, 0, 0, 0, 8, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0, 0 /* red, blue, padding */
};

static const unsigned char not_a_picture[] = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};

__attribute__((visibility("default"))) const unsigned char* vorbtn_find_resource(const char* name,
                                                                                 int kind,
                                                                                 size_t* size) {
    if (!name || !size) return NULL;
    if ((kind == VORBTN_BITMAP && strcmp(name, "C_30") == 0) ||
        (kind == VORBTN_ICON && strcmp(name, "FAVORITE") == 0)) {
        *size = sizeof two_pixels_bmp;
        return two_pixels_bmp;
    }
    if (kind == VORBTN_BITMAP && strcmp(name, "BROKEN") == 0) {
        *size = sizeof not_a_picture;
        return not_a_picture;
    }
    return NULL;
}

/* The bitwise complement: 0 gives the value with all 32 bits set. */
__attribute__((visibility("default"))) int32_t BWCCRegister(int32_t handle) {
    return (int32_t)~(uint32_t)handle;
}
