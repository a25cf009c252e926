#include "app/main_routine.h"

#include "access/net_access.h"
#include "app/access_ui.h"
#include "app/main_dialog.h"
#include "app/module_state.h"
#include "engine/engine.h"
#include "os/call_trace.h"
#include "kit/font.h"
#include "kit/resources.h"
#include "kit/runtime.h"
#include "kit/tooltip.h"

namespace app {

void MAIN() {
    os::CallFrame frame("MAIN");
    ModuleState& m = Module();
    KitAccessUi ui;
    DialogValues bound;  // cDelay "100", cStep "5", nAniSet 1: bound to the lists and radios

    // Start-up steps.
    m.cAppPath = kit::CFILEPATH(kit::GETMODULEFILENAME(kit::GETINSTANCE()));  // 1
    m.cImgPath = m.cAppPath + "IMAGES/";                                     // 2
    kit::SETBALLOON(true);                                                   // 3
    engine::RDDSETDEFAULT("DBFCDX");                                         // 4
    netaccess::NET_USE(ui, m.cAppPath + "CUST.dbf", "CUST", 3, true);               // 5, not tested
    engine::DBSELECTAREA("CUST");                                            // 6
    // 7: no conditions set, so the tag is built afresh over every record, no file lock.
    engine::ORDCREATE("", "CUST1", "LAST", [] { return engine::FIELDGET("LAST"); }, false);
    engine::DBSETORDER(1);  // 8: in CUST's work area, which step 6 made current
    m.nRecTotal = static_cast<long>(engine::RECCOUNT());                    // 9
    engine::DBGOTOP();                                                       // 10
    kit::TFont oFont14 = kit::TFont::New("Arial", 0, -14);                   // 11
    kit::TFont oFont18 = kit::TFont::New("Arial", 0, -18, false, true);
    kit::SETRESOURCES(m.cImgPath + "VORBTN.dll");                            // 12
    RUN_MAIN_DIALOG(bound, oFont14, oFont18);                                // 13

    // End steps.
    kit::FREERESOURCES();  // 1
    engine::DBCLOSEALL();  // 2
    oFont14.End();         // 3
    oFont18.End();
}

}  // namespace app
