#pragma once

#include <QString>
#include <QTest>

// A test that needs what this machine lacks (a tool, a service, a mount, the real-world
// files) skips and says what is missing. In CI (CI=true) setup has installed all of
// it, so the same lack fails the test, naming what is missing, instead of passing
// silently as skipped.
namespace Scene {
inline bool inCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}
} // namespace Scene

#define SKIP_OR_FAIL_IN_CI(why)                                                                                        \
    do {                                                                                                               \
        const QString why_ = (why);                                                                                    \
        if (Scene::inCi())                                                                                             \
            QFAIL(qPrintable(QStringLiteral("missing in CI: ") + why_));                                               \
        QSKIP(qPrintable(why_));                                                                                       \
    } while (false)
