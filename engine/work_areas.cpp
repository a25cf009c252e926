// The work areas and the public functions that open, close, select, move and lock.
#include <algorithm>

#include "engine/engine.h"
#include "engine/guarded.h"
#include "engine/tag_build.h"
#include "os/ascii.h"
#include "os/path_mapping.h"
#include "engine/work_area.h"
#include "engine/work_area_index.h"

namespace engine {

// Each tag build listed in builds is told the table is closing; this runs in the destructor body,
// so it happens before the members, the table among them, are destroyed.
WorkArea::~WorkArea() {
    for (TagBuild* build : builds) build->tableClosing();
}

// A function-local static: the single set of work areas is created on the first call and is shared
// by every public function in this file.
WorkAreas& Areas() {
    static WorkAreas areas;
    return areas;
}

// Area numbers start at 1 and map to index area - 1. The result is null for a number out of range
// and also for a closed slot inside the range, whose pointer was reset.
WorkArea* WorkAreas::at(int area) {
    if (area < 1 || static_cast<size_t>(area) > areas.size()) return nullptr;
    return areas[area - 1].get();
}

// The first closed slot is reused; with none, the number one past the end is returned, and
// openTable grows the vector to hold it. Slots [A, null, B] give 2; [A, B] give 3.
int WorkAreas::lowestFree() const {
    for (size_t i = 0; i < areas.size(); ++i)
        if (!areas[i]) return static_cast<int>(i) + 1;
    return static_cast<int>(areas.size()) + 1;
}

// Aliases are stored upper-case, so the wanted name is upper-cased too and the match ignores ASCII
// case. 0 means no open area holds it, since 0 is never an area number.
int WorkAreas::findAlias(const std::string& alias) const {
    std::string wanted = os::UpperAscii(alias);
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i] && areas[i]->alias == wanted) return static_cast<int>(i) + 1;
    return 0;
}

// Out-of-range numbers are ignored. Empty slots at the end are then trimmed: [A, B] closing 2
// leaves [A]; [A, null, C] closing 3 also leaves [A].
void WorkAreas::close(int area) {
    if (area < 1 || static_cast<size_t>(area) > areas.size()) return;
    areas[area - 1].reset();  // closing the files releases every lock of these opens
    while (!areas.empty() && !areas.back()) areas.pop_back();
}

WorkArea& RequireArea() {
    WorkArea* wa = Areas().currentArea();
    if (!wa) FailNoTable();
    return *wa;
}

namespace {

// A table named without an extension is a .dbf file, so that callers may name the
// table as they name its alias.
std::string withTableExtension(const std::string& file) {
    // Only the base name is checked, so a dot in a folder name does not count: "data.v2/cust"
    // becomes "data.v2/cust.dbf".
    if (os::BaseName(file).find('.') == std::string_view::npos) return file + ".dbf";
    return file;
}

// The alias is the base name up to its first dot, upper-cased: "/x/cust.dbf" gives "CUST" and
// "a.b.dbf" gives "A". With no dot, find returns npos and substr takes the whole name.
std::string aliasFromPath(const std::string& path) {
    std::string_view name = os::BaseName(path);
    return os::UpperAscii(std::string(name.substr(0, name.find('.'))));
}

// Steps run in order: check the arguments, resolve the path and alias, close the reused area,
// check the alias is free, then open the table and its index. The new area enters the vector only
// after both opens succeed. A refused open sets netErr and returns false, leaving the area empty.
bool openTable(bool newArea, const std::string& driver, const std::string& file,
               const std::string& alias, bool shared, bool readOnly) {
    WorkAreas& wa = Areas();
    if (!driver.empty() && os::UpperAscii(driver) != kDefaultDriver)
        FailArgument("unknown table driver", driver);
    if (readOnly) FailArgument("read-only opens are not supported", file);
    if (file.empty()) FailArgument("no table file named", file);

    const std::string given = withTableExtension(file);
    std::string path = os::OnDisk(given);
    std::string name = alias.empty() ? aliasFromPath(path) : os::UpperAscii(alias);
    int area = newArea ? wa.lowestFree() : wa.current;
    if (!newArea) wa.close(area);  // its table goes first, as it could refuse the new open
    int holder = wa.findAlias(name);
    if (holder != 0 && holder != area) FailArgument("alias already in use", name);

    auto opened = std::make_unique<WorkArea>();
    opened->alias = name;
    // The index path comes from the name as given, with its extension added, and is resolved on
    // disk separately from the table's path.
    opened->indexPath = os::OnDisk(ProductionIndexPath(given));
    if (opened->table.open(path, shared) == OpenOutcome::Refused) {
        wa.netErr = true;
        return false;
    }
    if (OpenProductionIndex(*opened) == OpenOutcome::Refused) {
        wa.netErr = true;
        return false;
    }
    // The vector grows when the area lies past its end, as with lowestFree's one-past-the-end
    // number or a number chosen earlier through DBSELECTAREA.
    if (static_cast<size_t>(area) > wa.areas.size()) wa.areas.resize(area);
    wa.areas[area - 1] = std::move(opened);
    wa.current = area;
    GoTop(*wa.areas[area - 1]);
    return true;
}

}  // namespace

