#pragma once

#include "BuildSettings.h"
#include "CaughtMail.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

class QTemporaryDir;
class QTcpSocket;

namespace brelvanto {

// Where a tried form's mail goes: this program run in its catch mode (MailCatcher.h).
struct TMailCatcher {
    QString Program;
    QStringList Arguments; // before the folder, normally just the catch option
};

// Runs the form that a build makes, on this computer only: the script and a plain page
// holding the snippet in a private trial folder, served by PHP's built-in server on
// 127.0.0.1 and a free port, its mail caught into the folder instead of sent. The window and
// the companion both drive it; it reports through its signals as things happen.
//
// The trial folder:
//   site/          the page (index.html) and the script: the server's document root
//   mail/          each caught message, one file
//   tmp/           PHP's temporary folder, which holds the hourly counts
//   php-errors.log PHP's error log: the script's own log lines
//   kept/          the kept copy, when the settings name one outside the trial folder
class TTrial : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnswerTimeoutMs = 5000;
    static inline const QString kPageName = QStringLiteral("index.html");

    explicit TTrial(QObject* Parent = nullptr);
    ~TTrial() override;

    // Builds the form into a new trial folder and starts the server. Gives the message when
    // it cannot start (no usable PHP, settings the build refuses, a folder or file that
    // cannot be written); then nothing is left behind. Otherwise Serving or Failed follows.
    // A trial already running is stopped first.
    std::optional<QString> Start(const TBuildSettings& Settings, const QString& ScriptName,
                                 const TMailCatcher& Catcher);
    // Stops the server and removes the trial folder. Safe to call at any time.
    void Stop();

    bool IsRunning() const;
    QString Folder() const;
    QUrl PageUrl() const;
    // The server's process id while it runs, else 0.
    qint64 ServerProcessId() const;

signals:
    // The server answers; the page is at Page.
    void Serving(const QUrl& Page);
    // The server did not answer in time, or ended; the trial has been stopped.
    void Failed(const QString& Message);
    void MailCaught(const brelvanto::TCaughtMail& Mail);
    // A line of the server's output or of PHP's error log.
    void LogLine(const QString& Line);
    // A line the script appended to the kept copy.
    void KeptRecord(const QString& Line);

private:
    struct TTail {
        QString Path;
        qint64 Offset = 0;
        QByteArray Partial;
    };

    void ProbeServer();
    void Poll();
    void ReadServerOutput();
    void ServerEnded();
    bool IsProbeLine(const QString& Line) const;
    void Fail(const QString& Message);
    void ReadNewLines(TTail& Tail, void (TTrial::*Signal)(const QString&));

    std::unique_ptr<QTemporaryDir> Folder_;
    std::unique_ptr<QProcess> Server_;
    std::unique_ptr<QTcpSocket> Probe_;
    QTimer ProbeTimer_;
    QTimer PollTimer_;
    QElapsedTimer ProbeClock_;
    QUrl PageUrl_;
    QByteArray ServerPartial_;
    QList<quint16> ProbePorts_;
    QStringList SeenMail_;
    TTail ErrorLog_;
    TTail KeptCopy_;
};

// A copy file path inside the trial folder for a script in site/: a relative path that stays
// inside is kept as it is (its folder is made), anything else goes to kept/ by its name.
// Gives the path for the script and the file to read the records from.
struct TKeptCopyPlace {
    std::string ScriptPath;
    QString File;
};
TKeptCopyPlace PlaceKeptCopy(const QString& TrialFolder, const std::string& CopyFile);

} // namespace brelvanto
