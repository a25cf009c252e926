// The binary interface of the resource library "VORBTN.dll" (an ELF shared object).
//
// Resources are encoded image bytes (PNG or BMP) found by name. The library exports:
//   - vorbtn_find_resource: looks a resource up by exact name and kind; returns a
//     pointer to its bytes and stores their count in *size, or returns null.
//   - BWCCRegister: the registration export, one 32-bit integer in, one out.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum vorbtn_kind { VORBTN_ICON = 1, VORBTN_BITMAP = 2 };

typedef const unsigned char* (*vorbtn_find_resource_fn)(const char* name, int kind, size_t* size);
#define VORBTN_FIND_RESOURCE_SYMBOL "vorbtn_find_resource"

typedef int32_t (*bwcc_register_fn)(int32_t handle);
#define VORBTN_REGISTER_SYMBOL "BWCCRegister"

#ifdef __cplusplus
}
#endif
