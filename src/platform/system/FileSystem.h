#pragma once

#include "platform/system/Failure.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The file system as the editor uses it: whole files, read or written in one piece,
// and the facts the status bar shows. Every failure comes back as a Failure record.
namespace FileSystem {

// The whole file: its length, read in one read. A pipe or device reads as empty rather
// than waiting for a writer. A file that `refuse` finds too large by its size (its
// failure, or nothing) is refused before anything is read.
Result<QByteArray> readWholeFile(const QString& path, std::optional<Failure> (*refuse)(qint64 size) = nullptr);

// Replaces the file whole. The bytes go to a temporary file beside it that takes the
// old file's place, with its permissions, only once everything is written, so a failed
// write leaves the old file as it was; where the folder takes no new file, the file is
// written in place, its new size reserved first and its old bytes put back should the
// write fail all the same. A device or a pipe is written into, never replaced.
std::optional<Failure> writeWholeFile(const QString& path, const QByteArray& bytes);

Result<qint64> fileSize(const QString& path);

// Whether two paths name the same file: through links, and as written where the file
// is not there.
bool sameFile(const QString& a, const QString& b);

// Whether a file (not a folder) is at the path.
bool isFile(const QString& path);

// The file's name as the user sees it: without its folder.
QString displayName(const QString& path);
Result<QDateTime> fileModified(const QString& path);

} // namespace FileSystem
