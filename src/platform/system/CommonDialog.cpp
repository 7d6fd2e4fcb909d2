/*
 * Carries the dialog properties (Filter, FilterIndex, FileName, Flags, CancelError, FontName,
 * FontSize) to the ModalHost, which shows the file and font dialogs. Filter strings of alternating
 * descriptions and patterns, separated by '|', become Qt name filters. When OverwritePrompt is
 * set, ShowSave asks before replacing an existing file and opens the dialog again each time the
 * answer is No.
 */
#include "platform/system/CommonDialog.h"

#include "platform/system/FileSystem.h"
#include "platform/system/ModalHost.h"

#include <QStringList>

QStringList qtNameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts are taken in pairs, so a trailing description without patterns is dropped: "Text
    // (*.txt)|*.txt|All|*.*" becomes "Text (*.txt)" and "All (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*"); // every file, with or without a dot
        }
        // Qt reads the patterns from the last parentheses; a description that names
        // its own patterns gives them up for the ones that work here.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        // open > 0 leaves a description that is nothing but parentheses as it stands.
        if (open > 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(open).trimmed();
        result << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return result;
}

CommonDialog::CommonDialog(ModalHost& host, QWidget* owner) : host_(host), owner_(owner) {}

bool CommonDialog::userReplaces(const QString& path)
{
    // Worded as the desktop's own file dialogs ask it; No is the default, as there.
    MessageBoxRequest question;
    question.text = QStringLiteral("A file named \u201C%1\u201D already exists. Do you want to replace it?")
                        .arg(FileSystem::displayName(path));
    question.buttons = MsgButtons::YesNo;
    question.icon = MsgIcon::Exclamation;
    question.defaultButton = MsgAnswer::No;
    return host_.messageBox(owner_, question) == MsgAnswer::Yes;
}

void CommonDialog::ShowOpen()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.nameFilters = qtNameFilters(Filter);
    // FilterIndex counts from 1, and Qt's filter index counts from 0.
    request.selectedFilter = FilterIndex - 1;
    request.fileName = FileName;
    // A cancelled dialog leaves FileName empty.
    FileName = host_.fileDialog(owner_, request).value_or(QString());
}

std::optional<Failure> CommonDialog::ShowSave()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.nameFilters = qtNameFilters(Filter);
    request.selectedFilter = FilterIndex - 1;
    request.fileName = FileName;
    std::optional<QString> chosen = host_.fileDialog(owner_, request);
    // Each No reopens the dialog at the name just chosen; a cancel there ends the loop with no
    // name.
    while (chosen && (Flags & OverwritePrompt) && FileSystem::isFile(*chosen) && !userReplaces(*chosen)) {
        request.fileName = *chosen;
        chosen = host_.fileDialog(owner_, request);
    }
    FileName = chosen.value_or(QString());
    // A cancel is reported as a failure only when CancelError is set; otherwise the caller sees an
    // empty FileName.
    if (!chosen && CancelError)
        return makeFailure(FailureNumber::Cancel);
    return std::nullopt;
}

bool CommonDialog::ShowFont()
{
    const std::optional<FontChoice> chosen = host_.fontDialog(owner_, {FontName, FontSize, Flags});
    // On a cancel, FontName and FontSize keep their values.
    if (!chosen)
        return false;
    FontName = chosen->name;
    FontSize = chosen->size;
    return true;
}
