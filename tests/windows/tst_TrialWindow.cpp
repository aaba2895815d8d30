// "Try it" on the Form code tab: the form just built served by the real PHP, a post over HTTP,
// and the caught mail in the trial window, decoded; and nothing left once the trial ends.
#include "MailCatcher.h"
#include "TrialWindow.h"
#include "WindowsFixture.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QToolButton>
#include <QUrlQuery>

#include <signal.h>

#include <memory>

using namespace brelvanto;

namespace {

// German, Russian, Japanese and emoji in every field the visitor fills, and in the prefix.
const QString kName = QStringLiteral("Jürgen Größe Иван Петров 山田太郎 🎉");
const QString kSubject =
    QStringLiteral("Grüße aus Köln – Привет из Москвы – 東京から 🙂");
const QString kMessage = QStringLiteral("Straße und Öl\nЁлка и щи\n東京タワー\n🚀🌍");
const QString kPrefix = QStringLiteral("[Anfrage Запрос 問合せ 📮]");

// Signal 0 delivers nothing; kill only reports whether the process exists. The Pid > 0 guard
// matters because kill takes 0 and negative numbers as process groups, so a trial without a server
// (id 0) would look alive. An ended child that has not been waited for still counts as alive here.
bool ProcessAlive(qint64 Pid) {
    return Pid > 0 && kill(static_cast<pid_t>(Pid), 0) == 0;
}

} // namespace

// Each test function, and each data row, runs between its own init and cleanup, so no form, queued
// dialog answer or temporary folder carries over from one to the next.
class TTrialWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        Temp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(Temp_->isValid());
        // Kept before any test runs, since the test without PHP replaces PATH for the whole
        // process.
        SavedPath_ = qgetenv("PATH");
        // Set before the fixture exists, so that temporary folders made from here on land in
        // Temp_, where TrialFolders looks for them.
        qputenv("TMPDIR", Temp_->path().toLocal8Bit());
        F = std::make_unique<TWindowsFixture>();
        F->Form1().SetMailCatcher(
            {QStringLiteral(BRELVANTO_COMPANION), {QString::fromLatin1(kCatchMailOption)}});
    }
    // Runs after a failed check too, so a changed PATH never reaches the next test. The fixture
    // goes first, while its temporary folder still exists; after the quitting row it is already
    // empty and the reset does nothing.
    void cleanup() {
        F.reset();
        qputenv("PATH", SavedPath_);
        qunsetenv("TMPDIR");
        Temp_.reset();
    }

    void TryItSitsBesideCopyAndWaitsForABuild();
    void TryItServesTheFormAndShowsTheMailDecoded();
    void ClosingBuildingAgainOrQuittingEndsTheTrial_data();
    void ClosingBuildingAgainOrQuittingEndsTheTrial();
    void WithoutPhpTryItSaysSoAndStartsNothing();
    void ThroughAMailServerTheScriptsLogLineAndNoPassword();

private:
    std::unique_ptr<QTemporaryDir> Temp_;
    std::unique_ptr<TWindowsFixture> F;
    QByteArray SavedPath_;

    QToolButton* TryIt() { return Control<QToolButton>(F->Form1(), "SpeedButton6"); }
    // Reads only Temp_, not the fixture, so it can still be called once F has been reset.
    QStringList TrialFolders() const {
        return QDir(Temp_->path()).entryList({QStringLiteral("brelvanto-try-*")}, QDir::Dirs);
    }
    void Build() {
        // The path is queued before the click, because the click is what asks for it.
        F->Dialogs.SaveFileAnswers.push_back(F->PathInFolder(QStringLiteral("kontakt.php")));
        Click(Control<QToolButton>(F->Form1(), "SpeedButton2"));
    }
    // Builds, presses "Try it" and waits until the page was opened.
    TTrialWindow* StartTrial() {
        Build();
        // QVERIFY returns without a value and cannot be used in a function that returns a pointer.
        // Failures come back as nullptr instead, and callers check for it before touching the
        // window.
        if (!TryIt()->isEnabled()) {
            return nullptr;
        }
        Click(TryIt());
        TTrialWindow* Window = F->Form1().TrialWindow();
        // A missing window fails at once, without waiting. Otherwise the wait outlasts the trial's
        // own timeout by two seconds and keeps the event loop running meanwhile.
        if (Window == nullptr ||
            !QTest::qWaitFor([this] { return !F->Dialogs.OpenedUrls.isEmpty(); },
                             TTrial::kAnswerTimeoutMs + 2000)) {
            return nullptr;
        }
        return Window;
    }
};

