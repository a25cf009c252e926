/* The resource library's table of named resources, generated at build time by
   vorbtn_draw. Internal to the library: not exported. */
#pragma once

#include <stddef.h>

struct vorbtn_entry {
  const char* name;
  int kind; /* enum vorbtn_kind */
  const unsigned char* bytes;
  size_t size;
};

extern const struct vorbtn_entry vorbtn_entries[];
extern const size_t vorbtn_entry_count;
