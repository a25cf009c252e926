// A value a control reads and writes through get/set callbacks, so that the
// program's own variable stays the one place where the value lives.
#pragma once

#include <functional>

namespace kit {

template <class T>
struct Bound {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

// Binds to a variable that must outlive the control.
template <class T>
Bound<T> Bind(T& variable) {
    return Bound<T>{[&variable] { return variable; }, [&variable](const T& v) { variable = v; }};
}

}  // namespace kit
