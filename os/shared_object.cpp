/*
 * Opens a file once and checks, from its ELF header, that it is a shared object of the same class,
 * byte order and machine as the running program. It then checks that every program header and
 * section header it declares, and the bytes each describes, fall inside the file's size. Reads go
 * through pread at explicit offsets. A short read, an empty program header table, a table with no
 * PT_LOAD entry or an overflowing range refuses the file. The machine is taken from the running
 * program's own header, read again on each check.
 */
#include "os/shared_object.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace os {
namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);

// Class and byte order are fixed when this code is built: 8-byte pointers mean ELFCLASS64.
constexpr unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

class Fd {
public:
    explicit Fd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// pread may return fewer bytes than asked, so the loop reads on from where it stopped; end of file
// (0) or an error (-1) fails the whole read.
bool readAt(int fd, void* buf, uint64_t n, uint64_t offset) {
    auto* p = static_cast<char*>(buf);
    uint64_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r <= 0) return false;
        done += static_cast<uint64_t>(r);
    }
    return true;
}

// True when [offset, offset + length) lies within a file of `size` bytes.
bool within(uint64_t offset, uint64_t length, uint64_t size) {
    // Written as length <= size - offset so that a huge length read from the file cannot wrap
    // around; testing offset first keeps the subtraction from going below zero. Example: offset
    // 100, length 50, size 120 gives 50 > 20, refused.
    return offset <= size && length <= size - offset;
}

bool readHeader(const std::string& path, Ehdr& out) {
    Fd fd(path);
    return fd.get() >= 0 && readAt(fd.get(), &out, sizeof out, 0);
}

bool headerFitsThisMachine(const Ehdr& h) {
    Ehdr own{};  // this machine: the one the running program was built for
    // An unreadable own header leaves EM_NONE, which the test below refuses, so no file passes
    // while the machine is unknown.
    const uint16_t ownMachine = readHeader("/proc/self/exe", own) ? own.e_machine : uint16_t{EM_NONE};
    return std::memcmp(h.e_ident, ELFMAG, SELFMAG) == 0 && h.e_ident[EI_CLASS] == kOwnClass &&
           h.e_ident[EI_DATA] == kOwnData && h.e_ident[EI_VERSION] == EV_CURRENT &&
           h.e_type == ET_DYN && h.e_version == EV_CURRENT && ownMachine != EM_NONE &&
           h.e_machine == ownMachine && h.e_ehsize == sizeof(Ehdr);
}

bool segmentsWithin(int fd, const Ehdr& h, uint64_t size) {
    // A zero count, the PN_XNUM escape (the real count kept in the first section header) or an
    // entry size other than this build's is refused.
    if (h.e_phnum == 0 || h.e_phnum == PN_XNUM || h.e_phentsize != sizeof(Phdr)) return false;
    if (!within(h.e_phoff, uint64_t{h.e_phnum} * sizeof(Phdr), size)) return false;
    std::vector<Phdr> segments(h.e_phnum);
    if (!readAt(fd, segments.data(), segments.size() * sizeof(Phdr), h.e_phoff)) return false;
    bool loads = false;
    for (const Phdr& p : segments) {
        if (!within(p.p_offset, p.p_filesz, size)) return false;
        if (p.p_type == PT_LOAD) {
            // A loadable segment with more file bytes than memory bytes is refused; memsz beyond
            // filesz is the zero-filled part.
            if (p.p_filesz > p.p_memsz) return false;
            loads = true;
        }
    }
    return loads;
}

bool sectionsWithin(int fd, const Ehdr& h, uint64_t size) {
    if (h.e_shoff == 0) return h.e_shnum == 0;  // no section table at all is allowed
    // No count with a table present means extended numbering, which no library of
    // ours needs; refused rather than guessed.
    if (h.e_shnum == 0 || h.e_shentsize != sizeof(Shdr)) return false;
    if (h.e_shstrndx != SHN_UNDEF && h.e_shstrndx >= h.e_shnum) return false;
    if (!within(h.e_shoff, uint64_t{h.e_shnum} * sizeof(Shdr), size)) return false;
    std::vector<Shdr> sections(h.e_shnum);
    if (!readAt(fd, sections.data(), sections.size() * sizeof(Shdr), h.e_shoff)) return false;
    for (const Shdr& s : sections)
        if (s.sh_type != SHT_NOBITS && !within(s.sh_offset, s.sh_size, size)) return false;
    return true;
}

}  // namespace

bool IsWholeSharedObject(const std::string& path) {
    Fd fd(path);
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    Ehdr h{};
    if (size < sizeof h || !readAt(fd.get(), &h, sizeof h, 0)) return false;
    return headerFitsThisMachine(h) && segmentsWithin(fd.get(), h, size) &&
           sectionsWithin(fd.get(), h, size);
}

}  // namespace os
