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
#include <memory>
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

// A tag to build in the production index of the current table. `tag` is upper-cased
// and has 1 to 10 letters, digits or underscores. `keyExpr` names the key field (a
// character field); the key is that field's bytes at full width, deleted records
// included. `keyBlock`, when given, is the compiled key expression: it is called once,
// on the first record keyed with the work area standing on it, and must give that
// field's bytes (otherwise an argument error); the keys are then read from the field
// directly. `bag` is empty or names the production index. Unique tags are refused.
struct OrderSpec {
    std::string bag, tag, keyExpr;
    std::function<std::string()> keyBlock;
    bool unique = false;
};

// Which records a build visits, in record order.
struct OrderWalk {
    uint32_t startRecord = 1;          // the first record visited (0 counts as 1)
    std::function<bool()> whileBlock;  // asked before each record is keyed; false ends the
                                       // walk there, that record unkeyed
    long every = 0;                    // records between progress points; <= 0: none
};

// A tag build on the current work area, driven by the caller so that it can show
// progress and end the build between records:
//
//     OrderBuild build(spec, walk);
//     while (build.Next()) if (!progress()) build.Stop();
//
// The work area's table must stay open until the build is over. Failures go to the
// error seam under the operation "ORDCREATE": Retry builds again from the first record
// (the caller's progress points come again), Default ends the build with no tag
// written. Afterwards the new tag controls and the table stands at its top.
class OrderBuild {
public:
    OrderBuild(OrderSpec spec, OrderWalk walk);
    ~OrderBuild();  // a build not yet written is abandoned: nothing is written
    OrderBuild(const OrderBuild&) = delete;
    OrderBuild& operator=(const OrderBuild&) = delete;

    // Visits records up to the next progress point. True when the caller's progress call
    // is due now: before the first record, after each `every` records while records
    // remain, and once more after the walk, when the tag has been written, if the walk
    // came to a record (progress points only with every > 0). False: the build is over.
    bool Next();
    // The progress call answered false: the walk ends before the record it stood at; the
    // next Next() writes the tag with the records keyed so far and returns false, with
    // no closing progress call. Nothing changes once the tag is written.
    void Stop();
    bool Written() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Conditions for the next ORDCREATE of the current work area only, the classic way to
// drive a build: ORDCREATE runs the OrderBuild loop itself with `evalBlock` as the
// progress call.
struct OrderConditions {
    bool all = false;                    // every record: the start record counts only
                                         // with a while condition
    std::function<bool()> whileBlock;    // asked per record; false ends the build
    std::function<bool()> evalBlock;     // the progress call; false ends the build
    long every = 0;                      // records between progress calls (at least 1
                                         // when evalBlock is set)
    uint32_t startRecord = 0;            // the first record (0: record 1)
    bool rest = false;                   // from the current record: refused
    bool descending = false;             // descending tag: refused
    // Adding to the open orders (true) or closing the orders of other index files first
    // (false). Only the production index is ever open and it stays open either way, so
    // both give the same result.
    bool additive = true;
};
// Stores `conditions` for the next ORDCREATE on the current work area. Settings the
// engine does not support (descending, rest) are refused as argument errors and
// nothing is stored.
void ORDCONDSET(const OrderConditions& conditions);

// Builds tag `tag` with the stored conditions (used by this call only, also when it
// fails) or, without them, over every record (see OrderSpec for the arguments).
// Returns true when the tag was written.
bool ORDCREATE(const std::string& bagName, const std::string& tag, const std::string& keyExpr,
               const std::function<std::string()>& keyBlock, bool unique);

// Order n (from 1, in tag creation order) controls; 0 is record order. The record stays.
void DBSETORDER(int n);

}  // namespace engine
