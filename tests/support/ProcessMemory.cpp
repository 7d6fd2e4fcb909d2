/*
 * Finds the VmSize line in this process's /proc status and turns its kilobyte count into bytes.
 */
#include "ProcessMemory.h"

#include <QFile>

qint64 virtualSize()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}
