/*
 * Runs a built form on this machine: Start builds the script, its page and any credentials into a
 * temporary folder, then launches PHP's built-in server on a loopback port. From there the event
 * loop drives everything: one timer probes until the server accepts a connection, another polls
 * the folder for caught mail, new log lines and kept copies, and signals carry the findings out.
 * The server, the folder and the read positions belong to one trial at a time. Stop releases the
 * server and folder, and runs before a new start, on failure and on destruction.
 */
#include "Trial.h"

#include "BuildHost.h"
#include "BuildSequence.h"
#include "FileError.h"
#include "MailCatcher.h"
#include "PhpInterpreter.h"
#include "SmtpCredentials.h"
#include "TextLines.h"
#include "WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cerrno>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace brelvanto {

namespace {

constexpr int kProbeIntervalMs = 100;
constexpr int kPollIntervalMs = 200;
// Stop may wait this long twice, once after asking the server to end and once after killing it, so
// it can block for about 6 seconds.
constexpr int kStopTimeoutMs = 3000;

// The build of a trial: the path is the trial's own, a refusal is kept as the message.
class TTrialBuildHost : public TBuildHost {
public:
    explicit TTrialBuildHost(std::string ScriptPath) : ScriptPath_(std::move(ScriptPath)) {}

    void ClearSnippetView() override { Snippet_.clear(); }
    void ShowError(const std::string& Message) override { Refusal = Message; }
    std::optional<std::string> ChooseScriptPath() override { return ScriptPath_; }
    // Appends, so that several calls add up to one snippet until ClearSnippetView empties it.
    void ShowSnippet(const TTextLines& Lines) override { Snippet_ += JoinLines(Lines, "\n"); }
    void ShowResultTab() override {}

    // Start looks here once RunBuild has returned; a value means the build was refused and the
    // trial must not go on. A later message replaces an earlier one.
    std::optional<std::string> Refusal;
    const std::string& Snippet() const { return Snippet_; }

private:
    std::string ScriptPath_;
    std::string Snippet_;
};

// Run by PHP after the script, in its scope, when mail goes through a mail server: the script
// logs a failed send with the stage and the server's reply, but nothing when the mail went.
// A post the bot trap caught is not a send.
const char* const kAfterPost = R"php(<?php
// Written by Brelvanto's trial: says in PHP's log that this post's mail went out.
if (isset($smtp, $sent) && $sent === true && !(isset($trapped) && $trapped)) {
    error_log("Sent through " . $smtp["host"] . ":" . $smtp["port"]);
}
)php";
// Matches the line kAfterPost logs. The leading "] " ties it to the text right after PHP's time
// stamp, so the same words further on in a message do not count as a delivery.
const QString kSentMark = QStringLiteral("] Sent through ");
const QString kNotSentMark = QStringLiteral("could not be sent");
// Only ever in the trial's own credentials file, and replaced there by the owner's copy.
const char* const kStandInPassword = "stand-in, replaced by the built credentials file";

// The snippet in a plain page, as a site owner pastes it into one.
std::string TrialPage(const std::string& Snippet) {
    return "<!DOCTYPE html>\n"
           "<html lang=\"en\">\n"
           "<head>\n"
           "<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Contact form (trial)</title>\n"
           "</head>\n"
           "<body>\n" +
           Snippet +
           "</body>\n"
           "</html>\n";
}

// Quoting for the shell through which PHP runs sendmail_path.
QString ShellQuoted(const QString& Text) {
    // Inside single quotes the shell takes everything literally except the single quote itself, so
    // each one closes the quoting, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    QString Quoted = Text;
    Quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + Quoted + QLatin1Char('\'');
}

// Port 0 lets the system pick a free port. The listener closes on return, which it must, since
// PHP's server has to bind the same port.
std::optional<quint16> FreeLoopbackPort() {
    QTcpServer Listener;
    if (!Listener.listen(QHostAddress::LocalHost, 0)) {
        return std::nullopt;
    }
    return Listener.serverPort();
}

