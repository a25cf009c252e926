#include "engine/engine.h"
#include "engine/guarded.h"

namespace engine {
void ORDCONDSET(const OrderConditions&) {}
bool ORDCREATE(const std::string&, const std::string&, const std::string&,
               const std::function<std::string()>&, bool) {
    return false;
}
void DBSETORDER(int) {}
}  // namespace engine
