#include "app/main_routine.h"

#include "access/net_access.h"
#include "app/access_ui.h"
#include "app/main_dialog.h"
#include "app/module_state.h"
#include "engine/engine.h"
#include "kit/font.h"
#include "kit/resources.h"
#include "kit/runtime.h"
#include "kit/tooltip.h"
#include "os/call_trace.h"

namespace app {

void MAIN() {
    os::CallFrame frame("MAIN");
    // MAIN owns the program's values, its answers to shared access and the values bound
    // to the dialog's controls; all of them outlive the dialog.
    ModuleState m;
    KitAccessUi ui;
    DialogValues bound;  // cDelay "100", cStep "5", nAniSet 1: bound to the lists and radios

    // Start-up: the program and image folders, balloon tooltips, the CDX driver.
    m.cAppPath = kit::CFILEPATH(kit::GETMODULEFILENAME(kit::GETINSTANCE()));
    m.cImgPath = m.cAppPath + "IMAGES/";
    kit::SETBALLOON(true);
    engine::RDDSETDEFAULT("DBFCDX");
    // CUST shared; a missing table ends the program here. Its result is not looked at:
    // when the user gives up, the next line reports the alias that does not exist.
    netaccess::NET_USE(ui, m.cAppPath + "CUST.dbf", "CUST", 3, true);
    engine::DBSELECTAREA("CUST");
    // The tag is built afresh over every record: no conditions, no progress, no file lock.
    engine::ORDCREATE("", "CUST1", "LAST", [] { return engine::FIELDGET("LAST"); }, false);
    engine::DBSETORDER(1);  // in CUST's work area, current since it was selected above
    m.nRecTotal = static_cast<long>(engine::RECCOUNT());
    engine::DBGOTOP();
    kit::TFont oFont14 = kit::TFont::New("Arial", 0, -14);
    kit::TFont oFont18 = kit::TFont::New("Arial", 0, -18, false, true);
    kit::SETRESOURCES(m.cImgPath + "VORBTN.dll");
    RUN_MAIN_DIALOG(m, ui, bound, oFont14, oFont18);

    // The end: resource library released, tables closed, fonts released.
    kit::FREERESOURCES();
    engine::DBCLOSEALL();
    oFont14.End();
    oFont18.End();
}

}  // namespace app