// Only the default driver is accepted, in any case, and it is stored upper-case.
void RDDSETDEFAULT(const std::string& driver) {
    GuardedVoid("RDDSETDEFAULT", [&] {
        if (os::UpperAscii(driver) != kDefaultDriver) FailArgument("unknown table driver", driver);
        Areas().defaultDriver = os::UpperAscii(driver);
    });
}

bool DBUSEAREA(bool newArea, const std::string& driver, const std::string& file,
               const std::string& alias, bool shared, bool readOnly) {
    return Guarded("DBUSEAREA", false, [&] {
        Areas().netErr = false;  // also when a retry runs the open again
        return openTable(newArea, driver, file, alias, shared, readOnly);
    });
}

bool NETERR() { return Areas().netErr; }

// Closes the current area; when that area holds no table, close does nothing.
void DBCLOSEAREA() { Areas().close(Areas().current); }

// Clearing destroys every WorkArea and runs its destructor; the selection goes back to area 1.
void DBCLOSEALL() {
    Areas().areas.clear();
    Areas().current = 1;
}

void DBSELECTAREA(const std::string& alias) {
    GuardedVoid("DBSELECTAREA", [&] {
        int area = Areas().findAlias(alias);
        if (area == 0) FailNoAlias(alias);
        Areas().current = area;
    });
}

// There is no upper bound: an empty area can be selected, and calls that need a table then find
// none until an open without newArea fills it.
void DBSELECTAREA(int area) {
    GuardedVoid("DBSELECTAREA", [&] {
        if (area < 1) FailArgument("work area numbers start at 1", std::to_string(area));
        Areas().current = area;
    });
}

void DBGOTOP() {
    GuardedVoid("DBGOTOP", [] { GoTop(RequireArea()); });
}

void DBSKIP(long n) {
    GuardedVoid("DBSKIP", [&] { Skip(RequireArea(), n); });
}

// With no table in the current area, the position counts as end of file.
bool DBEOF() {
    WorkArea* wa = Areas().currentArea();
    return wa ? wa->eof : true;
}

uint32_t RECNO() {
    WorkArea* wa = Areas().currentArea();
    if (!wa) return 0;
    return Guarded("RECNO", uint32_t{0}, [&] {
        // At end of file the record number is one past the last record: with 10 records, RECNO
        // gives 11.
        return wa->eof ? wa->table.recordCount() + 1 : wa->recno;
    });
}

uint32_t RECCOUNT() {
    WorkArea* wa = Areas().currentArea();
    if (!wa) return 0;
    return Guarded("RECCOUNT", uint32_t{0}, [&] { return wa->table.recordCount(); });
}

std::string FIELDNAME(int n) {
    WorkArea* wa = Areas().currentArea();
    // Field numbers start at 1; a number out of range, or no table, gives an empty name instead of
    // a failure.
    if (!wa || n < 1 || static_cast<size_t>(n) > wa->table.header().fields.size()) return {};
    return wa->table.header().fields[n - 1].name;
}

std::string FIELDGET(const std::string& name) {
    return Guarded("FIELDGET", std::string{}, [&] {
        WorkArea& wa = RequireArea();
        int i = wa.table.header().findField(name);
        if (i < 0) FailArgument("no such field", name);
        const DbfField& f = wa.table.header().fields[i];
        // At end of file each field reads as spaces of its width, and the table is not read.
        if (wa.eof) return std::string(f.length, ' ');
        std::vector<uint8_t> rec;
        wa.table.readRecord(wa.recno, rec);
        return std::string(reinterpret_cast<const char*>(rec.data()) + f.offset, f.length);
    });
}

std::string DBF() {
    WorkArea* wa = Areas().currentArea();
    return wa ? wa->alias : std::string{};
}

bool FLOCK() {
    return Guarded("FLOCK", false, [] { return RequireArea().table.lockFile(); });
}

bool RLOCK() {
    return Guarded("RLOCK", false, [] {
        WorkArea& wa = RequireArea();
        // At end of file the lock is taken on record count + 1, the same number RECNO reports.
        return wa.table.lockRecord(wa.eof ? wa.table.recordCount() + 1 : wa.recno);
    });
}

void DBUNLOCK() {
    GuardedVoid("DBUNLOCK", [] { RequireArea().table.unlockAll(); });
}

}  // namespace engine
