/*
 * Loads the resource library, calls its registration export with one number and releases the load
 * again.
 */
#include "app/bwcc_register.h"

#include <cstdlib>
#include <string>

#include "kit/library.h"
#include "kit/msgbox.h"
#include "os/call_trace.h"

namespace app {

std::optional<int32_t> BWCCREGISTER(int32_t nRegHandle) {
    os::CallFrame frame("BWCCREGISTER");

    const long hDLL = kit::LOADLIBRARY("Vorbtn.DLL");
    // Only a handle whose absolute value is above 32 counts as loaded; any other is shown as the
    // error code.
    if (std::labs(hDLL) > 32) {
        const kit::DllCall cFarProc =
            kit::GETPROCADD(hDLL, "BWCCRegister", true, kit::kDllInt32, {kit::kDllInt32Param});
        const std::optional<int32_t> uResult = kit::FWCALLDLL(cFarProc, nRegHandle);
        kit::FREELIBRARY(hDLL);
        return uResult;
    }
    kit::MSGALERT("Error code: " + std::to_string(hDLL) + " loading " + "Vorbtn.DLL");
    return std::nullopt;
}

}  // namespace app
