/*
 * Finds a PHP interpreter fit to run a trial, or says why there is none. The path from PATH is
 * tried by running a one-line script, and the number it prints is held against the lowest accepted
 * version. Each outcome fills just one of the two result fields, so callers can test Program
 * alone.
 */
#include "PhpInterpreter.h"

#include <QProcess>
#include <QStandardPaths>

namespace brelvanto {

namespace {

constexpr int kVersionTimeoutMs = 5000;

// Splits PHP's packed number: 80312 gives 80312 / 10000 = 8, 803 % 100 = 3 and 80312 % 100 = 12,
// so "8.3.12".
QString VersionText(int Id) {
    return QStringLiteral("%1.%2.%3").arg(Id / 10000).arg(Id / 100 % 100).arg(Id % 100);
}

} // namespace

TPhpInterpreter FindPhpInterpreter() {
    const QString Program = QStandardPaths::findExecutable(QStringLiteral("php"));
    if (Program.isEmpty()) {
        return {{},
                QStringLiteral("Trying the form needs PHP's command-line interpreter (php), "
                               "which is not installed. Install the package php-cli, then try "
                               "again.")};
    }
    QProcess Php;
    // -n: no php.ini, so that nothing an ini file loads can print before the number.
    Php.start(Program,
              {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("echo PHP_VERSION_ID;")});
    bool Read = false;
    int Id = 0;
    if (Php.waitForFinished(kVersionTimeoutMs) && Php.exitStatus() == QProcess::NormalExit &&
        Php.exitCode() == 0) {
        // Output that is not purely a number leaves Read false and ends in the "did not tell its
        // version" answer.
        Id = QString::fromLatin1(Php.readAllStandardOutput()).trimmed().toInt(&Read);
    } else {
        // Also ends a PHP that hangs past the timeout.
        Php.kill();
        Php.waitForFinished(kVersionTimeoutMs);
    }
    if (!Read) {
        return {{},
                QStringLiteral("Trying the form needs PHP's command-line interpreter, but %1 "
                               "did not tell its version. Install the package php-cli, then "
                               "try again.")
                    .arg(Program)};
    }
    if (Id < kLowestPhpVersionId) {
        return {{},
                QStringLiteral("Trying the form needs PHP 8.0 or later, and %1 is PHP %2. "
                               "Install the package php-cli of a newer release, then try again.")
                    .arg(Program, VersionText(Id))};
    }
    return {Program, {}};
}

} // namespace brelvanto