void TTrialWindowTest::TryItSitsBesideCopyAndWaitsForABuild() {
    QToolButton* Copy = Control<QToolButton>(F->Form1(), "SpeedButton5");
    QCOMPARE(Copy->geometry(), QRect(96, 238, 177, 22));
    // Geometry is relative to the parent, so the two rectangles below can only be compared if both
    // buttons share one.
    QCOMPARE(TryIt()->parentWidget(), Copy->parentWidget());
    QCOMPARE(TryIt()->text(), QStringLiteral("Try it"));
    QVERIFY(!TryIt()->geometry().intersects(Copy->geometry()));
    // Being clear of the other button is not enough: a button reaching past its parent's edge
    // would be cut off.
    QVERIFY(Copy->parentWidget()->rect().contains(TryIt()->geometry()));
    QVERIFY(!TryIt()->isEnabled());

    F->Dialogs.SaveFileAnswers.push_back(std::nullopt); // cancelled: nothing written
    Click(Control<QToolButton>(F->Form1(), "SpeedButton2"));
    QVERIFY(!TryIt()->isEnabled());
    Build();
    QVERIFY(TryIt()->isEnabled());
    // A refused build takes the trial away again: what would be tried is not what was asked.
    Control<QCheckBox>(F->Form1(), "CheckBox1")->setChecked(false);
    Control<QCheckBox>(F->Form1(), "CheckBox2")->setChecked(false);
    Control<QCheckBox>(F->Form1(), "CheckBox3")->setChecked(false);
    Control<QCheckBox>(F->Form1(), "CheckBox4")->setChecked(false);
    Click(Control<QToolButton>(F->Form1(), "SpeedButton2"));
    // Exactly one message in the whole test: neither the cancelled save nor the successful build
    // may have reported an error.
    QCOMPARE(F->Dialogs.ErrorMessages.size(), 1);
    QVERIFY(!TryIt()->isEnabled());
}

