#include "engine/work_area_index.h"

namespace engine {

OpenOutcome OpenProductionIndex(WorkArea&) { return OpenOutcome::Opened; }

void GoTop(WorkArea& wa) {
    wa.recno = 1;
    wa.eof = wa.table.recordCount() == 0;
}

void Skip(WorkArea& wa, long n) {
    uint32_t count = wa.table.recordCount();
    long long target = static_cast<long long>(wa.eof ? count + 1 : wa.recno) + n;
    if (target < 1) target = 1;
    wa.eof = target > count;
    wa.recno = wa.eof ? count + 1 : static_cast<uint32_t>(target);
}

}  // namespace engine
