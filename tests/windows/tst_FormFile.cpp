// The form file in the window: "Open form" and "Save form" on tab "Form code", a form that
// comes back whole after the program was closed, a file that cannot be used, and the
// companion building the same bytes from the same form.

#include "WindowsFixture.h"

#include "FormFile.h"
#include "FormSnippet.h"
#include "MailScript.h"
#include "SettingsText.h"
#include "ScriptFile.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

using namespace brelvanto;

namespace {

QByteArray FileBytes(const QString& Path) {
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

QString Describe(const TBuildSettings& Settings) {
    return QString::fromStdString(SettingsText(Settings));
}

} // namespace

class TestFormFile : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowsFixture> F;
    QTemporaryDir Kept; // outlives the windows, as a file on disk outlives the program

    QWidget& W() { return F->Form1(); }
    template <class T> T* C(const char* Name) { return Control<T>(W(), Name); }
    QToolButton* Button(const char* Name) { return C<QToolButton>(Name); }
    QString FormPath() const { return Kept.filePath(QStringLiteral("shop-form.json")); }

    // Every control away from its start value, the way the operator sets it.
    void FillEveryControl() {
        Click(C<QRadioButton>("RadioButton2"));
        for (const auto& [Name, Address] :
             {std::pair{"Sales \"EU\" & R&D", "sales@example.com"},
              std::pair{"\xc3\x9c" "ber  B\xc3\xbcro", "buero@example.com"},
              std::pair{"Support", "help@example.com"}}) {
            F->Dialogs.InputBoxAnswers.push_back(QString::fromUtf8(Name));
            F->Dialogs.InputBoxAnswers.push_back(QString::fromUtf8(Address));
            Click(Control<QToolButton>(F->Form2(), "SpeedButton1"));
        }
        C<QLineEdit>("Edit1")->setText(QStringLiteral("owner@example.com"));
        Click(C<QCheckBox>("CheckBox1"));
        Click(C<QCheckBox>("CheckBox3"));
        C<QLineEdit>("Edit3")->setText(QStringLiteral("[shop] $x {$y} \\"));
        C<QTabWidget>("PageControl1")->setCurrentIndex(2);
        Click(C<QCheckBox>("CheckBox5"));
        Click(C<QCheckBox>("CheckBox6"));
        Click(C<QCheckBox>("CheckBox7"));
        C<QSpinBox>("SpinEdit1")->setValue(7);
        C<QLineEdit>("Edit4")->setText(QStringLiteral("forms@example.com"));
        C<QLineEdit>("Edit5")->setText(QStringLiteral("../private/messages.jsonl"));
    }
    void SaveForm(const QString& Path) {
        F->Dialogs.SaveFileAnswers.push_back(Path);
        Click(Button("SpeedButton8"));
    }
    void OpenForm(const QString& Path) {
        F->Dialogs.OpenFileAnswers.push_back(Path);
        Click(Button("SpeedButton7"));
    }
    // What the window shows, control by control, and what a build would read.
    QStringList Shown() {
        QStringList Controls;
        for (const char* Name : {"RadioButton1", "RadioButton2"}) {
            Controls << QString::number(C<QRadioButton>(Name)->isChecked());
        }
        for (const char* Name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5"}) {
            Controls << C<QLineEdit>(Name)->text() + QString::number(C<QLineEdit>(Name)->isEnabled());
        }
        for (const char* Name : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5",
                                 "CheckBox6", "CheckBox7"}) {
            Controls << QString::number(C<QCheckBox>(Name)->isChecked());
        }
        Controls << QString::number(C<QSpinBox>("SpinEdit1")->value())
                 << QString::number(Button("SpeedButton1")->isEnabled())
                 << Describe(F->Form1().ReadBuildSettings());
        return Controls;
    }

