#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <utility>

namespace brelvanto {

class TDialogs;

// The application's title: the main window's caption and the heading of the error box.
inline const QString kApplicationTitle = QStringLiteral("Brelvanto ");

// The error box's text for a failure's message: a "." is added when the message is not empty
// and its last character comes after "." in the character table.
QString ApplicationErrorText(const QString& Message);

// Shows the application's error box for a failure that escaped a handler.
void ReportEscapedError(TDialogs& Dialogs, const std::exception& Error);
void ReportUnknownError(TDialogs& Dialogs);

// Runs one event handler of a window. A failure that escapes it ends that handler only: the
// error box shows it and the program goes on. Handlers run from Qt's signals are wrapped here
// rather than left to TApplication::notify, because an exception must not travel through
// Qt's own code (Qt Widgets is built without exception support, so its frames would be left
// half-done).
template <class THandler> void RunHandler(TDialogs& Dialogs, THandler&& Handler) {
    try {
        std::forward<THandler>(Handler)();
    } catch (const std::exception& Error) {
        ReportEscapedError(Dialogs, Error);
    } catch (...) {
        ReportUnknownError(Dialogs);
    }
}

// The application object. Every event passes through notify(), the one place where a failure
// thrown by an event handler of our own is caught before it could leave the event loop; the
// error box shows it and the event counts as handled.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& Argc, char** Argv, TDialogs& Dialogs);

    bool notify(QObject* Receiver, QEvent* Event) override;

private:
    TDialogs& Dialogs_;
};

} // namespace brelvanto
