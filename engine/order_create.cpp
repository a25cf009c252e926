// The classic way to build a tag (ORDCONDSET, then ORDCREATE running the build loop
// itself) and order selection (DBSETORDER).
#include <algorithm>
#include <utility>

#include "engine/engine.h"
#include "engine/guarded.h"
#include "engine/work_area.h"

namespace engine {
namespace {

// The conditions stored for this ORDCREATE, taken so that they serve this call only,
// also when it fails; without them, every record.
OrderConditions takePending() {
    WorkArea* wa = Areas().currentArea();
    if (!wa || !wa->pendingConditions) {
        OrderConditions everything;
        everything.all = true;
        return everything;
    }
    OrderConditions c = std::move(*wa->pendingConditions);
    wa->pendingConditions.reset();
    return c;
}

// The start record counts with a while condition or when not all records are asked
// for. `additive` needs nothing: only the production index is ever open, and it stays.
OrderWalk walkOf(const OrderConditions& c) {
    OrderWalk walk;
    walk.startRecord = (c.whileBlock || !c.all) && c.startRecord > 0 ? c.startRecord : 1;
    walk.whileBlock = c.whileBlock;
    walk.every = c.evalBlock ? std::max(c.every, 1L) : 0;
    return walk;
}

}  // namespace

void ORDCONDSET(const OrderConditions& conditions) {
    GuardedVoid("ORDCONDSET", [&] {
        if (conditions.descending) FailArgument("descending tags are not supported", "descending");
        if (conditions.rest)
            FailArgument("a build from the current record is not supported", "rest");
        RequireArea().pendingConditions = conditions;
    });
}

bool ORDCREATE(const std::string& bagName, const std::string& tag, const std::string& keyExpr,
               const std::function<std::string()>& keyBlock, bool unique) {
    const OrderConditions c = takePending();
    OrderBuild build({bagName, tag, keyExpr, keyBlock, unique}, walkOf(c));
    while (build.Next())
        if (!c.evalBlock()) build.Stop();  // progress points come only with evalBlock
    return build.Written();
}

void DBSETORDER(int n) {
    GuardedVoid("DBSETORDER", [&] {
        WorkArea& wa = RequireArea();
        if (wa.index) {  // another program may have added tags since
            CdxIndex::ReadLock lock(*wa.index);
            wa.index->reloadHeaders();
        }
        size_t tagCount = wa.index ? wa.index->tags().size() : 0;
        if (n < 0 || static_cast<size_t>(n) > tagCount)
            FailArgument("no such order", std::to_string(n));
        wa.order = n;
        wa.cursor.reset();  // the record stays; its place in the new order is found on the next move
    });
}

}  // namespace engine
