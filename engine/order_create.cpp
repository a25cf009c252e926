// Tag creation (ORDCONDSET, ORDCREATE) and order selection (DBSETORDER).
#include <algorithm>

#include "engine/engine.h"
#include "engine/guarded.h"
#include "engine/index_build.h"
#include "os/path_mapping.h"
#include "engine/work_area.h"
#include "engine/work_area_index.h"

namespace engine {
namespace {

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string checkedTagName(const std::string& tag) {
    std::string name = UpperAscii(trimmed(tag));
    if (name.empty() || name.size() > kTagNameLength)
        FailArgument("a tag name has 1 to 10 characters", tag);
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            FailArgument("a tag name holds letters, digits and underscores only", tag);
    return name;
}

bool createOrder(WorkArea& wa, const std::string& bag, const std::string& tag,
                 const std::string& keyExpr, bool unique, const OrderConditions& cond) {
    std::string name = checkedTagName(tag);
    if (unique) FailArgument("unique tags are not supported", tag);
    std::string indexPath = wa.indexPath;
    if (!bag.empty() && UpperAscii(os::OnDisk(ProductionIndexPath(bag))) != UpperAscii(indexPath) &&
        UpperAscii(bag) != UpperAscii(indexPath.substr(indexPath.find_last_of('/') + 1)))
        FailArgument("only the production index can hold new tags", bag);
    int field = wa.table.header().findField(trimmed(keyExpr));
    if (field < 0) FailArgument("the key must name a field of the table", keyExpr);
    const DbfField& f = wa.table.header().fields[field];
    if (f.type != 'C') FailArgument("the key field must be a character field", keyExpr);
    if (f.length > kMaxKeyLength) FailArgument("the key field is longer than 240", keyExpr);

    KeyCollection keys = CollectKeys(wa.table, f, cond);

    if (!wa.index) {
        auto index = std::make_unique<CdxIndex>();
        if (index->create(os::OnDisk(indexPath), wa.table.shared()) == OpenOutcome::Refused)
            FailArgument("the new index file is held by another program", indexPath);
        wa.index = std::move(index);
    }
    wa.table.markProductionIndex();
    wa.cursor.reset();
    wa.index->writeTag(name, UpperAscii(trimmed(keyExpr)), f.length, keys.maxRecno,
                       [&](TagBuilder& b) { keys.feed(b); });
    if (keys.progressAfterWalk) cond.evalBlock();  // its result no longer matters

    const auto& tags = wa.index->tags();
    auto it = std::find_if(tags.begin(), tags.end(), [&](const TagInfo& t) { return t.name == name; });
    wa.order = static_cast<int>(it - tags.begin()) + 1;
    GoTop(wa);
    return true;
}

}  // namespace

void ORDCONDSET(const OrderConditions& conditions) {
    GuardedVoid("ORDCONDSET", [&] {
        WorkArea& wa = RequireArea();
        wa.conditions = conditions;
        wa.hasConditions = true;
    });
}

bool ORDCREATE(const std::string& bagName, const std::string& tag, const std::string& keyExpr,
               const std::function<std::string()>&, bool unique) {
    // The stored conditions serve this call only, also when it fails.
    OrderConditions cond;
    if (WorkArea* wa = Areas().currentArea(); wa && wa->hasConditions) {
        cond = std::move(wa->conditions);
        wa->conditions = {};
        wa->hasConditions = false;
    } else {
        cond.all = true;
    }
    return Guarded("ORDCREATE", false, [&] {
        return createOrder(RequireArea(), bagName, tag, keyExpr, unique, cond);
    });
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
