/*
 * Decides whether a file may become a document, and builds the Failure that says why not. refusal
 * works from the file's size alone: first against the character limit, then against the memory its
 * size implies. contentRefusal works from text already read, using its characters and counted
 * lines. Both compare their estimate with the available memory in memoryRefusal, and the Now
 * variants supply that memory at the time of the call.
 */
#include "platform/richtext/DocumentCapacity.h"

#include "platform/system/Memory.h"

#include <QLocale>

#include <cstring>

namespace {

// Digits grouped as the user's locale groups them, even where it would leave them
// bare: a number of ten digits must be readable at a glance.
QString grouped(qint64 number)
{
    QLocale locale = QLocale::system();
    // Clearing the omit option makes the locale's group separator appear even where the locale
    // leaves it out by default.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(number);
}

QString amountOfMemory(qint64 bytes)
{
    constexpr double GB = 1024.0 * 1024.0 * 1024.0;
    if (bytes >= qint64(GB))
        return QLocale::system().toString(bytes / GB, 'f', 1) + QStringLiteral(" GB");
    // Rounds up to whole MB, so a single byte shows as "1 MB"; from 1 GB on, one decimal is shown
    // instead.
    return grouped((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + QStringLiteral(" MB");
}

// LF, CR LF and a lone CR each end a line; memchr looks at many bytes in one go.
qint64 lineBreaks(QByteArrayView content)
{
    const char* const end = content.data() + content.size();
    qint64 breaks = 0;
    for (const char c : {'\n', '\r'}) {
        for (const char* p = content.data(); p < end; ++p) {
            p = static_cast<const char*>(std::memchr(p, c, size_t(end - p)));
            if (!p)
                break;
            // A CR directly followed by LF is skipped, since the LF pass counts that break:
            // "a\r\nb\rc\n" gives 2 + 1 = 3.
            if (c == '\n' || p + 1 == end || p[1] != '\n')
                ++breaks;
        }
    }
    return breaks;
}

Failure tooLarge(qint64 fileBytes, const QString& why)
{
    Failure failure = makeFailure(FailureNumber::OutOfMemory);
    failure.description = QStringLiteral("File too large to open: %1 bytes; %2").arg(grouped(fileBytes), why);
    return failure;
}

std::optional<Failure> memoryRefusal(qint64 fileBytes, qint64 needed, std::optional<qint64> availableMemory)
{
    // With no known memory figure, only the character limit can refuse a file.
    if (!availableMemory || needed <= *availableMemory)
        return std::nullopt;
    return tooLarge(fileBytes, QStringLiteral("it would need about %1 of memory, and %2 are available")
                                   .arg(amountOfMemory(needed), amountOfMemory(*availableMemory)));
}

} // namespace

namespace DocumentCapacity {

std::optional<Failure> refusal(qint64 fileBytes, std::optional<qint64> availableMemory)
{
    if (fileBytes > MaxFileBytes)
        return tooLarge(fileBytes, QStringLiteral("a document holds at most %1 characters").arg(grouped(MaxFileBytes)));
    return memoryRefusal(fileBytes, fileBytes * MemoryPerFileByte, availableMemory);
}

std::optional<Failure> contentRefusal(QByteArrayView content, std::optional<qint64> availableMemory)
{
    if (!availableMemory)
        return std::nullopt;
    // A text has one more line than breaks: 1000 bytes with 99 breaks need 1000·5 + 100·160 =
    // 21000 bytes.
    const qint64 needed = content.size() * MemoryPerCharacter + (lineBreaks(content) + 1) * MemoryPerLine;
    return memoryRefusal(content.size(), needed, availableMemory);
}

std::optional<Failure> contentRefusalNow(QByteArrayView content)
{
    return contentRefusal(content, Memory::available());
}

std::optional<Failure> refusalNow(qint64 fileBytes)
{
    return refusal(fileBytes, Memory::available());
}

} // namespace DocumentCapacity
