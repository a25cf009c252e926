// A work area's open table: the .dbf, its production index when there is one, the
// record pointer and the conditions stored for the next tag build.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/cdx_index.h"
#include "engine/dbf_table.h"
#include "engine/engine.h"
#include "engine/tag_reader.h"

namespace engine {

class TagBuild;

struct WorkArea {
    WorkArea() = default;
    ~WorkArea();  // tells the builds under way first (see `builds`)
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;

    std::string alias;  // upper case
    DbfTable table;
    std::unique_ptr<CdxIndex> index;  // the production index, when there is one
    // Where the production index is or would be created: the table's name as the
    // caller gave it, with ".cdx", in the table's folder on disk.
    std::string indexPath;
    int order = 0;                    // controlling tag, from 1 in creation order; 0: none
    std::unique_ptr<TagCursor> cursor;  // position in the controlling tag, when known
    uint32_t recno = 1;
    bool eof = true;
    std::optional<OrderConditions> pendingConditions;  // for the next ORDCREATE only
    // The tag builds under way on this table (an OrderBuild keeps one between its
    // steps). Their sorts read the table on threads of their own, so the area tells
    // each build before its table closes (TagBuild::tableClosing): the threads are
    // stopped and joined and the build touches the area no more. The table's own open
    // is the only one, so closing it still releases its locks at once.
    std::vector<TagBuild*> builds;
};

// The process-wide work areas: the engine's public functions act on one numbered set,
// one of them current, as callers of this API expect.
inline constexpr const char* kDefaultDriver = "DBFCDX";  // the only driver known

struct WorkAreas {
    std::vector<std::unique_ptr<WorkArea>> areas;  // index = area number - 1; null = free
    int current = 1;
    bool netErr = false;
    std::string defaultDriver = kDefaultDriver;

    WorkArea* at(int area);
    WorkArea* currentArea() { return at(current); }
    int lowestFree() const;
    int findAlias(const std::string& alias) const;  // area number, 0 when none
    void close(int area);
};

WorkAreas& Areas();

// The current work area's table; fails with "Workarea not in use" when none is open.
WorkArea& RequireArea();

}  // namespace engine
