// Bitmap: the kit's bitmap handle.
//
// A value that shares one immutable decoded picture; copying is cheap, and the picture
// goes away with the last copy. An empty Bitmap (IsNull) stands for "no bitmap".
#pragma once

#include <memory>

namespace kit {

class Bitmap {
public:
    Bitmap() = default;
    bool IsNull() const;
    int Width() const;
    int Height() const;

    struct Data;
    explicit Bitmap(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
    const Data* data() const { return data_.get(); }

private:
    std::shared_ptr<const Data> data_;
};

// A new bitmap of exactly width x height with the whole source stretched onto it,
// each direction scaled on its own; `smooth` asks for filtered (halftone) scaling.
// The source is left untouched. A null source or a size below 1 gives a null bitmap.
Bitmap RESIZEBMP(const Bitmap& source, int width, int height, bool smooth);

}  // namespace kit
