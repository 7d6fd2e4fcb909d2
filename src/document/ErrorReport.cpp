/*
 * Builds the text of an error message and shows it in a box titled by the caller, with the
 * failure's help file and help context.
 */
#include "document/ErrorReport.h"

#include "platform/system/ModalHost.h"
#include "ui/Form1.h"

QString errorMessageText(const Failure& failure)
{
    // E.g. 53 gives "Error # 53" and -5 gives "Error #-5".
    const QString number =
        failure.number < 0 ? QString::number(failure.number) : QLatin1Char(' ') + QString::number(failure.number);
    return QStringLiteral("Error # ") + number + QLatin1Char('\r') + failure.description;
}

void Form1::ShowError(const Failure& failure, const QString& title)
{
    // Number 0 means no error, so nothing is shown.
    if (failure.number == 0)
        return;
    host_.messageBox(
        this, {errorMessageText(failure), title, MsgButtons::OK, MsgIcon::None, failure.helpFile, failure.helpContext});
}
