// What the work areas need of the index side: opening the production index with the
// table, and moving the record pointer in the controlling order.
#pragma once

#include <string>

#include "engine/dbf_table.h"
#include "engine/work_area.h"

namespace engine {

// "<table without extension>.cdx" (before resolving the name's case).
std::string ProductionIndexPath(const std::string& tablePath);

// Opens the work area's indexPath when present, in the table's share mode.
OpenOutcome OpenProductionIndex(WorkArea& wa);

void GoTop(WorkArea& wa);
void Skip(WorkArea& wa, long n);

}  // namespace engine
