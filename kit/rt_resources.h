// Kit-internal: the library handle of the current resource module (0 for the program).
#pragma once

namespace kit::rt {
long CurrentResourceModule();
}
