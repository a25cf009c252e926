// MAIN: the program's start routine. Start-up (program and image folders, balloon
// tooltips, the CDX driver, CUST.dbf opened shared, tag CUST1 built over every record,
// the record count, two fonts, the resource library), the main dialog run modally,
// then the end steps (resource library released, tables closed, fonts released).
#pragma once

namespace app {

void MAIN();

}  // namespace app