QString SubFolder(const QTemporaryDir& Folder, const char* Name) {
    return Folder.filePath(QString::fromLatin1(Name));
}

// The file in a trial folder that names the process whose trial it is.
const QString kOwnerFile = QStringLiteral("owner.pid");

} // namespace

void RemoveAbandonedTrialFolders() {
    const QDir Temp(QDir::tempPath());
    const QFileInfoList Folders =
        Temp.entryInfoList({QStringLiteral("brelvanto-try-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& Folder : Folders) {
        // Links and other users' folders are passed over, so the recursive removal below is only
        // reached for real folders this user owns.
        if (Folder.isSymLink() || Folder.ownerId() != getuid()) {
            continue;
        }
        QFile Owner(Folder.filePath() + QLatin1Char('/') + kOwnerFile);
        if (!Owner.open(QIODevice::ReadOnly)) {
            continue; // another program's, or one being made
        }
        bool Read = false;
        // Text that is not a number leaves Read false, and the folder stays. The test for a
        // positive number matters because kill takes 0 and negative values as process groups.
        // Signal 0 delivers nothing and only asks whether the process exists.
        const qint64 Pid = QString::fromLatin1(Owner.read(32)).trimmed().toLongLong(&Read);
        // Only a process that is certainly gone: a live one, or one not ours to ask, keeps it.
        if (Read && Pid > 0 && kill(static_cast<pid_t>(Pid), 0) != 0 && errno == ESRCH) {
            QDir(Folder.filePath()).removeRecursively();
        }
    }
}

// Maps a path from the settings into the trial folder and returns it twice: as the script is to
// use it and as the file's real place. With the trial in /tmp/T, "../data/a.csv" resolves from
// /tmp/T/site to /tmp/T/data/a.csv and stays as typed. "../../a.csv" would land in /tmp, so with
// the fallback "kept" both results become /tmp/T/kept/a.csv. An absolute path is treated like the
// second case, keeping only its file name.
TTrialPlace PlaceInTrialFolder(const QString& TrialFolder, const std::string& Path,
                               const QString& Fallback) {
    const QString Root = QDir::cleanPath(TrialFolder);
    const QString Given = QString::fromStdString(Path);
    if (QDir::isRelativePath(Given)) {
        const QString Resolved = QDir::cleanPath(Root + QLatin1String("/site/") + Given);
        // The slash is part of the test, so that a neighbour such as /tmp/T2 does not pass as
        // lying inside /tmp/T.
        if (Resolved.startsWith(Root + QLatin1Char('/'))) {
            return {Path, Resolved};
        }
    }
    const QString Folder = Fallback.isEmpty() ? Root : Root + QLatin1Char('/') + Fallback;
    const QString File = Folder + QLatin1Char('/') + QFileInfo(Given).fileName();
    return {File.toStdString(), File};
}

// Only sets up the timers; they stay idle until Start has launched a server.
TTrial::TTrial(QObject* Parent) : QObject(Parent) {
    ProbeTimer_.setInterval(kProbeIntervalMs);
    PollTimer_.setInterval(kPollIntervalMs);
    connect(&ProbeTimer_, &QTimer::timeout, this, &TTrial::ProbeServer);
    connect(&PollTimer_, &QTimer::timeout, this, &TTrial::Poll);
}

TTrial::~TTrial() {
    Stop();
}

// Returns a message when the trial cannot be set up. An empty result means only that the server
// was launched: whether it answers comes later, through Serving or Failed. The members are filled
// just before the launch, so each earlier return leaves no trial behind, and the local
// QTemporaryDir deletes its folder as it goes out of scope.
std::optional<QString> TTrial::Start(const TBuildSettings& Settings, const QString& ScriptName,
                                     const TMailCatcher& Catcher, const QString& CredentialsFile) {
    Stop();
    const TPhpInterpreter Php = FindPhpInterpreter();
    if (Php.Program.isEmpty()) {
        return Php.Problem;
    }
    {
        TBuildSettings Checked = Settings;
        if (!CredentialsFile.isEmpty() && HasSmtpCredentials(Settings)) {
            Checked.SmtpPassword = kStandInPassword;
        }
        if (const std::optional<std::string> Refusal = CheckBuildSettings(Checked)) {
            return QString::fromStdString(*Refusal);
        }
    }

    RemoveAbandonedTrialFolders();
    // QTemporaryDir makes the folder readable by this user only (0700).
    auto Folder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1String("/brelvanto-try-XXXXXX"));
    if (!Folder->isValid()) {
        return QStringLiteral("The trial folder could not be made in %1: %2")
            .arg(QDir::tempPath(), Folder->errorString());
    }
    QDir Root(Folder->path());
    // Written before the subfolders: RemoveAbandonedTrialFolders in another running copy leaves a
    // folder alone while this file is missing, and afterwards while the process it names lives.
    // The flush brings a failed write to light here.
    QFile Owner(Root.filePath(kOwnerFile));
    if (!Owner.open(QIODevice::WriteOnly) ||
        Owner.write(QByteArray::number(QCoreApplication::applicationPid())) < 0 || !Owner.flush()) {
        return QStringLiteral("The trial folder %1 could not be filled.").arg(Folder->path());
    }
    Owner.close();
    for (const char* Name : {"site", "mail", "tmp"}) {
        if (!Root.mkdir(QString::fromLatin1(Name))) {
            return QStringLiteral("The trial folder %1 could not be filled.").arg(Folder->path());
        }
    }

    const QString Site = SubFolder(*Folder, "site");
    // Only the file name is kept, so a script name with folders in it still ends up directly in
    // the served folder.
    const QString Name = QFileInfo(ScriptName).fileName();
    const std::string ScriptPath = (Site + QLatin1Char('/') + Name).toStdString();
    TBuildSettings Trial = Settings;
    QString KeptFile;
    if (!Settings.CopyFile.empty()) {
        // The script must write its copy to the trial's file and not to the one named in the
        // settings. The folder is made as well, since the path may run through folders the new
        // trial does not have.
        const TTrialPlace Place =
            PlaceInTrialFolder(Folder->path(), Settings.CopyFile, QStringLiteral("kept"));
        Trial.CopyFile = Place.ScriptPath;
        KeptFile = Place.File;
        QDir().mkpath(QFileInfo(KeptFile).absolutePath());
    }
    std::optional<TTrialPlace> Credentials;
    if (HasSmtpCredentials(Settings)) {
        // The empty fallback puts an absolute path directly in the trial folder, one level above
        // the folder the server hands out.
        Credentials = PlaceInTrialFolder(
            Folder->path(), SmtpCredentialsServerPath(Settings, Name.toStdString()), {});
        Trial.SmtpCredentialsPath = Credentials->ScriptPath;
        if (!CredentialsFile.isEmpty()) {
            Trial.SmtpPassword = kStandInPassword;
        }
        QDir().mkpath(QFileInfo(Credentials->File).absolutePath());
    }
    TTrialBuildHost Host(ScriptPath);
    try {
        RunBuild(Trial, Host);
        if (Host.Refusal) {
            return QString::fromStdString(*Host.Refusal);
        }
        if (Credentials) {
            // The build writes the file beside the script; on the server it lies where the
            // script looks for it.
            const QString Written = QString::fromStdString(
                SmtpCredentialsLocalPath(ScriptPath, Credentials->ScriptPath));
            // Both paths are the same when the script looks for the file just where the build
            // wrote it; then nothing is moved.
            if (Written != Credentials->File && !QFile::rename(Written, Credentials->File)) {
                return QStringLiteral("The credentials file could not be put in place in the "
                                      "trial folder %1.")
                    .arg(Folder->path());
            }
            if (!CredentialsFile.isEmpty()) {
                QFile::remove(Credentials->File);
                if (!QFile::copy(CredentialsFile, Credentials->File) ||
                    !QFile::setPermissions(Credentials->File,
                                           QFile::ReadOwner | QFile::WriteOwner)) {
                    return QStringLiteral("The credentials file %1 that the build wrote could "
                                          "not be read; build again.")
                        .arg(CredentialsFile);
                }
            }
        }
        WriteWholeFile((Site + QLatin1Char('/') + kPageName).toStdString(),
                       TrialPage(Host.Snippet()));
        // The same condition adds auto_append_file to PHP's arguments below; the two must change
        // together, or PHP would be told to append a file that was never written.
        if (!Settings.SmtpHost.empty()) {
            WriteWholeFile(Folder->filePath(QStringLiteral("after-post.php")).toStdString(),
                           kAfterPost);
        }
    } catch (const TFileError& Error) {
        return QString::fromStdString(Error.what());
    }

    const std::optional<quint16> Port = FreeLoopbackPort();
    if (!Port) {
        return QStringLiteral("No free port on 127.0.0.1 could be found for the trial server.");
    }
    const QString Address = QStringLiteral("127.0.0.1:%1").arg(*Port);

    // PHP passes sendmail_path to a shell as one string, so each word is quoted separately. The
    // mail folder follows the catcher's own arguments and is the folder Poll reads.
    QStringList CatchCommand{ShellQuoted(Catcher.Program)};
    for (const QString& Argument : Catcher.Arguments) {
        CatchCommand << ShellQuoted(Argument);
    }
    CatchCommand << ShellQuoted(SubFolder(*Folder, "mail"));
    const QString ErrorLog = Folder->filePath(QStringLiteral("php-errors.log"));
    QStringList Arguments{QStringLiteral("-d"),
                          QStringLiteral("sendmail_path=") + CatchCommand.join(QLatin1Char(' ')),
                          QStringLiteral("-d"),
                          QStringLiteral("error_log=") + ErrorLog,
                          QStringLiteral("-d"),
                          QStringLiteral("log_errors=1"),
                          QStringLiteral("-d"),
                          QStringLiteral("display_errors=0"),
                          QStringLiteral("-d"),
                          QStringLiteral("sys_temp_dir=") + SubFolder(*Folder, "tmp"),
                          QStringLiteral("-S"),
                          Address,
                          QStringLiteral("-t"),
                          Site};
    if (!Settings.SmtpHost.empty()) {
        // Prepending reverses the order: the value goes in first and "-d" second, so that "-d"
        // ends up in front of its value.
        Arguments.prepend(QStringLiteral("auto_append_file=") +
                          Folder->filePath(QStringLiteral("after-post.php")));
        Arguments.prepend(QStringLiteral("-d"));
    }

    auto Server = std::make_unique<QProcess>();
    // PHP's server writes its log to standard error; merged, both channels arrive through
    // readyRead and ReadServerOutput needs to read only one.
    Server->setProcessChannelMode(QProcess::MergedChannels);
    Server->setWorkingDirectory(Site);
    Server->setChildProcessModifier([] {
        // A group of its own, so that Ctrl-C in a terminal reaches the companion, which stops
        // the server itself; and ended with this program if this program is killed.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    connect(Server.get(), &QProcess::readyRead, this, &TTrial::ReadServerOutput);
    connect(Server.get(), &QProcess::finished, this, &TTrial::ServerEnded);
    // A program that fails to start never emits finished, so ServerEnded would not hear of it.
    // Other errors are left out here, as a crash also emits finished and would be reported twice.
    connect(Server.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError Error) {
        if (Error == QProcess::FailedToStart) {
            Fail(QStringLiteral("PHP's server could not be started: %1")
                     .arg(Server_ ? Server_->errorString() : QString()));
        }
    });

    // Everything is in place before start is called, because the handlers connected above work on
    // the members and may run as soon as the process is launched.
    Folder_ = std::move(Folder);
    Server_ = std::move(Server);
    PageUrl_ = QUrl(QStringLiteral("http://%1/").arg(Address));
    ServerPartial_.clear();
    ProbePorts_.clear();
    SeenMail_.clear();
    ErrorLog_ = {ErrorLog, 0, {}};
    KeptCopy_ = {KeptFile, 0, {}};
    Server_->start(Php.Program, Arguments);

    ProbeClock_.start();
    ProbeTimer_.start();
    PollTimer_.start();
    return std::nullopt;
}

// Each tick takes one of four ways: stop probing when there is no server, announce a connection,
// give up after the time limit, or begin a new attempt if the last one was refused. An attempt
// still connecting is left alone. The connection is tested before the clock, so an answer that
// arrives just before the last tick still counts.
void TTrial::ProbeServer() {
    if (!Server_) {
        ProbeTimer_.stop();
        return;
    }
    if (Probe_ && Probe_->state() == QAbstractSocket::ConnectedState) {
        ProbeTimer_.stop();
        // The probe is dropped before the signal, so a receiver that calls Stop finds nothing half
        // done.
        Probe_.reset();
        emit Serving(PageUrl_);
        return;
    }
    if (ProbeClock_.hasExpired(kAnswerTimeoutMs)) {
        Fail(QStringLiteral("PHP's server did not answer on %1 within %2 seconds, so it was "
                            "stopped.")
                 .arg(PageUrl_.authority())
                 .arg(kAnswerTimeoutMs / 1000));
        return;
    }
    if (!Probe_ || Probe_->state() == QAbstractSocket::UnconnectedState) {
        Probe_ = std::make_unique<QTcpSocket>();
        // Bound first, so that its port is known before the server logs the connection.
        if (Probe_->bind(QHostAddress::LocalHost, 0)) {
            ProbePorts_ << Probe_->localPort();
        }
        Probe_->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(PageUrl_.port()));
    }
}

// Output arrives in arbitrary pieces, so bytes gather in ServerPartial_ and only whole lines are
// passed on. Decoding waits until a line is complete, so a UTF-8 character split between two reads
// stays intact.
void TTrial::ReadServerOutput() {
    if (!Server_) {
        return;
    }
    ServerPartial_ += Server_->readAll();
    qsizetype End;
    while ((End = ServerPartial_.indexOf('\n')) >= 0) {
        const QString Line = QString::fromUtf8(ServerPartial_.left(End)).trimmed();
        ServerPartial_.remove(0, End + 1);
        if (!IsProbeLine(Line)) {
            emit LogLine(Line);
        }
    }
}

// The server logs the connection that asked whether it answers; that is not the owner's.
bool TTrial::IsProbeLine(const QString& Line) const {
    for (const quint16 Port : ProbePorts_) {
        if (Line.contains(QStringLiteral("127.0.0.1:%1 ").arg(Port))) {
            return true;
        }
    }
    return false;
}

void TTrial::ServerEnded() {
    // Collects what the server wrote just before it ended, often the reason. A last line without a
    // line break would otherwise stay in the buffer unseen.
    ReadServerOutput();
    if (!ServerPartial_.isEmpty()) {
        emit LogLine(QString::fromUtf8(ServerPartial_).trimmed());
        ServerPartial_.clear();
    }
    // The exit code is read while the message is built, before Fail lets go of the process. Stop
    // disconnects these signals first, so an end that Stop brings about is not reported as a
    // failure.
    Fail(QStringLiteral("PHP's server ended (exit code %1), so the trial has stopped.")
             .arg(Server_ ? Server_->exitCode() : -1));
}

void TTrial::Fail(const QString& Message) {
    // Stopping comes first, so a receiver of Failed finds the trial over and can start another.
    Stop();
    emit Failed(Message);
}

void TTrial::Poll() {
    if (!Folder_) {
        return;
    }
    const QDir Mail(SubFolder(*Folder_, "mail"));
    // Sorting by name gives the order of arrival, as CatchMail's names begin with a zero-padded
    // time.
    const QStringList Names = Mail.entryList(
        {QLatin1String("*") + QLatin1String(kCaughtMailSuffix)}, QDir::Files, QDir::Name);
    for (const QString& Name : Names) {
        if (Name.startsWith(QLatin1Char('.')) || SeenMail_.contains(Name)) {
            continue;
        }
        QFile File(Mail.filePath(Name));
        if (!File.open(QIODevice::ReadOnly)) {
            continue;
        }
        // Marked only once the file is open, so one that could not be opened is tried again at the
        // next poll, and before the signal, so a receiver that runs the event loop does not get
        // the same mail twice.
        SeenMail_ << Name;
        const QByteArray Raw = File.readAll();
        emit MailCaught(ReadCaughtMail(Raw.toStdString()));
        if (!Folder_) {
            return; // a receiver stopped the trial
        }
    }
    ReadNewLines(ErrorLog_, &TTrial::ReadErrorLogLine);
    ReadNewLines(KeptCopy_, &TTrial::KeptRecord);
}

// Passes on the lines added to a file since the last call; a file that does not exist yet is
// simply tried again later. Offset counts the bytes read and Partial holds an unfinished line:
// "ab\ncd" reports "ab" and leaves Offset 5 with "cd" waiting, and a later "e\n" reports "cde" at
// Offset 7. Signal may be a signal or an ordinary method, since both are called as member
// functions.
void TTrial::ReadNewLines(TTail& Tail, void (TTrial::*Signal)(const QString&)) {
    if (Tail.Path.isEmpty() || !Folder_) {
        return;
    }
    QFile File(Tail.Path);
    if (!File.open(QIODevice::ReadOnly) || File.size() <= Tail.Offset) {
        return;
    }
    File.seek(Tail.Offset);
    const QByteArray Added = File.readAll();
    Tail.Offset += Added.size();
    Tail.Partial += Added;
    qsizetype End;
    while ((End = Tail.Partial.indexOf('\n')) >= 0) {
        const QString Line = QString::fromUtf8(Tail.Partial.left(End));
        Tail.Partial.remove(0, End + 1);
        emit(this->*Signal)(Line);
    }
}

void TTrial::ReadErrorLogLine(const QString& Line) {
    // Each line is shown as it is, then looked at for the outcome of a delivery, so a delivery
    // line produces two signals.
    emit LogLine(Line);
    if (Line.contains(kSentMark)) {
        emit DeliveryReported(true, QStringLiteral("Sent"));
    } else if (Line.contains(kNotSentMark)) {
        // Without PHP's time stamp: "[25-Dec-2026 10:00:00 UTC] Contact form: ..."
        const qsizetype End =
            Line.startsWith(QLatin1Char('[')) ? Line.indexOf(QLatin1String("] ")) : -1;
        // A line without a time stamp is reported whole; otherwise the 2 skips the bracket and the
        // space.
        emit DeliveryReported(false, End < 0 ? Line : Line.mid(End + 2));
    }
}

// May be called at any time, also with no trial running, since each part is tested before it is
// released. The order matters: the timers stop first so that no tick meets a half-ended trial, and
// the server ends before the folder goes, as PHP still writes its log there.
void TTrial::Stop() {
    ProbeTimer_.stop();
    PollTimer_.stop();
    if (Probe_) {
        // ProbeServer may be on the call stack, so the socket is handed to the event loop for
        // deletion.
        Probe_.release()->deleteLater();
    }
    if (Server_) {
        // Deleted later: Stop may run inside one of the process's own signals.
        QProcess* Server = Server_.release();
        // Without this, the wait below would deliver finished to ServerEnded, which would call
        // Fail and come back into Stop.
        Server->disconnect(this);
        if (Server->state() != QProcess::NotRunning) {
            Server->terminate();
            if (!Server->waitForFinished(kStopTimeoutMs)) {
                Server->kill();
                Server->waitForFinished(kStopTimeoutMs);
            }
        }
        Server->deleteLater();
    }
    if (Folder_) {
        Folder_->remove();
        Folder_.reset();
    }
    PageUrl_.clear();
}

// True from the launch on, so also while the server has not answered yet.
bool TTrial::IsRunning() const {
    return Server_ != nullptr;
}

QString TTrial::Folder() const {
    return Folder_ ? Folder_->path() : QString();
}

QUrl TTrial::PageUrl() const {
    return PageUrl_;
}

// Gives 0 when no server is held.
qint64 TTrial::ServerProcessId() const {
    return Server_ ? Server_->processId() : 0;
}

} // namespace brelvanto
