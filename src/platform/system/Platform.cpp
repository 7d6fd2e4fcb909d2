#include "platform/system/Platform.h"

#include <QApplication>
#include <QFont>

#include <csignal>

namespace Platform {

void initialise()
{
    // A file that would pass the size limit set for the editor is a failed write that
    // the save reports, not the end of the editor and of every unsaved change.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication::setApplicationName(QStringLiteral("Corvana"));
    QApplication::setDesktopFileName(QStringLiteral("corvana"));
    // The editor's fonts keep their names; on Linux they are drawn with a similar face.
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
    QFont::insertSubstitutions(QStringLiteral("System"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
}

} // namespace Platform
