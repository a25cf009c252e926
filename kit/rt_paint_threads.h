// Kit-internal: the threads that Qt paints with.
//
// Qt's raster engine and its image conversions split a large fill or conversion over
// QThreadPool::globalInstance() and wait until every part has run. A part whose thread
// could not be started (no address space left for its stack under `ulimit -v`, say)
// never runs: that wait never ends, the window never paints and no key is read, and
// the pool's own wait when the application object goes never ends either. So the pool
// gets its threads once, when the application object is made, after a check that they
// can be made, and is never asked for another: they stay for the life of the process,
// and the pool may use no more than those.
#pragma once

namespace kit::rt {

// Starts the pool's threads (two at most, fewer when no more can be made or the
// machine has one core). Does not return when not even one can be started: no window
// could be painted, so the process ends with exit code 1 and a line on standard error.
void StartPaintThreads();

}  // namespace kit::rt