void TTrialWindowTest::TryItServesTheFormAndShowsTheMailDecoded() {
    // The fields are filled before StartTrial, because the trial serves what was built at that
    // moment.
    Control<QLineEdit>(F->Form1(), "Edit3")->setText(kPrefix);
    Control<QLineEdit>(F->Form1(), "Edit4")->setText(QStringLiteral("forms@example.com"));
    Control<QLineEdit>(F->Form1(), "Edit5")->setText(QStringLiteral("../private/messages.jsonl"));
    TTrialWindow* Window = StartTrial();
    QVERIFY(Window != nullptr);
    QVERIFY(Window->isVisible());
    const QUrl Page = F->Dialogs.OpenedUrls.at(0);
    QCOMPARE(Page.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(Control<QLabel>(*Window, "PageAddress")->text(), Page.toString());

    QNetworkAccessManager Network;
    QUrlQuery Form;
    Form.addQueryItem(QStringLiteral("name"), kName);
    Form.addQueryItem(QStringLiteral("email"), QStringLiteral("visitor@example.org"));
    Form.addQueryItem(QStringLiteral("subject"), kSubject);
    Form.addQueryItem(QStringLiteral("message"), kMessage);
    QNetworkRequest Post(Page.resolved(QUrl(QStringLiteral("kontakt.php"))));
    Post.setHeader(QNetworkRequest::ContentTypeHeader,
                   QStringLiteral("application/x-www-form-urlencoded"));
    // QUrlQuery leaves a plus sign as it is, while form decoding reads it as a space: "a+b" would
    // arrive as "a b". Spaces are already %20 at this point, so each plus left is a literal one.
    QNetworkReply* Reply =
        Network.post(Post, Form.toString(QUrl::FullyEncoded).toUtf8().replace('+', "%2B"));
    // Attaching the spy after the post misses nothing, as finished is only emitted once the event
    // loop runs, which is inside wait.
    QVERIFY(QSignalSpy(Reply, &QNetworkReply::finished).wait(10000));
    QCOMPARE(Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(Reply->readAll().contains("Email Sent"));

    auto* Subject = Control<QLineEdit>(*Window, "MailSubject");
    // The HTTP answer may be here before the window shows the mail, so the field is polled. The
    // checks after it read the other fields once.
    QTRY_VERIFY_WITH_TIMEOUT(!Subject->text().isEmpty(), 5000);
    QCOMPARE(Subject->text(), kPrefix + QLatin1Char(' ') + kSubject);
    QCOMPARE(Control<QLineEdit>(*Window, "MailFrom")->text(), QStringLiteral("forms@example.com"));
    QCOMPARE(Control<QLineEdit>(*Window, "MailTo")->text(), QStringLiteral("you@example.com"));
    // The visitor's address belongs in Reply-To; From stays the address set on the form.
    QCOMPARE(Control<QLineEdit>(*Window, "MailReplyTo")->text(),
             kName + QStringLiteral(" <visitor@example.org>"));
    QVERIFY(!Control<QLineEdit>(*Window, "MailDate")->text().isEmpty());
    const QString Body = Control<QPlainTextEdit>(*Window, "MailBody")->toPlainText();
    // kMessage spans four lines, so this also checks that the line breaks survive as plain \n.
    QVERIFY2(Body.contains(kMessage), qPrintable(Body));
    QVERIFY2(Body.contains(kName), qPrintable(Body));
    // The raw message is the one the script handed over: encoded, not the text as typed.
    const QString Raw = Control<QPlainTextEdit>(*Window, "MailRaw")->toPlainText();
    // This marks the start of a Base64 encoded word, the way a mail header carries text outside
    // ASCII.
    QVERIFY(Raw.contains(QStringLiteral("Subject: =?UTF-8?B?")));
    QVERIFY(!Raw.contains(QStringLiteral("Subject: ") + kPrefix));
    auto* Tabs = Control<QTabWidget>(*Window, "MailTabs");
    QCOMPARE(Tabs->tabText(0), QStringLiteral("Message"));
    QCOMPARE(Tabs->tabText(1), QStringLiteral("Raw message"));
    QCOMPARE(Control<QListWidget>(*Window, "MailList")->count(), 1);

    auto* Kept = Control<QPlainTextEdit>(*Window, "KeptView");
    QTRY_VERIFY_WITH_TIMEOUT(Kept->toPlainText().contains(QStringLiteral("\"sent\":true")), 5000);
    QVERIFY(Kept->toPlainText().contains(kName));
    QVERIFY(Control<QPlainTextEdit>(*Window, "LogView")
                ->toPlainText()
                .contains(QStringLiteral("POST /kontakt.php")));
}

void TTrialWindowTest::ClosingBuildingAgainOrQuittingEndsTheTrial_data() {
    QTest::addColumn<int>("How");
    QTest::newRow("closing the window") << 0;
    QTest::newRow("building again") << 1;
    QTest::newRow("quitting") << 2;
}

// The same checks follow each way of ending a trial; How picks the branch, and 2 falls through to
// the last one.
void TTrialWindowTest::ClosingBuildingAgainOrQuittingEndsTheTrial() {
    QFETCH(int, How);
    TTrialWindow* Window = StartTrial();
    QVERIFY(Window != nullptr);
    // Process id and folder are copied now, because in the quitting row the window is gone by the
    // time they are checked.
    const qint64 Pid = Window->Trial().ServerProcessId();
    const QString Folder = Window->Trial().Folder();
    // Without these two checks a trial that never started would pass the ones at the end.
    QVERIFY(ProcessAlive(Pid));
    QVERIFY(QFileInfo::exists(Folder));
    if (How == 0) {
        QVERIFY(Window->close());
    } else if (How == 1) {
        Build();
        QVERIFY(!Window->isVisible());
        QVERIFY(TryIt()->isEnabled());
    } else {
        Click(Control<QToolButton>(F->Form1(), "SpeedButton4"));
        F.reset(); // the program's end: the windows go
    }
    // Checked once, without waiting: when the close, build or reset returns, the server must
    // already have ended and its folder be deleted.
    QVERIFY(!ProcessAlive(Pid));
    QVERIFY(!QFileInfo::exists(Folder));
    // Looks beyond this trial's own folder, so a second one left behind is caught too.
    QCOMPARE(TrialFolders(), QStringList());
}

void TTrialWindowTest::WithoutPhpTryItSaysSoAndStartsNothing() {
    const QString Bin = Temp_->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkdir(Bin));
    // PATH now names a single empty folder, so no php can be found through it. The build below
    // must still succeed, as it does not need PHP.
    qputenv("PATH", Bin.toLocal8Bit());
    Build();
    QVERIFY(TryIt()->isEnabled());
    Click(TryIt());
    QCOMPARE(F->Dialogs.ErrorMessages.size(), 1);
    QVERIFY2(F->Dialogs.ErrorMessages.at(0).contains(QStringLiteral("php-cli")),
             qPrintable(F->Dialogs.ErrorMessages.at(0)));
    TTrialWindow* Window = F->Form1().TrialWindow();
    // Both outcomes are accepted: no window was made, or one exists but stays hidden and has no
    // server.
    QVERIFY(Window == nullptr || !Window->isVisible());
    QVERIFY(Window == nullptr || Window->Trial().ServerProcessId() == 0);
    // Leaves time for a page opened late to show up; checking straight away could miss it.
    QTest::qWait(300);
    QVERIFY(F->Dialogs.OpenedUrls.isEmpty());
    QCOMPARE(TrialFolders(), QStringList());
}

// The trial really sends through the mail server; one that refuses the connection gives the
// script's own log line. The password typed into the Mail server dialog is in no text of the
// trial window and in no file of the trial but its credentials file, a copy of the build's.
void TTrialWindowTest::ThroughAMailServerTheScriptsLogLineAndNoPassword() {
    const QString Password = QStringLiteral("sëcret pässword 42");
    quint16 Closed = 0;
    {
        QTcpServer Probe;
        // Port 0 lets the system pick a free port. The probe closes at the end of the block, so a
        // later connection to that number is refused at once instead of timing out.
        QVERIFY(Probe.listen(QHostAddress::LocalHost, 0));
        Closed = Probe.serverPort(); // nothing listens there once the probe is gone
    }
    TMailServerValues Server;
    Server.Host = QStringLiteral("127.0.0.1");
    Server.Port = Closed;
    Server.Login = QStringLiteral("webform");
    Server.Password = Password;
    Server.On = true;
    F->Dialogs.MailServerAnswers.push_back(Server);
    Control<QLineEdit>(F->Form1(), "Edit4")->setText(QStringLiteral("forms@example.com"));
    Click(Control<QToolButton>(F->Form1(), "SpeedButton9"));
    // Confirms that the dialog's answer reached the build settings before anything is built from
    // them.
    QVERIFY(F->Form1().ReadBuildSettings().SmtpHost == "127.0.0.1");
    TTrialWindow* Window = StartTrial();
    QVERIFY2(Window != nullptr, qPrintable(F->Dialogs.ErrorMessages.join(QLatin1Char('\n'))));
    const QString Folder = Window->Trial().Folder();

    QNetworkAccessManager Network;
    QNetworkRequest Post(F->Dialogs.OpenedUrls.at(0).resolved(QUrl(QStringLiteral("kontakt.php"))));
    Post.setHeader(QNetworkRequest::ContentTypeHeader,
                   QStringLiteral("application/x-www-form-urlencoded"));
    // The body is written already encoded: %40 is the @ of the address.
    QNetworkReply* Reply =
        Network.post(Post, "name=Kim&email=kim%40example.org&subject=Hi&message=Hello");
    QVERIFY(QSignalSpy(Reply, &QNetworkReply::finished).wait(30000));
    const QByteArray Answer = Reply->readAll();
    QVERIFY2(Answer.contains("could not be sent"), Answer.constData());

    auto* Outcome = Control<QLabel>(*Window, "DeliveryOutcome");
    QTRY_VERIFY_WITH_TIMEOUT(Outcome->isVisible(), 5000);
    QVERIFY2(Outcome->text().contains(
                 QStringLiteral("Contact form: the mail to you@example.com could not be sent "
                                "through 127.0.0.1:%1: connect")
                     .arg(Closed)),
             qPrintable(Outcome->text()));
    QCOMPARE(Control<QListWidget>(*Window, "MailList")->isEnabled(), false); // nothing caught

    // findChildren goes through all levels and ignores visibility, so texts on tabs not in front
    // are searched as well.
    QStringList Shown;
    for (const QLabel* Label : Window->findChildren<QLabel*>()) {
        Shown << Label->text();
    }
    for (const QLineEdit* Field : Window->findChildren<QLineEdit*>()) {
        Shown << Field->text();
    }
    for (const QPlainTextEdit* View : Window->findChildren<QPlainTextEdit*>()) {
        Shown << View->toPlainText();
    }
    // The password holds no line break, so joining with one cannot create a match across two
    // separate texts.
    QVERIFY(!Shown.join(QLatin1Char('\n')).contains(Password));

    // "../kontakt-smtp.php" from the script's folder: the trial folder itself.
    const QString Credentials = Folder + QStringLiteral("/kontakt-smtp.php");
    QFile Built(F->PathInFolder(QStringLiteral("kontakt-smtp.php")));
    QFile Copy(Credentials);
    QVERIFY(Built.open(QIODevice::ReadOnly) && Copy.open(QIODevice::ReadOnly));
    QCOMPARE(Copy.readAll(), Built.readAll());
    // The comparison read the file to its end; without going back, the next readAll would return
    // nothing.
    QVERIFY(Built.seek(0));
    // Shows that the password is stored as plain UTF-8 bytes. The search through the other files
    // looks for the same bytes and would prove little otherwise.
    QVERIFY(Built.readAll().contains(Password.toUtf8()));
    // Hidden files and subfolders are included, so a copy in a dot file or a deeper folder is
    // found too.
    QDirIterator Files(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int Read = 0;
    while (Files.hasNext()) {
        const QString Path = Files.next();
        if (Path == Credentials) {
            continue;
        }
        QFile File(Path);
        QVERIFY(File.open(QIODevice::ReadOnly));
        QVERIFY2(!File.readAll().contains(Password.toUtf8()), qPrintable(Path));
        ++Read;
    }
    // An empty or nearly empty folder would pass the loop without having checked anything.
    QVERIFY(Read >= 3); // the script, the page, PHP's log
}

QTEST_MAIN(TTrialWindowTest)
#include "tst_TrialWindow.moc"
