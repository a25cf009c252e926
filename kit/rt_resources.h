// Kit-internal: the library handle of the current resource module (0 for the program)
// and what it exports.
#pragma once

#include "kit/resources.h"

namespace kit::rt {
long CurrentResourceModule();
const ResourceExports& CurrentResourceExports();
}
