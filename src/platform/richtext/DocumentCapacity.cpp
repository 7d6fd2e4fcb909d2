#include "platform/richtext/DocumentCapacity.h"

#include "platform/system/Memory.h"

#include <QLocale>

namespace {

// Digits grouped as the user's locale groups them, even where it would leave them
// bare: a number of ten digits must be readable at a glance.
QString grouped(qint64 number)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(number);
}

QString amountOfMemory(qint64 bytes)
{
    constexpr double GB = 1024.0 * 1024.0 * 1024.0;
    if (bytes >= qint64(GB))
        return QLocale::system().toString(bytes / GB, 'f', 1) + QStringLiteral(" GB");
    return grouped((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + QStringLiteral(" MB");
}

Failure tooLarge(qint64 fileBytes, const QString& why)
{
    Failure failure = makeFailure(FailureNumber::OutOfMemory);
    failure.description = QStringLiteral("File too large to open: %1 bytes; %2").arg(grouped(fileBytes), why);
    return failure;
}

} // namespace

namespace DocumentCapacity {

std::optional<Failure> refusal(qint64 fileBytes, std::optional<qint64> availableMemory)
{
    if (fileBytes > MaxFileBytes)
        return tooLarge(fileBytes, QStringLiteral("a document holds at most %1 characters").arg(grouped(MaxFileBytes)));
    const qint64 needed = fileBytes * MemoryPerFileByte;
    if (availableMemory && needed > *availableMemory)
        return tooLarge(fileBytes, QStringLiteral("it would need about %1 of memory, and %2 are available")
                                       .arg(amountOfMemory(needed), amountOfMemory(*availableMemory)));
    return std::nullopt;
}

std::optional<Failure> refusalNow(qint64 fileBytes)
{
    return refusal(fileBytes, Memory::available());
}

} // namespace DocumentCapacity
