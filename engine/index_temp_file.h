// The temporary file a new index is written in before it is linked into place, and
// the removal of those that killed runs left behind.
//
// A temporary file is named `<index file name>.<16 lower-case hex digits>.new`, in the
// index's folder. Its creator holds a write lock on the writer lock byte of the file
// from just after creating it until its name is gone again (linked into place and
// unlinked, or removed after a failure); a kill drops the lock with the process.
//
// A cleaner removes such a file only while it holds that lock itself, taken without
// waiting: a file whose lock it cannot get is being written by a live run and stays.
// Between a creator's create (O_CREAT | O_EXCL) and its lock a cleaner can still get
// the lock of the empty new file and remove it. So the creator, once it holds the lock,
// checks that the name still names the file it opened, and when it does not, starts
// again under a new name: from then on no cleaner can take the file from it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/file_layer.h"

namespace engine {

// The byte of a .cdx (and of its temporary file) whose write lock a writer holds.
constexpr uint64_t kWriterLockByte = 0x7FFFFFFE;

// Creates a temporary file for the index at `indexPath` and takes its lock; `out` holds
// it open under its name. Returns 0, or the errno of a failed create, `tried` then
// holding the name that could not be created. A failed lock fails after removing the
// file.
int CreateTemporaryIndex(const std::string& indexPath, File& out, std::string& tried);

// Removes the temporary files of the index at `indexPath` that no live run is writing.
// Housekeeping only: a file that cannot be listed, opened or removed is left as it is.
void RemoveDeadTemporaryIndexes(const std::string& indexPath);

}  // namespace engine
