// The table engine's public services: work areas over dBASE tables with their
// FoxPro-style production (.cdx) index, shared/exclusive opens, byte-range locks
// that other programs see, and tag creation with build callbacks.
//
// One process-wide set of numbered work areas, one of them current. Every function
// works on the current work area unless it says otherwise. Failures that callers do
// not foresee go to the error seam (engine/error.h); a refused open (sharing
// violation or access denied) only sets the network-error flag.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

// Later opens that name no driver use this one. Only "DBFCDX" is known.
void RDDSETDEFAULT(const std::string& driver);

// Opens `file` read-write in the lowest free work area (newArea true) and makes it
// current. Shared denies nobody, exclusive everybody. Clears the network-error flag
// first; sets it when the open is refused (Windows errors 32/5). Opens the production
// index beside the table when present. Returns true when the table is open.
bool DBUSEAREA(bool newArea, const std::string& driver, const std::string& file,
               const std::string& alias, bool shared, bool readOnly);

bool NETERR();

void DBCLOSEAREA();   // closes the current work area's table (nothing when none)
void DBCLOSEALL();    // closes every table; the current area becomes area 1

// Makes the area of `alias` current; an alias not open is "Alias does not exist".
void DBSELECTAREA(const std::string& alias);
// Makes work area `area` (from 1) current, open or not.
void DBSELECTAREA(int area);

void DBGOTOP();                 // first record of the controlling order
void DBSKIP(long n = 1);        // moves in the controlling order
bool DBEOF();                   // past the last record (or no records)
uint32_t RECNO();               // current record number; RECCOUNT()+1 at end of file
uint32_t RECCOUNT();            // all records, deleted ones too; shared: from the file size
std::string FIELDNAME(int n);   // name of field n (from 1); empty with no table
std::string FIELDGET(const std::string& name);  // raw bytes of the current record's field
std::string DBF();              // alias of the current work area; empty when none

bool FLOCK();     // file lock, one try, never waits
bool RLOCK();     // lock of the current record, one try, never waits
void DBUNLOCK();  // releases every lock of the current table

// Conditions for the next ORDCREATE of the current work area only.
struct OrderConditions {
    bool all = false;                    // position 3
    std::function<bool()> whileBlock;    // position 4: false ends the build
    std::function<bool()> evalBlock;     // position 5: progress; false ends the build
    long every = 0;                      // position 6: progress interval in records
    uint32_t startRecord = 0;            // position 7: 0 means record 1
    bool rest = false;                   // position 10
    bool descending = false;             // position 11
    bool additive = false;               // position 13
};
void ORDCONDSET(const OrderConditions& conditions);

// Builds tag `tag` (upper-cased, at most 10 characters) in the production index of the
// current table, creating the index when missing. `keyExpr` names the key field; the
// key is that field's bytes at full width. `keyBlock` is the compiled key expression
// (it yields the same bytes); the engine may read the field directly. Afterwards the
// new tag controls and the table stands at its top. Returns true when the tag was written.
bool ORDCREATE(const std::string& bagName, const std::string& tag, const std::string& keyExpr,
               const std::function<std::string()>& keyBlock, bool unique);

// Order n (from 1, in tag creation order) controls; 0 is record order. The record stays.
void DBSETORDER(int n);

}  // namespace engine
