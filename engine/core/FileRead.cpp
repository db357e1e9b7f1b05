/*
 * Reads a whole regular file into memory under a size limit and turns each failure into a status
 * and a message. The kind and size are checked by name before the open and again on the open
 * descriptor, since the name may point to something else by then. The read loop then enforces the
 * limit on the bytes that really arrive.
 */
#include "engine/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rb {

namespace {

const char* kind_of(mode_t m) {
    if (S_ISDIR(m)) return "is a folder, not a file";
    if (S_ISFIFO(m)) return "is a named pipe, not a file";
    if (S_ISCHR(m) || S_ISBLK(m)) return "is a device, not a file";
    if (S_ISSOCK(m)) return "is a socket, not a file";
    return "is not a regular file";
}

FileRead fault(ReadStatus s, std::string message) {
    FileRead r;
    r.status = s;
    r.message = std::move(message);
    return r;
}

FileRead too_large(size_t max_bytes) {
    return fault(ReadStatus::too_large, "is larger than " + size_text(max_bytes));
}

FileRead from_errno(int e) {
    // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either.
    if (e == ENOENT || e == ENOTDIR) return fault(ReadStatus::missing, "does not exist");
    return fault(ReadStatus::failed, std::string("cannot be read (") + std::strerror(e) + ")");
}

}  // namespace

// Uses a larger unit only for exact multiples, so no limit is shown rounded: 1048576 gives 1 MiB,
// but 1536 gives 1536 bytes.
std::string size_text(size_t bytes) {
    if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (size_t(1) << 10) && bytes % (size_t(1) << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

FileRead read_file(const std::filesystem::path& path, size_t max_bytes) {
    // The kind first, without opening: opening some devices already does something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return from_errno(errno);
    if (!S_ISREG(st.st_mode)) return fault(ReadStatus::not_regular, kind_of(st.st_mode));
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) return too_large(max_bytes);
    // O_NONBLOCK: should the name have become a pipe since the stat, the open does not wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return from_errno(errno);
    // Closes the descriptor on every return below. The returned value is built first, so close
    // cannot disturb the errno it reports.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) return from_errno(errno);
    if (!S_ISREG(st.st_mode)) return fault(ReadStatus::not_regular, kind_of(st.st_mode));
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) return too_large(max_bytes);
    FileRead r;
    // One byte past the limit tells a file that grew since the stat.
    r.text.resize(static_cast<size_t>(st.st_size) + 1);
    size_t have = 0;
    for (;;) {
        // An unchanged file leaves one byte free, and the next read returns 0 without growing the
        // buffer. A full buffer means more data than stat told: past the limit it is refused,
        // otherwise it grows, for instance from 1 byte to 4098, but never beyond max_bytes + 1.
        if (have == r.text.size()) {
            if (r.text.size() > max_bytes) return too_large(max_bytes);
            r.text.resize(std::min(max_bytes + 1, r.text.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd, r.text.data() + have, r.text.size() - have);
        if (n < 0) {
            // A signal that arrived before any data was read is no fault, so the read is tried
            // again.
            if (errno == EINTR) continue;
            return from_errno(errno);
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    if (have > max_bytes) return too_large(max_bytes);
    // Cuts off the unused tail, so that text holds just the file's bytes.
    r.text.resize(have);
    r.status = ReadStatus::ok;
    return r;
}

}  // namespace rb
