#include "platform/system/Memory.h"

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>

#include <algorithm>

namespace {

QByteArray readSmallFile(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll(); // files in /proc and /sys tell no size: read to the end
}

// A number in bytes from a file that holds just that.
std::optional<qint64> numberIn(const char* path)
{
    bool ok = false;
    const qint64 value = readSmallFile(path).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A line "Name:   123 kB" of /proc/meminfo or /proc/self/status, in bytes.
std::optional<qint64> kilobytesField(const char* path, QByteArrayView name)
{
    for (const QByteArray& line : readSmallFile(path).split('\n')) {
        if (!line.startsWith(name) || line.size() <= name.size() || line[name.size()] != ':')
            continue;
        QByteArray value = line.sliced(name.size() + 1).trimmed();
        if (value.endsWith(" kB"))
            value.chop(3);
        bool ok = false;
        const qint64 kilobytes = value.trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(kilobytes * 1024) : std::nullopt;
    }
    return std::nullopt;
}

// The room the control group's memory limit leaves (version 2, then version 1).
std::optional<qint64> controlGroupRoom()
{
    const std::optional<qint64> max2 = numberIn("/sys/fs/cgroup/memory.max"); // "max": no limit
    const std::optional<qint64> used2 = numberIn("/sys/fs/cgroup/memory.current");
    if (max2 && used2)
        return std::max<qint64>(0, *max2 - *used2);
    const std::optional<qint64> max1 = numberIn("/sys/fs/cgroup/memory/memory.limit_in_bytes");
    const std::optional<qint64> used1 = numberIn("/sys/fs/cgroup/memory/memory.usage_in_bytes");
    if (max1 && used1)
        return std::max<qint64>(0, *max1 - *used1);
    return std::nullopt;
}

// The room the limit on the address space leaves the process (ulimit -v).
std::optional<qint64> addressSpaceRoom()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const std::optional<qint64> used = kilobytesField("/proc/self/status", "VmSize");
    if (!used)
        return std::nullopt;
    return std::max<qint64>(0, qint64(limit.rlim_cur) - *used);
}

} // namespace

namespace Memory {

std::optional<qint64> available()
{
    std::optional<qint64> least;
    for (const std::optional<qint64> room :
         {kilobytesField("/proc/meminfo", "MemAvailable"), controlGroupRoom(), addressSpaceRoom()}) {
        if (room && (!least || *room < *least))
            least = room;
    }
    return least;
}

} // namespace Memory
