/* A stand-in resource library for the app tests. It answers every lookup of a name
 * that the real library holds ("FAVORITE", "C_30", the frame sets) with one tiny
 * bitmap, and records every name asked for, so that a test sees exactly which
 * pictures the program asked the resource module for, in order.
 * Built twice: with the registration export, and (APP_TEST_NO_REGISTER) without it. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

/* A 2 x 2, 24-bit BMP: red, green / blue, white. */
static const unsigned char kTinyBmp[] = {
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
    40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
    0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    255, 0, 0, 255, 255, 255, 0, 0, /* bottom row: blue, white, padding */
    0, 0, 255, 0, 255, 0, 0, 0,     /* top row: red, green, padding */
};

static char g_log[1 << 16];
static size_t g_used;

static int InRange(const char* digits, int last) {
    char* end = NULL;
    long n = strtol(digits, &end, 10);
    return *digits != '0' && *end == '\0' && n >= 1 && n <= last;
}

static int Held(const char* name, int kind) {
    if (kind == 1) {
        return strcmp(name, "FAVORITE") == 0;
    }
    if (strcmp(name, "C_30") == 0) {
        return 1;
    }
    if (strncmp(name, "A_", 2) == 0) {
        return InRange(name + 2, 20);
    }
    if (strncmp(name, "B_", 2) == 0 || strncmp(name, "D_", 2) == 0 || strncmp(name, "E_", 2) == 0) {
        return InRange(name + 2, 18);
    }
    if (strncmp(name, "C_", 2) == 0) {
        return InRange(name + 2, 12);
    }
    return 0;
}

EXPORT const unsigned char* vorbtn_find_resource(const char* name, int kind, size_t* size) {
    if (kind == 2) {
        size_t len = strlen(name);
        if (g_used + len + 2 < sizeof g_log) {
            memcpy(g_log + g_used, name, len);
            g_used += len;
            g_log[g_used++] = '\n';
            g_log[g_used] = '\0';
        }
    }
    if (!Held(name, kind)) {
        return NULL;
    }
    *size = sizeof kTinyBmp;
    return kTinyBmp;
}

/* The bitmap names asked for since the last clear, one a line. */
EXPORT const char* app_test_lookups(void) {
    return g_log;
}

EXPORT void app_test_clear_lookups(void) {
    g_used = 0;
    g_log[0] = '\0';
}

#ifndef APP_TEST_NO_REGISTER
/* Gives back the complement of its argument: 0 becomes all bits set. */
EXPORT int32_t BWCCRegister(int32_t handle) {
    return ~handle;
}
#endif
