#include "app/make_index.h"

#include <string>

#include "access/net_access.h"
#include "app/access_ui.h"
#include "app/module_state.h"
#include "engine/engine.h"
#include "os/call_trace.h"
#include "kit/runtime.h"
#include "kit/image.h"
#include "kit/meter.h"

namespace app {

namespace {

// The frame prefix of set "B_" by how far the build has come: the lowest band up to
// the limit, the middle band up to twice the limit, the top band above it. At exactly
// twice the limit (a record total that is a multiple of 333) the bands leave a gap;
// that counter is as far as the middle band's upper end, so it already counts as top.
std::string BandPrefix(long nCount, double nLimit) {
    if (nCount <= nLimit) {
        return "E_";
    }
    if (nCount < 2 * nLimit) {
        return "D_";
    }
    return "B_";
}

}  // namespace

void MAKE_INDEX(kit::TMeterEx& oMeter, long& nCount, kit::TImage& oImage) {
    os::CallFrame frame("MAKE_INDEX");
    ModuleState& m = Module();

    m.nFrame = 1;
    engine::DBSELECTAREA("CUST");
    engine::DBGOTOP();
    KitAccessUi ui;
    if (!netaccess::NET_FLOCK(ui, 3)) {
        return;
    }

    engine::OrderConditions conditions;
    conditions.all = true;
    conditions.whileBlock = [] { return BUILD_WHILE(); };
    conditions.evalBlock = [&] { return BUILD_PROGRESS(oMeter, nCount, oImage); };
    conditions.every = m.nStep;  // the interval stays this value for the whole build
    conditions.startRecord = 1;
    conditions.rest = false;
    conditions.descending = false;
    conditions.additive = true;
    engine::ORDCONDSET(conditions);

    engine::ORDCREATE("", "CUST1", "LAST", [] { return engine::FIELDGET("LAST"); }, false);

    nCount = oMeter.nTotal();
    oMeter.Set(nCount);
    oImage.SetBMP("C_30");
    netaccess::NET_ULOCK();
}

bool BUILD_PROGRESS(kit::TMeterEx& oMeter, long& nCount, kit::TImage& oImage) {
    nCount += Module().nStep;
    SET_ANI(oImage, nCount);
    oMeter.Set(nCount);  // clamps to 0..nTotal and stores back through the binding
    return kit::SYSREFRESH();
}

bool BUILD_WHILE() {
    return Module().lRunning;
}

void SET_ANI(kit::TImage& oImage, long nCount) {
    ModuleState& m = Module();

    const double nLimit = static_cast<double>(m.nRecTotal) / 3.33;
    if (m.nFrame > m.nFrames) {
        m.nFrame = 1;
    }
    if (m.cAniPrefix != "B_") {
        oImage.SetBMP(m.cAniPrefix + std::to_string(m.nFrame));
    } else {
        oImage.SetBMP(BandPrefix(nCount, nLimit) + std::to_string(m.nFrame));
    }
    kit::SLEEP(m.nDelay);
    ++m.nFrame;
}

}  // namespace app
