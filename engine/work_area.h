// A work area's open table: the .dbf, its production index when there is one, the
// record pointer and the conditions stored for the next tag build.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/dbf_table.h"
#include "engine/engine.h"

namespace engine {

struct WorkArea {
    std::string alias;  // upper case
    DbfTable table;
    uint32_t recno = 1;
    bool eof = true;
    OrderConditions conditions;
    bool hasConditions = false;
};

// The process-wide work areas (the engine's own state, as the platform's engine keeps it).
struct WorkAreas {
    std::vector<std::unique_ptr<WorkArea>> areas;  // index = area number - 1; null = free
    int current = 1;
    bool netErr = false;
    std::string defaultDriver = "DBFCDX";

    WorkArea* at(int area);
    WorkArea* currentArea() { return at(current); }
    int lowestFree() const;
    int findAlias(const std::string& alias) const;  // area number, 0 when none
    void close(int area);
};

WorkAreas& Areas();

// Upper-cases ASCII letters.
std::string UpperAscii(std::string s);

}  // namespace engine
