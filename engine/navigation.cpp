// Opening the production index with its table, and moving the record pointer in
// record order or in the controlling tag's order.
#include "engine/failure.h"
#include "os/path_mapping.h"
#include "engine/work_area_index.h"

namespace engine {

std::string ProductionIndexPath(const std::string& tablePath) {
    size_t slash = tablePath.find_last_of('/');
    size_t dot = tablePath.find_last_of('.');
    std::string stem =
        (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            ? tablePath
            : tablePath.substr(0, dot);
    return stem + ".cdx";
}

OpenOutcome OpenProductionIndex(WorkArea& wa) {
    if (!os::FileExists(wa.indexPath)) return OpenOutcome::Opened;
    auto index = std::make_unique<CdxIndex>();
    if (index->open(wa.indexPath, wa.table.shared()) == OpenOutcome::Refused) return OpenOutcome::Refused;
    wa.index = std::move(index);
    return OpenOutcome::Opened;
}

namespace {

void atEnd(WorkArea& wa) {
    wa.eof = true;
    wa.recno = wa.table.recordCount() + 1;
}

// Brings the controlling tag's header up to date: another program may have rebuilt
// the tag, and the pages of the tree we knew may hold other data by now. A cursor on
// the old tree is dropped, so the next move finds its record again in the new one.
// Call it holding the index's ReadLock.
const CdxHeader& currentTag(WorkArea& wa) {
    wa.index->reloadHeaders();
    if (static_cast<size_t>(wa.order) > wa.index->tags().size())
        FailDamagedIndex(wa.index->path(), "the controlling tag is gone");
    const CdxHeader& h = wa.index->tags()[wa.order - 1].header;
    if (wa.cursor && (wa.cursor->header().root != h.root || wa.cursor->header().counter != h.counter))
        wa.cursor.reset();
    return h;
}

TagCursor& freshCursor(WorkArea& wa, const CdxHeader& tag) {
    wa.cursor = std::make_unique<TagCursor>(wa.index->source(), tag);
    return *wa.cursor;
}

}  // namespace

void GoTop(WorkArea& wa) {
    if (wa.order == 0) {
        wa.recno = 1;
        wa.eof = wa.table.recordCount() == 0;
        if (wa.eof) atEnd(wa);
        return;
    }
    CdxIndex::ReadLock lock(*wa.index);
    TagCursor& c = freshCursor(wa, currentTag(wa));
    if (!c.first()) {
        wa.cursor.reset();
        atEnd(wa);
        return;
    }
    wa.recno = c.recno();
    wa.eof = false;
}

void Skip(WorkArea& wa, long n) {
    if (wa.order == 0) {
        uint32_t count = wa.table.recordCount();
        long long target = static_cast<long long>(wa.eof ? count + 1 : wa.recno) + n;
        if (target < 1) target = 1;
        wa.eof = target > count;
        wa.recno = wa.eof ? count + 1 : static_cast<uint32_t>(target);
        return;
    }
    if (n == 0) return;
    if (wa.eof && n > 0) return;
    CdxIndex::ReadLock lock(*wa.index);
    const CdxHeader& tag = currentTag(wa);
    if (wa.eof) {
        TagCursor& c = freshCursor(wa, tag);
        if (!c.last()) return;
        wa.eof = false;
        wa.recno = c.recno();
        ++n;
    } else if (!wa.cursor || wa.cursor->recno() != wa.recno) {
        if (!freshCursor(wa, tag).seekRecno(wa.recno)) {
            wa.cursor.reset();
            atEnd(wa);
            return;
        }
    }
    TagCursor& c = *wa.cursor;
    for (; n > 0; --n) {
        if (!c.next()) {
            atEnd(wa);
            return;
        }
    }
    for (; n < 0; ++n)
        if (!c.prev()) break;  // stays on the first key
    wa.recno = c.recno();
}

}  // namespace engine
