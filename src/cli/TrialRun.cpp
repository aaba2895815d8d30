/*
 * Runs a trial inside a Qt event loop and prints what TTrial signals as it happens. SIGINT or
 * SIGTERM puts a byte into a pipe, and the notifier on its other end leaves the loop with 0; a
 * Failed signal leaves it with 1. Either way RunTrial then stops the trial and returns that code.
 * The pipe, the handlers and the connections are in place before Trial.Start, so a signal it emits
 * while starting is printed too.
 */
#include "TrialRun.h"

#include "CommandLine.h"
#include "MailCatcher.h"
#include "Trial.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>

namespace brelvanto {

namespace {

// Read end first, then write end. Global because a signal handler is given nothing but the
// signal's number; filled before the handlers are installed.
int SignalPipe[2] = {-1, -1};

// May interrupt the program anywhere, so it calls only write, which is allowed in a handler;
// streams and Qt are not.
void OnStopSignal(int) {
    const char Byte = 1;
    [[maybe_unused]] const ssize_t Written = write(SignalPipe[1], &Byte, 1);
}

void PrintField(const char* Name, const std::string& Value) {
    std::cout << Name << ": " << Value << '\n';
}

void PrintMail(const TCaughtMail& Mail) {
    std::cout << "--- Mail caught\n";
    PrintField("From", Mail.From.empty() ? "(none: the server's mail system adds it)" : Mail.From);
    PrintField("To", Mail.To);
    PrintField("Reply-To", Mail.ReplyTo);
    PrintField("Subject", Mail.Subject);
    PrintField("Date", Mail.Date.empty() ? "(none: the server's mail system adds it)" : Mail.Date);
    std::cout << '\n' << Mail.Body;
    // A body without a final line end gets one, so that the end marker starts its own line.
    if (!Mail.Body.empty() && Mail.Body.back() != '\n') {
        std::cout << '\n';
    }
    // Flushed, so that each mail shows at once even when the output goes to a pipe or a file.
    std::cout << "--- End of mail" << std::endl;
}

} // namespace

int RunTrial(const TCommandLine& Command) {
    // QCoreApplication keeps references to Argc and Argv, so both must outlive App.
    int Argc = 1;
    char Name[] = "brelvanto-build";
    char* Argv[] = {Name, nullptr};
    QCoreApplication App(Argc, Argv);

    if (pipe2(SignalPipe, O_CLOEXEC) != 0) {
        std::cerr << "brelvanto-build: cannot wait for Ctrl-C\n";
        return 1;
    }
    QSocketNotifier StopNotifier(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&StopNotifier, &QSocketNotifier::activated, &App, [&App] { App.exit(0); });
    struct sigaction Action = {};
    Action.sa_handler = OnStopSignal;
    sigemptyset(&Action.sa_mask);
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);

    TTrial Trial;
    QObject::connect(&Trial, &TTrial::Serving, &App, [&Trial](const QUrl& Page) {
        std::cout << "Serving the form at " << Page.toString().toStdString() << " (trial folder "
                  << Trial.Folder().toStdString() << "); Ctrl-C stops." << std::endl;
    });
    QObject::connect(&Trial, &TTrial::Failed, &App, [&App](const QString& Message) {
        std::cerr << "brelvanto-build: " << Message.toStdString() << std::endl;
        App.exit(1);
    });
    QObject::connect(&Trial, &TTrial::MailCaught, &App, &PrintMail);
    QObject::connect(&Trial, &TTrial::LogLine, &App, [](const QString& Line) {
        std::cout << "Log: " << Line.toStdString() << std::endl;
    });
    QObject::connect(&Trial, &TTrial::DeliveryReported, &App,
                     [](bool Sent, const QString& Outcome) {
                         std::cout << (Sent ? "Mail server: " : "Mail server: not sent: ")
                                   << Outcome.toStdString() << std::endl;
                     });
    QObject::connect(&Trial, &TTrial::KeptRecord, &App, [](const QString& Line) {
        std::cout << "Kept: " << Line.toStdString() << std::endl;
    });

    // This program's own file, read from /proc/self/exe, is PHP's sendmail.
    const TMailCatcher Catcher{QCoreApplication::applicationFilePath(),
                               {QString::fromLatin1(kCatchMailOption)}};
    if (const std::optional<QString> Problem =
            Trial.Start(Command.Settings, QString::fromStdString(Command.ScriptPath), Catcher)) {
        std::cerr << "brelvanto-build: " << Problem->toStdString() << '\n';
        return 1;
    }
    // Blocks until one of the App.exit calls above; its argument becomes Code.
    const int Code = App.exec();
    Trial.Stop();
    std::cout << "Stopped; the trial folder is removed." << std::endl;
    return Code;
}

} // namespace brelvanto
