// Library files refused before the loader maps them: cut short anywhere, or not a
// shared object for this machine.
#include <elf.h>
#include <link.h>

#include <gtest/gtest.h>

#include <cstring>

#include "os/shared_object.h"
#include "tests/support/engine_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The built library, read whole by both tests as the file every case starts from.
const std::string kLibrary = std::string(VORPEX_DIST_DIR) + "/IMAGES/VORBTN.dll";

// Copies the header out of the bytes rather than reading them through an `ElfW(Ehdr)` pointer;
// `file` must hold at least `sizeof h` bytes.
ElfW(Ehdr) header(const Bytes& file) {
    ElfW(Ehdr) h;
    std::memcpy(&h, file.data(), sizeof h);
    return h;
}

// `IsWholeSharedObject` takes a path, so the bytes go to a file in a fresh temporary folder that
// is removed when `dir` goes.
bool accepted(const Bytes& file) {
    engine_test::TempDir dir;
    engine_test::WriteFileBytes(dir.file("lib.dll"), file);
    return os::IsWholeSharedObject(dir.file("lib.dll"));
}

TEST(SharedObject, TheBuiltLibraryIsWholeAndEveryShorterCopyIsRefused) {
    const Bytes whole = engine_test::ReadFileBytes(kLibrary);
    // Keeps every listed size below the file's length, so each copy in the loop is a real
    // truncation.
    ASSERT_GT(whole.size(), 800000u);
    EXPECT_TRUE(accepted(whole));
    // 0 and 63 end inside the 64-byte ELF header of a 64-bit build, 64 ends right after it, and
    // `whole.size() - 1` drops only the last byte, so the check has to cover the file's full
    // extent and not just its headers.
    for (size_t size : {size_t{0}, size_t{63}, size_t{64}, size_t{1000}, size_t{4096},
                        size_t{8192}, size_t{100000}, size_t{400000}, size_t{800000},
                        whole.size() - 1}) {
        EXPECT_FALSE(accepted(Bytes(whole.begin(), whole.begin() + static_cast<long>(size))))
            << size;
    }
}

TEST(SharedObject, HeadersThatDoNotFitThisMachineOrTheFileAreRefused) {
    const Bytes whole = engine_test::ReadFileBytes(kLibrary);
    const ElfW(Ehdr) h = header(whole);
    ElfW(Phdr) first;
    std::memcpy(&first, whole.data() + h.e_phoff, sizeof first);

    struct Case {
        const char* name;
        size_t offset;
        Bytes bytes;
    };
    // Both encoders write the value low byte first.
    auto u16 = [](uint16_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8)}; };
    auto u64 = [](uint64_t v) {
        Bytes b(8);
        for (int i = 0; i < 8; ++i) b[i] = uint8_t(v >> (8 * i));
        return b;
    };
    // The machine case picks `EM_386` on ARM so the patched value always differs from this
    // machine's. The segment offset lies near the top of the 64-bit range, so offset plus size
    // wraps. The section case patches header 1, after the null section at index 0.
    const std::vector<Case> cases = {
        {"not ELF", 0, {'M', 'Z'}},
        {"other class", EI_CLASS, {ELFCLASS32}},
        {"other byte order", EI_DATA, {ELFDATA2MSB}},
        {"executable, not shared object", offsetof(ElfW(Ehdr), e_type), u16(ET_EXEC)},
        {"other machine", offsetof(ElfW(Ehdr), e_machine), u16(h.e_machine == EM_ARM ? EM_386 : EM_ARM)},
        {"program headers past the end", offsetof(ElfW(Ehdr), e_phoff), u64(whole.size())},
        {"section headers past the end", offsetof(ElfW(Ehdr), e_shoff), u64(whole.size() - 8)},
        {"a segment past the end", h.e_phoff + offsetof(ElfW(Phdr), p_offset), u64(~uint64_t{0} - 4)},
        {"a segment larger than the file", h.e_phoff + offsetof(ElfW(Phdr), p_filesz),
         u64(whole.size() + 1)},
        {"a section past the end",
         h.e_shoff + sizeof(ElfW(Shdr)) + offsetof(ElfW(Shdr), sh_offset), u64(whole.size())},
    };
    // Each case patches its own fresh copy, so only one field is wrong at a time.
    for (const Case& c : cases) {
        Bytes file = whole;
        std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + static_cast<long>(c.offset));
        EXPECT_FALSE(accepted(file)) << c.name;
    }
    EXPECT_FALSE(os::IsWholeSharedObject("/nonexistent/VORBTN.dll"));
}

}  // namespace
