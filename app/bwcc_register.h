// BWCCREGISTER: hands one number to the registration export "BWCCRegister" of the
// resource library. Nothing in the program calls it; it is one of its public routines.
#pragma once

#include <cstdint>
#include <optional>

namespace app {

// Loads "Vorbtn.DLL" by its bare name (the running resource library is found again and
// shared), calls its export with `nRegHandle`, releases the load and gives back the
// export's result. No value when the library lacks the export, or when it does not
// load: that shows the warning "Error code: <handle> loading Vorbtn.DLL" titled "Alert".
std::optional<int32_t> BWCCREGISTER(int32_t nRegHandle = 0);

}  // namespace app
