#include "fileio.h"

#include "outputfile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesp::xml {

namespace {

std::string systemError()
{
    return std::strerror(errno);
}

class Fd
{
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

void resizeMapped(std::string &bytes, std::size_t size)
{
    bytes.clear();
    bytes.reserve(size);
#ifdef MADV_POPULATE_WRITE
    // Small buffers come from pages already in use; where the system does not know the
    // advice, the pages come one by one as before.
    if (size >= 256 * 1024) {
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
        const std::uintptr_t from = (start + page - 1) & ~(page - 1);
        const std::uintptr_t to = (start + size) & ~(page - 1);
        if (to > from)
            ::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
    }
#endif
    bytes.resize(size);
}

bool readWholeFile(const std::string &path, std::string &bytes, std::string &error)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st
    {
    };
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        error = systemError();
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        error = systemError();
        return false;
    }
    // Sized once for a regular file, whose bytes are read straight into place; read on
    // to the end whatever it is, through a small buffer, so that a file of the size
    // it said is neither copied again nor grown.
    // One read, again when a signal cut it short; the error is kept when it fails.
    const auto readSome = [&](char *into, std::size_t size) {
        ssize_t n;
        do
            n = ::read(fd.get(), into, size);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            error = systemError();
        return n;
    };
    resizeMapped(bytes, S_ISREG(st.st_mode) ? std::size_t(st.st_size) : 0);
    std::size_t got = 0;
    ssize_t n = 1;
    while (got < bytes.size() && (n = readSome(bytes.data() + got, bytes.size() - got)) > 0)
        got += std::size_t(n);
    if (n < 0)
        return false;
    bytes.resize(got);
    char more[16 * 1024];
    while ((n = readSome(more, sizeof more)) > 0)
        bytes.append(more, std::size_t(n));
    return n == 0;
}

bool replaceFile(const std::string &path, const std::string &bytes, std::string &error)
{
    OutputFile file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    error = file.error();
    return false;
}

} // namespace kesp::xml