private slots:
    void init() {
        F = std::make_unique<TWindowsFixture>();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
    }
    void cleanup() {
        QCOMPARE(F->Dialogs.Unanswered, 0);
        QCOMPARE(F->Dialogs.InputBoxAnswers.size(), size_t(0));
        QCOMPARE(F->Dialogs.SaveFileAnswers.size(), size_t(0));
        QCOMPARE(F->Dialogs.OpenFileAnswers.size(), size_t(0));
        F.reset();
    }

    // A form with a mail server keeps the password's file, never the password: opened again,
    // the password is that file's first line (a relative name counts from the form's
    // folder), and saved again the form names the same file.
    void mailServerPasswordStaysInItsOwnFile() {
        QFile Password(Kept.filePath(QStringLiteral("smtp-password")));
        QVERIFY(Password.open(QIODevice::WriteOnly));
        Password.write("from-its-own-file\n");
        Password.close();
        TBuildSettings Form;
        Form.SingleAddress = "owner@example.com";
        Form.SenderAddress = "forms@example.com";
        Form.SmtpHost = "smtp.example.com";
        Form.SmtpLogin = "forms@example.com";
        Form.SmtpPasswordFile = "smtp-password";
        WriteFormFile(FormPath().toStdString(), Form);
        OpenForm(FormPath());
        QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
        const TBuildSettings Read = F->Form1().ReadBuildSettings();
        QCOMPARE(Read.SmtpHost, std::string("smtp.example.com"));
        QCOMPARE(Read.SmtpPassword, std::string("from-its-own-file"));
        QCOMPARE(Button("SpeedButton9")->text(), QStringLiteral("Mail server (on)..."));
        const QString Again = Kept.filePath(QStringLiteral("again.json"));
        SaveForm(Again);
        const QByteArray Saved = FileBytes(Again);
        QVERIFY(!Saved.contains("from-its-own-file"));
        QVERIFY(Saved.contains("\"smtp-password-file\": \"smtp-password\""));
    }

    // Both buttons sit left of "Select all and copy", inside the snippet's frame, over none of
    // the tab's controls, and like every button of the window never take the focus.
    void buttonsFitBesideTheCopyButton() {
        auto* Frame = C<QGroupBox>("GroupBox5");
        for (const char* Name : {"SpeedButton7", "SpeedButton8"}) {
            QToolButton* Ours = Button(Name);
            QCOMPARE(Ours->parentWidget(), Frame);
            QCOMPARE(Ours->focusPolicy(), Qt::NoFocus);
            QVERIFY(Frame->rect().contains(Ours->geometry()));
            for (QWidget* Other : Frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (Other != Ours && Other->isVisibleTo(Frame)) {
                    QVERIFY2(!Other->geometry().intersects(Ours->geometry()),
                             qPrintable(Other->objectName()));
                }
            }
            QVERIFY(Ours->sizeHint().width() <= Ours->width());
            QVERIFY(!Ours->icon().isNull());
        }
        // Pictures only: the name is said by the tooltip and to screen readers.
        QCOMPARE(Button("SpeedButton7")->accessibleName(), QStringLiteral("Open form"));
        QCOMPARE(Button("SpeedButton8")->accessibleName(), QStringLiteral("Save form"));
        QVERIFY(Button("SpeedButton7")->toolTip().startsWith(QStringLiteral("Open form")));
        QVERIFY(Button("SpeedButton8")->toolTip().startsWith(QStringLiteral("Save form")));
    }

    // Saved, the program closed and started again: it starts with the start values, and
    // opening the file brings back every control as it was, recipients and protections too.
    void saveQuitStartAgainOpen() {
        FillEveryControl();
        Click(Control<QToolButton>(F->Form2(), "SpeedButton3")); // closes Manage emails
        const QStringList Before = Shown();
        const std::vector<TRecipient> Recipients = F->Form2().ReadRecipients();
        SaveForm(FormPath());
        QCOMPARE(F->Dialogs.SaveFileRequests.last().ProposedPath,
                 QStringLiteral("contact-form.json"));
        QCOMPARE(F->Dialogs.SaveFileRequests.last().DefaultSuffix, QStringLiteral("json"));
        QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
        QVERIFY(QFile::exists(FormPath()));

        F = std::make_unique<TWindowsFixture>();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        const QStringList AtStart = Shown();
        QVERIFY(AtStart != Before);
        QVERIFY(F->Form2().ReadRecipients().empty());
        C<QTabWidget>("PageControl1")->setCurrentIndex(1);

        OpenForm(FormPath());
        QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
        QCOMPARE(Shown(), Before);
        QCOMPARE(Describe(ChoiceSettingsOf(F->Form2().ReadRecipients())),
                 Describe(ChoiceSettingsOf(Recipients)));
        QCOMPARE(C<QTabWidget>("PageControl1")->currentIndex(), 0);

        // Reset gives the start values again (the recipient list of "Manage emails" stays, as
        // Reset never empties it); the next save offers the file opened.
        Click(Button("SpeedButton3"));
        QCOMPARE(Shown().mid(0, AtStart.size() - 1), AtStart.mid(0, AtStart.size() - 1));
        QCOMPARE(F->Form2().ReadRecipients().size(), size_t(3));
        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Click(Button("SpeedButton8"));
        QCOMPARE(F->Dialogs.SaveFileRequests.last().ProposedPath, FormPath());
    }

    // A file that is not a form, or cannot be read: the "Error" box names the file and the
    // member, and not one control changes.
    void aFormThatCannotBeUsedChangesNothing_data() {
        QTest::addColumn<QByteArray>("Text");
        QTest::addColumn<QString>("Message");
        QTest::newRow("a wrong type") << QByteArray("{\"brelvanto-form\": 1, \"bot-trap\": 1}")
                                      << QStringLiteral("\", \"bot-trap\": must be true or false");
        QTest::newRow("an unknown member")
            << QByteArray("{\"brelvanto-form\": 1, \"require-name\": false, \"colour\": 1}")
            << QStringLiteral("\", \"colour\": is no setting of a form (a misspelt key, or a "
                              "newer Brelvanto's)");
        QTest::newRow("cut off") << QByteArray("{\"brelvanto-form\": 1, \"recipients\": [")
                                 << QStringLiteral("\" is damaged in \"recipients\" entry 1, "
                                                   "line 1, column 38: expected a value, found "
                                                   "the end of the text");
    }
    void aFormThatCannotBeUsedChangesNothing() {
        QFETCH(QByteArray, Text);
        QFETCH(QString, Message);
        FillEveryControl();
        C<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("the last snippet"));
        const QStringList Before = Shown();
        {
            QFile File(FormPath());
            QVERIFY(File.open(QIODevice::WriteOnly));
            File.write(Text);
        }
        OpenForm(FormPath());
        QCOMPARE(F->Dialogs.ErrorMessages,
                 QStringList{QStringLiteral("Form file \"") + FormPath() + Message});
        QCOMPARE(Shown(), Before);
        QCOMPARE(F->Form2().ReadRecipients().size(), size_t(3));
        QCOMPARE(C<QPlainTextEdit>("Memo1")->toPlainText(), QStringLiteral("the last snippet"));
        QCOMPARE(C<QTabWidget>("PageControl1")->currentIndex(), 2);

        // A file that cannot be read at all is shown in the same box.
        OpenForm(Kept.path());
        QCOMPARE(F->Dialogs.ErrorMessages.last(), QStringLiteral("Cannot read form file \"") +
                                                      Kept.path() +
                                                      QStringLiteral("\". Is a directory"));
        QCOMPARE(Shown(), Before);
    }

    void cancelledDialogsChangeNothing() {
        FillEveryControl();
        const QStringList Before = Shown();
        F->Dialogs.OpenFileAnswers.push_back(std::nullopt);
        Click(Button("SpeedButton7"));
        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Click(Button("SpeedButton8"));
        QCOMPARE(Shown(), Before);
        QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
        QVERIFY(F->FilesInFolder().isEmpty());
        QCOMPARE(F->Dialogs.OpenFileRequests.last().Filter,
                 QStringLiteral("Brelvanto forms (*.json)"));
    }

    // A save that fails reaches the application's error box, as a script's does, and leaves
    // no file behind.
    void aFailedSaveIsReported() {
        const QString NotAFolder = F->PathInFolder(QStringLiteral("plain-file"));
        {
            QFile Plain(NotAFolder);
            QVERIFY(Plain.open(QIODevice::WriteOnly));
        }
        const QString Chosen = NotAFolder + QStringLiteral("/form.json");
        SaveForm(Chosen);
        QCOMPARE(F->Dialogs.ApplicationErrors.size(), qsizetype(1));
        QCOMPARE(F->Dialogs.ApplicationErrors[0].Text,
                 QStringLiteral("Cannot create file \"%1\". Not a directory.").arg(Chosen));
        QCOMPARE(F->FilesInFolder(), QStringList{QStringLiteral("plain-file")});
    }

    // The window's build and the companion's, from the same form, are the same bytes.
    void companionBuildsTheSameBytes() {
        FillEveryControl();
        SaveForm(FormPath());
        const QString WindowScript = F->PathInFolder(QStringLiteral("contact.php"));
        F->Dialogs.SaveFileAnswers.push_back(WindowScript);
        Click(Button("SpeedButton2"));
        QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
        const QString Snippet = C<QPlainTextEdit>("Memo1")->toPlainText();

        const QString CompanionScript = Kept.filePath(QStringLiteral("contact.php"));
        QProcess Companion;
        Companion.start(QStringLiteral(BRELVANTO_COMPANION),
                        {QStringLiteral("--form"), FormPath(), CompanionScript});
        QVERIFY(Companion.waitForFinished(30000));
        QCOMPARE(Companion.exitCode(), 0);
        QVERIFY(!FileBytes(WindowScript).isEmpty());
        QCOMPARE(FileBytes(CompanionScript), FileBytes(WindowScript));
        QCOMPARE(QString::fromUtf8(Companion.readAllStandardOutput()), Snippet + QLatin1Char('\n'));
    }

private:
    static TBuildSettings ChoiceSettingsOf(std::vector<TRecipient> Recipients) {
        TBuildSettings Settings;
        Settings.Recipients = std::move(Recipients);
        return Settings;
    }
};

QTEST_MAIN(TestFormFile)
#include "tst_FormFile.moc"
