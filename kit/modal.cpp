/*
 * Counts nested kit modal runs in one process-wide counter; each ModalLoopScope adds one while
 * alive.
 */
#include "kit/modal.h"

namespace kit {
namespace {
int& depth() {
    static int d = 0;
    return d;
}
}  // namespace

bool IsModalLoopRunning() { return depth() > 0; }
ModalLoopScope::ModalLoopScope() { ++depth(); }
ModalLoopScope::~ModalLoopScope() { --depth(); }

}  // namespace kit
