/* The exports of the resource library VORBTN.dll (see vorbtn_abi.h). The library is
   built with hidden visibility; only the functions below are exported. */
#include "vorbtn_abi.h"
#include "vorbtn_table.h"

#include <string.h>

#define VORBTN_EXPORT __attribute__((visibility("default")))

/* Names match exactly, as the program spells them ("A_7", "FAVORITE"); the kind
   must match too, so the icon is no bitmap and the frames are no icons. */
VORBTN_EXPORT const unsigned char* vorbtn_find_resource(const char* name, int kind, size_t* size) {
  if (name == NULL) {
    return NULL;
  }
  for (size_t i = 0; i < vorbtn_entry_count; ++i) {
    const struct vorbtn_entry* entry = &vorbtn_entries[i];
    if (entry->kind == kind && strcmp(entry->name, name) == 0) {
      if (size != NULL) {
        *size = entry->size;
      }
      return entry->bytes;
    }
  }
  return NULL;
}

/* The registration export: the controls need no registration here, so it registers
   nothing and gives its argument back unchanged; a caller sees exactly what it passed. */
VORBTN_EXPORT int32_t BWCCRegister(int32_t handle) { return handle; }
