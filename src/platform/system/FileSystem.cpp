#include "platform/system/FileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Failure failureForErrno(int err, const QString& path)
{
    using namespace FailureNumber;
    switch (err) {
    case ENOENT: {
        const QFileInfo info(path);
        return makeFailure(path.isEmpty() || info.absoluteDir().exists() ? FileNotFound : PathNotFound);
    }
    case ENOTDIR: return makeFailure(PathNotFound);
    case EACCES:
    case EPERM:
    case EROFS: return makeFailure(PermissionDenied);
    case EISDIR: return makeFailure(PathFileAccess);
    case ENAMETOOLONG: return makeFailure(BadFileName);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return makeFailure(DiskFull);
    case EIO:
    case ENXIO:
    case ENODEV: return makeFailure(DeviceIO);
    default: return makeFailure(PathFileAccess);
    }
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A device or pipe takes the bytes as they come: it can't be replaced by a new file
// (that would put a plain file where the device node was), so it is written directly.
std::optional<Failure> writeToDevice(const QString& path, const QByteArray& native, const QByteArray& bytes)
{
    // Without O_NONBLOCK a pipe with no reader would hang the editor.
    Descriptor file{::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        return failureForErrno(errno, path);
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failureForErrno(errno, path);
        }
        done += n;
    }
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        return failureForErrno(errno, path);
    return std::nullopt;
}

// Writes all the bytes from the file's start; false with errno set when that fails.
bool writeAllAtStart(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// Rewrites a file where it lies, for a folder that takes no new file beside it. A full
// disk or a size limit must not cost the old file: the new size is reserved before a
// byte changes, and the old bytes are kept to be written back should the write fail
// all the same.
std::optional<Failure> writeInPlace(const QString& path, const QByteArray& native, const QByteArray& bytes)
{
    bool readable = true;
    Descriptor file{::open(native.constData(), O_RDWR | O_CLOEXEC)};
    if (file.fd < 0 && errno == EACCES) {
        readable = false; // a file we may write but not read: only the reservation guards it
        file.fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
    }
    if (file.fd < 0)
        return failureForErrno(errno, path);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return failureForErrno(errno, path);
    const off_t oldSize = st.st_size;
    const off_t newSize = off_t(bytes.size());

    QByteArray old;
    if (readable) {
        old = QByteArray(qsizetype(oldSize), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < old.size()) {
            const ssize_t n = ::pread(file.fd, old.data() + done, size_t(old.size() - done), off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return failureForErrno(errno, path);
            if (n == 0)
                break;
            done += n;
        }
        old.truncate(done);
    }
    const auto restore = [&] {
        if (!readable)
            return;
        [[maybe_unused]] const bool written = writeAllAtStart(file.fd, old);
        [[maybe_unused]] const int truncated = ::ftruncate(file.fd, off_t(old.size()));
    };

    if (newSize > oldSize) {
        if (const int err = ::posix_fallocate(file.fd, 0, newSize); err != 0) {
            // Where the C library stands in for the file system, it may have grown the
            // file part of the way.
            [[maybe_unused]] const int truncated = ::ftruncate(file.fd, oldSize);
            if (err != EOPNOTSUPP && err != EINVAL)
                return failureForErrno(err, path);
        }
    }
    if (!writeAllAtStart(file.fd, bytes) || (newSize < oldSize && ::ftruncate(file.fd, newSize) != 0) ||
        (::fdatasync(file.fd) != 0 && errno != EINVAL)) {
        const int err = errno;
        restore();
        return failureForErrno(err ? err : EIO, path);
    }
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        return failureForErrno(errno, path);
    return std::nullopt;
}

} // namespace

namespace FileSystem {

Result<QByteArray> readWholeFile(const QString& path, std::optional<Failure> (*refuse)(qint64 size))
{
    if (path.isEmpty())
        return makeFailure(FailureNumber::FileNotFound);
    const QByteArray native = QFile::encodeName(path);
    if (native.contains('\0'))
        return makeFailure(FailureNumber::BadFileName);
    // O_NONBLOCK: a pipe with no writer reads as empty instead of hanging the editor.
    Descriptor file{::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        return failureForErrno(errno, path);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return failureForErrno(errno, path);
    if (S_ISDIR(st.st_mode))
        return makeFailure(FailureNumber::PathFileAccess);
    if (refuse)
        if (std::optional<Failure> refusal = refuse(qint64(st.st_size)))
            return *refusal;

    // The file's length, read in one read (a short read from the kernel is continued).
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failureForErrno(errno, path);
        }
        if (n == 0)
            break; // the file shrank meanwhile
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

std::optional<Failure> writeWholeFile(const QString& path, const QByteArray& bytes)
{
    using namespace FailureNumber;
    if (path.isEmpty())
        return makeFailure(BadFileName);
    const QByteArray native = QFile::encodeName(path);
    if (native.contains('\0'))
        return makeFailure(BadFileName);
    const QFileInfo info(path);
    if (info.isDir())
        return makeFailure(PathFileAccess);
    if (!info.absoluteDir().exists())
        return makeFailure(PathNotFound);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return writeToDevice(path, native, bytes);

    // QSaveFile keeps the old file's permissions. Where the folder takes no new file,
    // the file is written in place by our own path: QSaveFile's would empty it first.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int err = errno;
        if (info.exists() && !info.isWritable())
            return makeFailure(PermissionDenied);
        if (info.exists())
            return writeInPlace(path, native, bytes);
        if (!QFileInfo(info.absolutePath()).isWritable())
            return makeFailure(PermissionDenied);
        return failureForErrno(err ? err : EACCES, path);
    }
    // The bytes are pushed out here, not in commit(), so that errno still tells why a
    // write failed when it is read.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int err = errno;
        file.cancelWriting(); // the temporary file goes, the old file stays as it was
        return failureForErrno(err ? err : EIO, path);
    }
    errno = 0;
    if (!file.commit()) {
        const int err = errno;
        return failureForErrno(err ? err : EIO, path);
    }
    return std::nullopt;
}

Result<qint64> fileSize(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return makeFailure(FailureNumber::FileNotFound);
    return info.size();
}

Result<QDateTime> fileModified(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return makeFailure(FailureNumber::FileNotFound);
    return info.lastModified();
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a), second(b);
    const QString canonicalFirst = first.canonicalFilePath(), canonicalSecond = second.canonicalFilePath();
    if (!canonicalFirst.isEmpty() && !canonicalSecond.isEmpty())
        return canonicalFirst == canonicalSecond;
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

bool isFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString displayName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace FileSystem
