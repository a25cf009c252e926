#include "app/make_index.h"

#include <algorithm>
#include <string>

#include "access/net_access.h"
#include "engine/engine.h"
#include "kit/image.h"
#include "kit/meter.h"
#include "kit/runtime.h"
#include "os/call_trace.h"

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

void MAKE_INDEX(ModuleState& m, netaccess::AccessUi& ui, kit::TMeterEx& oMeter, kit::TImage& oImage) {
    os::CallFrame frame("MAKE_INDEX");

    m.nFrame = 1;
    engine::DBSELECTAREA("CUST");
    engine::DBGOTOP();
    if (!netaccess::NET_FLOCK(ui, 3)) {
        return;
    }

    // Every record from the first, while lRunning holds, with a progress call every
    // nStep records (at least one); the interval stays what it was when the build began.
    engine::OrderBuild build({"", "CUST1", "LAST", [] { return engine::FIELDGET("LAST"); }, false},
                             {1, [&m] { return BUILD_WHILE(m); }, std::max(m.nStep, 1L)});
    while (build.Next()) {
        if (!BUILD_PROGRESS(m, oMeter, oImage)) build.Stop();
    }

    m.nMeterValue = oMeter.nTotal();
    oMeter.Set(m.nMeterValue);
    oImage.SetBMP("C_30");
    netaccess::NET_ULOCK();
}

bool BUILD_PROGRESS(ModuleState& m, kit::TMeterEx& oMeter, kit::TImage& oImage) {
    m.nMeterValue += m.nStep;
    SET_ANI(m, oImage, m.nMeterValue);
    oMeter.Set(m.nMeterValue);  // clamps to 0..nTotal and stores back into m.nMeterValue, its binding
    return kit::SYSREFRESH();
}

bool BUILD_WHILE(const ModuleState& m) {
    return m.lRunning;
}

void SET_ANI(ModuleState& m, kit::TImage& oImage, long nCount) {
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
