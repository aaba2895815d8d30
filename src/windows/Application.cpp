/*
 * Turns exceptions that escape an event handler into an error box, so the event loop keeps
 * running. Both report functions pass their text through ApplicationErrorText.
 */
#include "Application.h"

#include "Dialogs.h"

namespace brelvanto {

QString ApplicationErrorText(const QString& Message) {
    // "Disk full" gains a full stop because "l" sorts after "."; "failed (5)" stays as it is
    // because ")" sorts before it.
    if (!Message.isEmpty() && Message.back() > QLatin1Char('.')) {
        return Message + QLatin1Char('.');
    }
    return Message;
}

void ReportEscapedError(TDialogs& Dialogs, const std::exception& Error) {
    Dialogs.ShowApplicationError(kApplicationTitle,
                                 ApplicationErrorText(QString::fromUtf8(Error.what())));
}

void ReportUnknownError(TDialogs& Dialogs) {
    Dialogs.ShowApplicationError(kApplicationTitle,
                                 ApplicationErrorText(QStringLiteral("Unknown error")));
}

// Only a reference is kept, so Dialogs must outlive the application object.
TApplication::TApplication(int& Argc, char** Argv, TDialogs& Dialogs)
    : QApplication(Argc, Argv), Dialogs_(Dialogs) {}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& Error) {
        ReportEscapedError(Dialogs_, Error);
    } catch (...) {
        ReportUnknownError(Dialogs_);
    }
    return true;
}

} // namespace brelvanto
