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
//   owner.pid      the process whose trial it is
//   site/          the page (index.html) and the script: the server's document root
//   mail/          each caught message, one file
//   tmp/           PHP's temporary folder, which holds the hourly counts
//   php-errors.log PHP's error log: the script's own log lines
//   kept/          the kept copy, when the settings name one outside the trial folder
//   after-post.php run by PHP after the script when mail goes through a mail server: it
//                  logs "Sent" when the mail went out (the script logs a failure itself)
// Mail through a mail server really goes there, so the owner learns whether the login, the
// port and the certificate work; its credentials file lies where the script looks for it,
// inside the trial folder, and nowhere else.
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
    // A trial already running is stopped first. CredentialsFile, when given, is the mail
    // server's credentials file that the owner's own build wrote: it is copied into place, so
    // that the settings need not hold the password any longer than that build.
    std::optional<QString> Start(const TBuildSettings& Settings, const QString& ScriptName,
                                 const TMailCatcher& Catcher,
                                 const QString& CredentialsFile = QString());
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
    // What became of a mail sent through a mail server: "Sent", or the script's own log line
    // naming the stage and the server's reply.
    void DeliveryReported(bool Sent, const QString& Outcome);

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
    void ReadErrorLogLine(const QString& Line);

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

// A program killed before it could stop its trial leaves the trial folder behind (its server
// ends with it). Each trial's folder names its program's process (owner.pid); starting a trial
// removes the folders of this user whose process is gone.
void RemoveAbandonedTrialFolders();

// Where a file the script names (the kept copy, the mail server's credentials) lies in the
// trial folder, for a script in site/: a relative path that stays inside the folder is kept
// as it is; anything else goes into Fallback (a folder of the trial's, or "" for the trial
// folder itself) under its own file name. Gives the path for the script and the file itself.
struct TTrialPlace {
    std::string ScriptPath;
    QString File;
};
TTrialPlace PlaceInTrialFolder(const QString& TrialFolder, const std::string& Path,
                               const QString& Fallback);

} // namespace brelvanto
