// The trial unit on its own: the mail catcher, the decoding of caught mail, finding PHP, and a
// whole trial under the real PHP with this build's companion as the catcher.
#include "CaughtMail.h"
#include "MailCatcher.h"
#include "PhpInterpreter.h"
#include "Trial.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <signal.h>
#include <sys/stat.h>

#include <sstream>

using namespace brelvanto;

// Lets a TCaughtMail travel in a QVariant, which is how QSignalSpy keeps the arguments of
// MailCaught and how the whole-trial test takes the mail out again.
Q_DECLARE_METATYPE(brelvanto::TCaughtMail)

namespace {

// A name, subject and message in German, Russian, Japanese and with emoji, each long enough
// that the script splits the encoded header into several words.
const QString kVisitorName = QStringLiteral("Jürgen Großmann Иванов 山田太郎 🎉");
const QString kSubject =
    QStringLiteral("Grüße aus Köln, Привет из Москвы, 東京から 🙂");
const QString kMessage = QStringLiteral("Straße, Ёлка, 東京タワー, 🚀\nZweite Zeile.");

// Signal 0 delivers nothing and only asks whether the process exists. The check for a positive id
// matters because kill with 0 addresses the caller's own process group and would succeed. A
// process that has ended but has not been waited for still counts as alive.
bool ProcessAlive(qint64 Pid) {
    return Pid > 0 && kill(static_cast<pid_t>(Pid), 0) == 0;
}

QStringList TrialFolders(const QString& Temp) {
    return QDir(Temp).entryList({QStringLiteral("brelvanto-try-*")}, QDir::Dirs);
}

// A stand-in for php on PATH, written as a shell script.
void WriteFakePhp(const QString& Folder, const QByteArray& Body) {
    QFile File(Folder + QStringLiteral("/php"));
    QVERIFY(File.open(QIODevice::WriteOnly));
    File.write("#!/bin/sh\n" + Body);
    File.close();
    // Without the execute permission a search along PATH would not take the file for a program.
    QVERIFY(File.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

// Qt Test runs the private slots as tests, calling init before and cleanup after every test
// function and every data row, so no row sees the folder or environment of another. A slot ending
// in _data fills the table for the test of the same name. The signals of a trial arrive through
// the event loop, which is why the tests wait on signal spies instead of checking at once.
class TTrialTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void CatchMailStoresEachMessageWhole();
    void CatchMailIntoMissingFolderFails();
    void ReadCaughtMailDecodes_data();
    void ReadCaughtMailDecodes();
    void PhpProblems_data();
    void PhpProblems();
    void KeptCopyStaysInTheTrialFolder_data();
    void KeptCopyStaysInTheTrialFolder();
    void WholeTrialCatchesTheMailAndLeavesNothing();
    void FailedSendIsLogged();
    void ServerThatNeverAnswersIsStopped();
    void FoldersOfKilledProgramsAreRemoved();

private:
    // Holds everything a test puts on disk; TMPDIR points here while the test runs.
    std::unique_ptr<QTemporaryDir> Temp_;
    QByteArray SavedPath_;
    QByteArray SavedTemp_;

    TBuildSettings Settings() const;
    // Start is given this program and its arguments as the mail catcher; the path of the companion
    // is fixed when the tests are built.
    TMailCatcher Companion() const {
        return {QStringLiteral(BRELVANTO_COMPANION), {QString::fromLatin1(kCatchMailOption)}};
    }
};

void TTrialTest::init() {
    // Registered at run time as well, so that a spy can record the type by its name; repeating the
    // call for each test does no harm.
    qRegisterMetaType<TCaughtMail>();
    // Made before TMPDIR is changed, so this folder itself lies in the usual temporary folder.
    Temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(Temp_->isValid());
    SavedPath_ = qgetenv("PATH");
    SavedTemp_ = qgetenv("TMPDIR");
    // Trial folders are made here, so that a test can count them.
    qputenv("TMPDIR", Temp_->path().toLocal8Bit());
}

void TTrialTest::cleanup() {
    qputenv("PATH", SavedPath_);
    // qgetenv gives a null array for a variable that was not set, as opposed to one set to
    // nothing. Putting back an empty TMPDIR where there was none would change the environment for
    // what runs next.
    if (SavedTemp_.isNull()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", SavedTemp_);
    }
    Temp_.reset();
}

// The prefix has umlauts and an emoji so that the subject header needs encoding even before the
// visitor's own subject is added.
TBuildSettings TTrialTest::Settings() const {
    TBuildSettings S;
    S.SingleAddress = "owner@example.com";
    S.SubjectPrefix = "[Grüße 🙂]";
    return S;
}

void TTrialTest::CatchMailStoresEachMessageWhole() {
    const QString Folder = Temp_->filePath(QStringLiteral("mail"));
    QVERIFY(QDir().mkdir(Folder));
    for (const char* Text : {"first\r\n", "second\r\n"}) {
        std::istringstream In(Text);
        std::ostringstream Err;
        QCOMPARE(CatchMail(Folder.toStdString(), In, Err), 0);
        QCOMPARE(Err.str(), std::string());
    }
    // Hidden files are listed too, so a leftover under a dotted name would make the count differ
    // from 2. Sorting by name also tests the naming: the message stored first must come first.
    const QStringList Names = QDir(Folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(Names.size(), 2);
    QFile First(Folder + QLatin1Char('/') + Names[0]);
    QVERIFY(First.open(QIODevice::ReadOnly));
    QCOMPARE(First.readAll(), QByteArray("first\r\n"));
    QVERIFY(Names[1].endsWith(QLatin1String(kCaughtMailSuffix)));
}

void TTrialTest::CatchMailIntoMissingFolderFails() {
    std::istringstream In("mail");
    std::ostringstream Err;
    // The result serves as an exit status, 0 for stored and 1 for failed, with the reason written
    // to the error stream.
    QCOMPARE(CatchMail(Temp_->filePath(QStringLiteral("missing")).toStdString(), In, Err), 1);
    QVERIFY(QString::fromStdString(Err.str()).contains(QStringLiteral("could not be stored")));
}

void TTrialTest::ReadCaughtMailDecodes_data() {
    QTest::addColumn<QByteArray>("Raw");
    QTest::addColumn<QString>("Subject");
    QTest::addColumn<QString>("ReplyTo");
    QTest::addColumn<QString>("Body");
    // Shared by the rows, so the test can check the same To address for each of them.
    const QByteArray Head = "To: owner@example.com\r\nMIME-Version: 1.0\r\n";
    // A base64 word ending in padding, then another: GMime on its own drops the second.
    QTest::newRow("base64 words, padding between")
        << Head + "Subject: =?UTF-8?B?W0dyw7zDn2VdIEdyw7zDn2Ug0J/RgNC40LLQtdGCIOS9oOWlvSA=?=\r\n"
                  " =?UTF-8?B?8J+Zgg==?=\r\n"
                  "Reply-To: =?UTF-8?B?SsO8cmdlbiDQmNCy0LDQvdC+0LLRiiDlsbHnlLAg8J+OiQ==?=\r\n"
                  " <j@example.org>\r\n"
                  "Content-Type: text/plain; charset=UTF-8\r\n"
                  "Content-Transfer-Encoding: 8bit\r\n\r\n"
                  "Stra\xc3\x9f"
                  "e \xf0\x9f\x9a\x80\r\n"
        << QStringLiteral("[Grüße] Grüße Привет 你好 🙂")
        << QStringLiteral("Jürgen Ивановъ 山田 🎉 <j@example.org>") << QStringLiteral("Straße 🚀\n");
    // A "=" at the end of a line is a soft break that decoding removes, so "soft=" and "break"
    // become "softbreak". The display name keeps its quotes because of the comma in it, which
    // would otherwise separate two addresses.
    QTest::newRow("quoted-printable words and body")
        << Head + "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=\r\n"
                  "Reply-To: \"Doe, Jane\" <jane@example.org>\r\n"
                  "Content-Type: text/plain; charset=UTF-8\r\n"
                  "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                  "=D0=81=D0=BB=D0=BA=D0=B0 =E6=9D=B1=E4=BA=AC soft=\r\nbreak\r\n"
        << QStringLiteral("Grüße aus Köln") << QStringLiteral("\"Doe, Jane\" <jane@example.org>")
        << QStringLiteral("Ёлка 東京 softbreak\n");
    // The body must come out as UTF-8 whatever charset the mail names. There is no Reply-To header
    // here, and an absent one is expected to read as empty text.
    QTest::newRow("base64 body in another charset")
        << Head + "Subject: plain words\r\n"
                  "Content-Type: text/plain; charset=ISO-8859-1\r\n"
                  "Content-Transfer-Encoding: base64\r\n\r\n"
                  "R3L832UK\r\n"
        << QStringLiteral("plain words") << QString() << QStringLiteral("Grüße\n");
    // Neither encoded words nor a content type: the header bytes are taken as UTF-8 directly.
    QTest::newRow("UTF-8 as it is in the headers")
        << Head + "Subject: Grüße 🙂\r\nReply-To: Jürgen <j@example.org>\r\n\r\nText\r\n"
        << QStringLiteral("Grüße 🙂") << QStringLiteral("Jürgen <j@example.org>")
        << QStringLiteral("Text\n");
}

void TTrialTest::ReadCaughtMailDecodes() {
    QFETCH(QByteArray, Raw);
    QFETCH(QString, Subject);
    QFETCH(QString, ReplyTo);
    QFETCH(QString, Body);
    const TCaughtMail Mail = ReadCaughtMail(Raw.toStdString());
    QCOMPARE(QString::fromStdString(Mail.Subject), Subject);
    QCOMPARE(QString::fromStdString(Mail.ReplyTo), ReplyTo);
    QCOMPARE(QString::fromStdString(Mail.Body), Body);
    QCOMPARE(QString::fromStdString(Mail.To), QStringLiteral("owner@example.com"));
    // Raw stays byte for byte as caught, while the Body checked above has its CRLF line ends
    // turned into "\n".
    QCOMPARE(Mail.Raw, Raw.toStdString());
}

void TTrialTest::PhpProblems_data() {
    QTest::addColumn<QByteArray>("FakePhp"); // empty: no php on PATH at all
    QTest::addColumn<QString>("Expected");
    QTest::newRow("missing") << QByteArray() << QStringLiteral("which is not installed");
    // PHP_VERSION_ID is major * 10000 + minor * 100 + release, so 70433 must be reported as
    // 7.4.33. The fake prints it whatever arguments it gets.
    QTest::newRow("PHP 7.4") << QByteArray("echo 70433\n") << QStringLiteral("is PHP 7.4.33");
    QTest::newRow("says nothing") << QByteArray("exit 1\n")
                                  << QStringLiteral("did not tell its version");
}

void TTrialTest::PhpProblems() {
    QFETCH(QByteArray, FakePhp);
    QFETCH(QString, Expected);
    const QString Bin = Temp_->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkdir(Bin));
    if (!FakePhp.isEmpty()) {
        WriteFakePhp(Bin, FakePhp);
    }
    // PATH holds this one folder and nothing else, so an installed php cannot be found by mistake.
    // The fakes still run, since their first line names /bin/sh in full and they use only commands
    // built into the shell.
    qputenv("PATH", Bin.toLocal8Bit());
    TTrial Trial;
    QSignalSpy Serving(&Trial, &TTrial::Serving);
    // Start returns the problem as text, or nothing when the server process was started.
    const std::optional<QString> Problem =
        Trial.Start(Settings(), QStringLiteral("contact.php"), Companion());
    QVERIFY(Problem);
    QVERIFY2(Problem->contains(Expected), qPrintable(*Problem));
    QVERIFY2(Problem->contains(QStringLiteral("php-cli")), qPrintable(*Problem));
    QVERIFY(!Trial.IsRunning());
    QCOMPARE(Trial.ServerProcessId(), 0);
    QCOMPARE(TrialFolders(Temp_->path()), QStringList());
    // Runs the event loop for a moment, so that a Serving signal sent late by a refused trial
    // would still be counted.
    QTest::qWait(300);
    QCOMPARE(Serving.count(), 0);
}

void TTrialTest::KeptCopyStaysInTheTrialFolder_data() {
    QTest::addColumn<QString>("CopyFile");
    QTest::addColumn<QString>("ScriptPath"); // relative to the trial folder; empty: the same
    QTest::addColumn<QString>("File");
    QTest::newRow("beside the script") << "messages.jsonl"
                                       << ""
                                       << "site/messages.jsonl";
    QTest::newRow("above the web root") << "../private/m.jsonl"
                                        << ""
                                        << "private/m.jsonl";
    // Paths are counted from the "site" folder. "../private/m.jsonl" climbs one level and is still
    // inside the trial folder, but three levels lead out of it, so only the file name is kept and
    // goes under "kept".
    QTest::newRow("out of the folder") << "../../../etc/m.jsonl"
                                       << "kept/m.jsonl"
                                       << "kept/m.jsonl";
    QTest::newRow("absolute") << "/var/private/m.jsonl"
                              << "kept/m.jsonl"
                              << "kept/m.jsonl";
}

void TTrialTest::KeptCopyStaysInTheTrialFolder() {
    QFETCH(QString, CopyFile);
    QFETCH(QString, ScriptPath);
    QFETCH(QString, File);
    const QString Root = QStringLiteral("/tmp/brelvanto-try-abc");
    const TTrialPlace Place =
        PlaceInTrialFolder(Root, CopyFile.toStdString(), QStringLiteral("kept"));
    // File is where the copy really lands, ScriptPath what the script is told. A path that stays
    // inside is passed on unchanged, such as "messages.jsonl"; one that leads out is replaced by
    // the full path under Root.
    QCOMPARE(Place.File, Root + QLatin1Char('/') + File);
    QCOMPARE(QString::fromStdString(Place.ScriptPath),
             ScriptPath.isEmpty() ? CopyFile : Root + QLatin1Char('/') + ScriptPath);
}

void TTrialTest::WholeTrialCatchesTheMailAndLeavesNothing() {
    TBuildSettings S = Settings();
    // An absolute path outside the trial folder: the records must be redirected, or the trial
    // would write to the real place.
    S.CopyFile = "/var/private/messages.jsonl";
    TTrial Trial;
    // The spies are connected before Start so that no early signal is missed.
    QSignalSpy Serving(&Trial, &TTrial::Serving);
    QSignalSpy Caught(&Trial, &TTrial::MailCaught);
    QSignalSpy Kept(&Trial, &TTrial::KeptRecord);
    QSignalSpy Log(&Trial, &TTrial::LogLine);
    QSignalSpy Failed(&Trial, &TTrial::Failed);
    // Only the file name of the script path counts: the script is expected as site/kontakt.php in
    // the trial folder, not in /somewhere/else.
    const std::optional<QString> Problem =
        Trial.Start(S, QStringLiteral("/somewhere/else/kontakt.php"), Companion());
    // The message may be evaluated even when the check passes, so it must not read an empty
    // Problem.
    QVERIFY2(!Problem, Problem ? qPrintable(*Problem) : "");
    // A second more than the trial allows itself, so that its own timeout would come first.
    QVERIFY(Serving.wait(TTrial::kAnswerTimeoutMs + 1000));
    const QUrl Page = Serving.at(0).at(0).toUrl();
    QCOMPARE(Page.host(), QStringLiteral("127.0.0.1"));
    const QString Folder = Trial.Folder();
    struct stat Status = {};
    QCOMPARE(stat(QFile::encodeName(Folder).constData(), &Status), 0);
    // The mask leaves the permission bits: the folder, which holds mail and kept records, must be
    // open to its owner alone.
    QCOMPARE(Status.st_mode & 0777, 0700u);
    QVERIFY(QFileInfo::exists(Folder + QStringLiteral("/site/kontakt.php")));

    QNetworkAccessManager Network;
    QNetworkReply* PageReply = Network.get(QNetworkRequest(Page));
    // The reply can only finish once the event loop runs, so a spy made after the request still
    // sees the signal.
    QVERIFY(QSignalSpy(PageReply, &QNetworkReply::finished).wait(5000));
    QVERIFY(PageReply->readAll().contains("action=\"kontakt.php\""));

    QUrlQuery Form;
    Form.addQueryItem(QStringLiteral("name"), kVisitorName);
    Form.addQueryItem(QStringLiteral("email"), QStringLiteral("visitor@example.org"));
    Form.addQueryItem(QStringLiteral("subject"), kSubject);
    Form.addQueryItem(QStringLiteral("message"), kMessage);
    // Resolved against the page's address, as a browser does with the form's action.
    QNetworkRequest Post(Page.resolved(QUrl(QStringLiteral("kontakt.php"))));
    Post.setHeader(QNetworkRequest::ContentTypeHeader,
                   QStringLiteral("application/x-www-form-urlencoded"));
    // Full encoding leaves "+" as it is, but in form data a "+" means a blank. Writing it as %2B
    // keeps a plus sign typed by a visitor, should the sample values ever hold one.
    QNetworkReply* Reply =
        Network.post(Post, Form.toString(QUrl::FullyEncoded).toUtf8().replace('+', "%2B"));
    QVERIFY(QSignalSpy(Reply, &QNetworkReply::finished).wait(10000));
    QCOMPARE(Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

    // The mail may be noticed only after the HTTP reply has arrived, so the count is polled rather
    // than checked once.
    QTRY_COMPARE_WITH_TIMEOUT(Caught.count(), 1, 5000);
    const TCaughtMail Mail = Caught.at(0).at(0).value<TCaughtMail>();
    QCOMPARE(QString::fromStdString(Mail.To), QStringLiteral("owner@example.com"));
    QCOMPARE(QString::fromStdString(Mail.Subject), QStringLiteral("[Grüße 🙂] ") + kSubject);
    QCOMPARE(QString::fromStdString(Mail.ReplyTo),
             kVisitorName + QStringLiteral(" <visitor@example.org>"));
    QVERIFY(QString::fromStdString(Mail.Body).contains(kMessage));
    // One submission gives two records, first the message itself and then the outcome of sending
    // it.
    QTRY_COMPARE_WITH_TIMEOUT(Kept.count(), 2, 5000);
    QVERIFY(Kept.at(0).at(0).toString().contains(kVisitorName));
    QVERIFY(Kept.at(1).at(0).toString().contains(QStringLiteral("\"sent\":true")));
    bool LoggedPost = false;
    for (const QList<QVariant>& Line : Log) {
        LoggedPost =
            LoggedPost || Line.at(0).toString().contains(QStringLiteral("POST /kontakt.php"));
    }
    QVERIFY(LoggedPost);
    QCOMPARE(Failed.count(), 0);

    // Taken while the server runs, since a trial that is not running gives 0.
    const qint64 Pid = Trial.ServerProcessId();
    QVERIFY(ProcessAlive(Pid));
    // Nothing is waited for after this call, so Stop must have ended the server, waited for it and
    // removed the folder by the time it returns.
    Trial.Stop();
    QVERIFY(!ProcessAlive(Pid));
    QVERIFY(!QFileInfo::exists(Folder));
    QCOMPARE(TrialFolders(Temp_->path()), QStringList());
    // Stopping on purpose must not be reported as a failed trial.
    QCOMPARE(Failed.count(), 0);
}

void TTrialTest::FailedSendIsLogged() {
    TTrial Trial;
    QSignalSpy Serving(&Trial, &TTrial::Serving);
    QSignalSpy Log(&Trial, &TTrial::LogLine);
    // /bin/false as the catcher ends with an error status for each mail, so PHP sees sending fail.
    // Start still succeeds, because a broken catcher shows only when a mail is sent.
    QVERIFY(!Trial.Start(Settings(), QStringLiteral("contact.php"),
                         {QStringLiteral("/bin/false"), {}}));
    QVERIFY(Serving.wait(TTrial::kAnswerTimeoutMs + 1000));
    QNetworkAccessManager Network;
    QNetworkRequest Post(Trial.PageUrl().resolved(QUrl(QStringLiteral("contact.php"))));
    Post.setHeader(QNetworkRequest::ContentTypeHeader,
                   QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* Reply =
        Network.post(Post, "name=Kim&email=kim%40example.org&subject=Hi&message=Hello");
    QVERIFY(QSignalSpy(Reply, &QNetworkReply::finished).wait(10000));
    QVERIFY(Reply->readAll().contains("could not be sent"));
    // Searches the whole log anew on each call, as the polling check below calls it until the line
    // has arrived.
    const auto Logged = [&Log] {
        for (const QList<QVariant>& Line : Log) {
            if (Line.at(0).toString().contains(QStringLiteral(
                    "Contact form: the mail to owner@example.com could not be sent"))) {
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(Logged(), 5000);
}

void TTrialTest::ServerThatNeverAnswersIsStopped() {
    const QString Bin = Temp_->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkdir(Bin));
    // Tells a good version, then, as the server, never listens.
    WriteFakePhp(Bin,
                 "case \"$*\" in *PHP_VERSION_ID*) echo 80200; exit 0;; esac\nexec sleep 60\n");
    // The fake comes first and so wins over an installed php; the other folders are there because
    // it runs sleep. Its exec replaces the shell with sleep, so the process id stays the same and
    // stopping the server leaves no child behind. The version it tells, 80200, is PHP 8.2.0.
    qputenv("PATH", Bin.toLocal8Bit() + ":/usr/bin:/bin");
    TTrial Trial;
    QSignalSpy Serving(&Trial, &TTrial::Serving);
    QSignalSpy Failed(&Trial, &TTrial::Failed);
    // Start returns before the server has answered, so silence can only be reported later, through
    // Failed.
    QVERIFY(!Trial.Start(Settings(), QStringLiteral("contact.php"), Companion()));
    const qint64 Pid = Trial.ServerProcessId();
    QVERIFY(ProcessAlive(Pid));
    // The trial's own timeout must fire first; the extra three seconds leave room for stopping the
    // process.
    QVERIFY(Failed.wait(TTrial::kAnswerTimeoutMs + 3000));
    QVERIFY2(Failed.at(0).at(0).toString().contains(QStringLiteral("did not answer")),
             qPrintable(Failed.at(0).at(0).toString()));
    QCOMPARE(Serving.count(), 0);
    QVERIFY(!Trial.IsRunning());
    QVERIFY(!ProcessAlive(Pid));
    QCOMPARE(TrialFolders(Temp_->path()), QStringList());
}

// A trial folder whose program was killed goes when the next trial starts; one whose program
// runs, and anything else in the temporary folder, stays.
void TTrialTest::FoldersOfKilledProgramsAreRemoved() {
    // The process id of a shell that has ended.
    QProcess Ended;
    Ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    // Once this returns, the shell has ended and been waited for, so its id no longer names a
    // running process.
    QVERIFY(Ended.waitForFinished(5000));
    const QByteArray Dead = Ended.readAllStandardOutput().trimmed();
    // Lays out a folder the way a trial does. A null Owner leaves out owner.pid altogether, which
    // is not the same as writing an empty one.
    const auto Make = [this](const QString& Name, const QByteArray& Owner) {
        const QString Folder = Temp_->filePath(Name);
        QDir().mkpath(Folder + QStringLiteral("/site"));
        if (!Owner.isNull()) {
            QFile File(Folder + QStringLiteral("/owner.pid"));
            File.open(QIODevice::WriteOnly);
            File.write(Owner);
        }
        return Folder;
    };
    const QString Abandoned = Make(QStringLiteral("brelvanto-try-dead01"), Dead);
    // Owned by this test program itself, which is certainly running.
    const QString Running = Make(QStringLiteral("brelvanto-try-live01"),
                                 QByteArray::number(QCoreApplication::applicationPid()));
    // With no owner.pid nothing shows that its program has ended, so the folder must be left
    // alone.
    const QString Unnamed = Make(QStringLiteral("brelvanto-try-made01"), QByteArray());
    // Its owner has ended too, but the name lacks the prefix of trial folders, so it must stay.
    const QString Other = Make(QStringLiteral("something-else"), Dead);
    TTrial Trial;
    QVERIFY(!Trial.Start(Settings(), QStringLiteral("contact.php"), Companion()));
    QVERIFY(!QFileInfo::exists(Abandoned));
    QVERIFY(QFileInfo::exists(Running));
    QVERIFY(QFileInfo::exists(Unnamed));
    QVERIFY(QFileInfo::exists(Other));
    QFile Owner(Trial.Folder() + QStringLiteral("/owner.pid"));
    QVERIFY(Owner.open(QIODevice::ReadOnly));
    // The id is written as bare decimal digits; even a line feed after it would fail this
    // comparison.
    QCOMPARE(Owner.readAll(), QByteArray::number(QCoreApplication::applicationPid()));
    Trial.Stop();
}

// Runs the tests with a QCoreApplication, which gives them the event loop they wait on without
// needing a display. The moc file is included below because a class with Q_OBJECT is defined in
// this source file.
QTEST_GUILESS_MAIN(TTrialTest)
#include "tst_trial.moc"
