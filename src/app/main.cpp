#include "platform/system/ModalHost.h"
#include "platform/system/Platform.h"
#include "ui/Form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The whole text after the program's name is the path of a file and nothing else,
    // so Qt sees the program's name alone: it would act on "-reverse", "-style",
    // "-platform", "-geometry" and the rest of its own options.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    Platform::initialise();
    QtModalHost host;
    Form1 form(host, arguments);
    form.show();
    return app.exec();
}
