#include "platform/system/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// Real text, not a list of files: a file manager's Copy puts the files' addresses on
// the clipboard, often offering them as text as well, and those are no words to paste.
bool holdsText(const QMimeData& data)
{
    if (!data.hasText() || data.hasFormat(QStringLiteral("x-special/gnome-copied-files")))
        return false;
    if (!data.hasUrls())
        return true;
    const QList<QUrl> urls = data.urls();
    return urls.isEmpty() ||
           !std::all_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace

namespace Clipboard {

void SetText(const QString& text)
{
    QString lf = text;
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lf.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(lf);
}

bool GetFormat(int format)
{
    if (format != TextFormat)
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && holdsText(*data);
}

QString GetText(int format)
{
    if (format != TextFormat)
        return {};
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && holdsText(*data) ? data->text() : QString();
}

} // namespace Clipboard
