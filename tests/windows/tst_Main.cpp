// The main window: start values, the mode switch, Reset, Build in each of its endings,
// "Select all and copy" and the keyboard order.

#include "WindowsFixture.h"

#include "BuildSettings.h"
#include "FormSnippet.h"
#include "MailScript.h"
#include "ScriptFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace brelvanto;

namespace {

const QString kEmptyListMessage = QString::fromLatin1(kEmptyRecipientListMessage);
const QString kNoCheckMessage = QString::fromLatin1(kNoValidationMessage);

QByteArray FileBytes(const QString& Path) {
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly)) {
        return {};
    }
    return File.readAll();
}

QByteArray Bytes(const std::string& Text) {
    return QByteArray::fromStdString(Text);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowsFixture> F;

    QWidget& W() { return F->Form1(); }
    QTabWidget* Tabs() { return Control<QTabWidget>(W(), "PageControl1"); }
    QPlainTextEdit* Memo1() { return Control<QPlainTextEdit>(W(), "Memo1"); }
    QLineEdit* Edit(const char* Name) { return Control<QLineEdit>(W(), Name); }
    QCheckBox* Check(int Number) {
        return Control<QCheckBox>(W(), QStringLiteral("CheckBox%1").arg(Number).toLatin1());
    }
    QRadioButton* Radio(const char* Name) { return Control<QRadioButton>(W(), Name); }
    QToolButton* Button(const char* Name) { return Control<QToolButton>(W(), Name); }
    void Build() { Click(Button("SpeedButton2")); }

    // Adds an entry to Manage emails through its Add email button, as the operator does.
    void AddRecipient(const QString& Name, const QString& Address) {
        F->Dialogs.InputBoxAnswers.push_back(Name);
        F->Dialogs.InputBoxAnswers.push_back(Address);
        Click(Control<QToolButton>(F->Form2(), "SpeedButton1"));
    }
    void ChooseAddresses() {
        Click(Radio("RadioButton2"));
        QVERIFY(Radio("RadioButton2")->isChecked());
    }

private slots:
    void init() {
        F = std::make_unique<TWindowsFixture>();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
    }
    void cleanup() {
        // Every scripted answer was used and no dialog came up that the test did not expect.
        QCOMPARE(F->Dialogs.Unanswered, 0);
        QCOMPARE(F->Dialogs.InputBoxAnswers.size(), size_t(0));
        QCOMPARE(F->Dialogs.SaveFileAnswers.size(), size_t(0));
        F.reset();
    }

    void startValues() {
        QCOMPARE(W().windowTitle(), QStringLiteral("Brelvanto "));
        QCOMPARE(Tabs()->currentIndex(), 0);
        QVERIFY(Radio("RadioButton1")->isChecked());
        QVERIFY(!Radio("RadioButton2")->isChecked());
        QVERIFY(Edit("Edit1")->isEnabled());
        QCOMPARE(Edit("Edit1")->text(), QStringLiteral("you@example.com"));
        QVERIFY(!Button("SpeedButton1")->isEnabled());
        QVERIFY(!Edit("Edit2")->isEnabled());
        QCOMPARE(Edit("Edit2")->text(),
                 QStringLiteral("Sales <sales@example.com> Service<service@example.com>"));
        // A summary too long for the field shows its beginning.
        QCOMPARE(Edit("Edit2")->cursorPosition(), 0);
        for (int Number = 1; Number <= 4; ++Number) {
            QVERIFY(Check(Number)->isChecked());
        }
        QCOMPARE(Edit("Edit3")->text(), QStringLiteral("[webform]"));
        QVERIFY(Memo1()->toPlainText().isEmpty());
        QVERIFY(!F->Form2().isVisible());
        QVERIFY(F->Form2().ReadRecipients().empty());
        // The script is assembled in the generator's own buffer; no hidden control holds it.
        QVERIFY(W().findChild<QWidget*>(QStringLiteral("Memo2")) == nullptr);
    }

    void fixedSizeWindow() {
        QCOMPARE(W().size(), QSize(410, 433));
        QCOMPARE(W().minimumSize(), QSize(410, 433));
        QCOMPARE(W().maximumSize(), QSize(410, 433));
        const Qt::WindowFlags Flags = W().windowFlags();
        QVERIFY(Flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!Flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(Flags.testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(Tabs()->geometry(), QRect(8, 8, 393, 417));
        QCOMPARE(Tabs()->tabBar()->tabRect(0).width(), 150);
        QCOMPARE(Tabs()->tabBar()->tabRect(1).width(), 150);
    }

    void captions_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Caption");
        const auto Row = [](const char* Name, const char* Caption) {
            QTest::newRow(Name) << QString::fromLatin1(Name) << QString::fromLatin1(Caption);
        };
        Row("GroupBox1", "Address email could be sent to");
        Row("Label2", "Address of who gets the submitted form.");
        Row("RadioButton1", "Single address");
        Row("RadioButton2", "Choice of addresses (person can choose who gets email, ie sales)");
        Row("SpeedButton1", "Edit");
        Row("GroupBox2", "Validate data");
        Row("Label1", "Check that these feilds are filled out before sending email.");
        Row("CheckBox1", "There name");
        Row("CheckBox2", "There email address");
        Row("CheckBox3", "Subject of email");
        Row("CheckBox4", "Message body");
        Row("GroupBox3", "Subject Prefix");
        Row("Label3", "Adds this text to the subject, then you could setup a filter/rule in your "
                      "email client to put these emails into a specific folder.");
        Row("Label4", "Prefix");
        Row("SpeedButton2", "Build");
        Row("SpeedButton3", "Reset");
        Row("SpeedButton4", "Quit");
        Row("GroupBox4", "Instructions");
        Row("Label5", "Insert the html code below into your contact page. Then, make sure that "
                      "the generated php file is located in the same folder on the server.");
        Row("Label6", "You can change the form colors and size with a normal html editor, but be "
                      "sure not to edit to much as you may break the form and script.");
        Row("GroupBox5", "Form html code");
        Row("SpeedButton5", "Select all and copy");
        Row("TabSheet1", "Form setup");
        Row("TabSheet2", "Form code");
    }
    void captions() {
        QFETCH(QString, Name);
        QFETCH(QString, Caption);
        QWidget* Widget = W().findChild<QWidget*>(Name);
        QVERIFY(Widget != nullptr);
        QString Shown;
        if (auto* Label = qobject_cast<QLabel*>(Widget)) {
            Shown = Label->text();
        } else if (auto* Button = qobject_cast<QAbstractButton*>(Widget)) {
            Shown = Button->text();
            // Speed buttons are worked with the mouse alone.
            if (qobject_cast<QToolButton*>(Widget)) {
                QCOMPARE(Button->focusPolicy(), Qt::NoFocus);
            }
        } else if (auto* Group = qobject_cast<QGroupBox*>(Widget)) {
            Shown = Group->title();
        } else {
            Shown = Tabs()->tabText(Tabs()->indexOf(Widget));
        }
        QCOMPARE(Shown, Caption);
    }

    void modeSwitch() {
        Edit("Edit1")->setText(QStringLiteral("kept@example.com"));
        ChooseAddresses();
        QVERIFY(!Edit("Edit1")->isEnabled());
        QCOMPARE(Edit("Edit1")->text(), QStringLiteral("kept@example.com"));
        QVERIFY(Button("SpeedButton1")->isEnabled());
        QVERIFY(!Radio("RadioButton1")->isChecked());

        Click(Radio("RadioButton1"));
        QVERIFY(Radio("RadioButton1")->isChecked());
        QVERIFY(Edit("Edit1")->isEnabled());
        QVERIFY(!Button("SpeedButton1")->isEnabled());
        QCOMPARE(Edit("Edit1")->text(), QStringLiteral("kept@example.com"));
    }

    void editShowsManageEmailsAndSingleAddressLeavesItOpen() {
        ChooseAddresses();
        Click(Button("SpeedButton1"));
        QVERIFY(F->Form2().isVisible());
        AddRecipient(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        Click(Button("SpeedButton1"));
        QVERIFY(F->Form2().isVisible());
        QCOMPARE(F->Form2().ReadRecipients().size(), size_t(1));
        QCOMPARE(Edit("Edit2")->text(), TForm1::kStartSummary);

        Click(Radio("RadioButton1"));
        QVERIFY(F->Form2().isVisible());
        QVERIFY(!Button("SpeedButton1")->isEnabled());
        QCOMPARE(F->Form2().ReadRecipients().size(), size_t(1));
    }

    void readBuildSettings() {
        QCOMPARE(F->Form1().ReadBuildSettings().SingleAddress, std::string("you@example.com"));

        ChooseAddresses();
        Click(Button("SpeedButton1"));
        AddRecipient(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        AddRecipient(QStringLiteral(" Help desk "), QStringLiteral("help@example.com "));
        Edit("Edit3")->setText(QStringLiteral(" [shop] "));
        Click(Check(1));
        Click(Check(3));
        const TBuildSettings Settings = F->Form1().ReadBuildSettings();
        QCOMPARE(Settings.RecipientMode, TRecipientMode::rmChoiceOfAddresses);
        QCOMPARE(Settings.SingleAddress, std::string("you@example.com"));
        QCOMPARE(Settings.Recipients.size(), size_t(2));
        QCOMPARE(Settings.Recipients[0].Name, std::string("Sales"));
        QCOMPARE(Settings.Recipients[0].Address, std::string("sales@example.com"));
        QCOMPARE(Settings.Recipients[1].Name, std::string(" Help desk "));
        QCOMPARE(Settings.Recipients[1].Address, std::string("help@example.com "));
        QVERIFY(!Settings.RequireName);
        QVERIFY(Settings.RequireEmail);
        QVERIFY(!Settings.RequireSubject);
        QVERIFY(Settings.RequireMessage);
        QCOMPARE(Settings.SubjectPrefix, std::string(" [shop] "));
    }

    void pastedLineBreaksAreDropped_data() {
        QTest::addColumn<QString>("Field");
        QTest::newRow("Edit1") << QStringLiteral("Edit1");
        QTest::newRow("Edit3") << QStringLiteral("Edit3");
    }
    void pastedLineBreaksAreDropped() {
        QFETCH(QString, Field);
        auto* Line = Control<QLineEdit>(W(), Field.toLatin1());
        Line->setText(QStringLiteral("ab"));
        Line->setCursorPosition(1);
        QGuiApplication::clipboard()->setText(QStringLiteral("x\ny\r\n"));
        Line->paste();
        QCOMPARE(Line->text(), QStringLiteral("axyb"));
        QCOMPARE(Line->cursorPosition(), 3);
    }

    void resetWithEntriesOnFormCode() {
        // A build first, so that the dialog has a path of its own to remember.
        const QString Chosen = F->PathInFolder(QStringLiteral("first.php"));
        F->Dialogs.SaveFileAnswers.push_back(Chosen);
        Build();
        QCOMPARE(Tabs()->currentIndex(), 1);
        QVERIFY(!Memo1()->toPlainText().isEmpty());

        Tabs()->setCurrentIndex(0);
        ChooseAddresses();
        Click(Button("SpeedButton1"));
        AddRecipient(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        AddRecipient(QStringLiteral("Service"), QStringLiteral("service@example.com"));
        Click(Control<QToolButton>(F->Form2(), "SpeedButton3"));
        QCOMPARE(Edit("Edit2")->text(),
                 QStringLiteral("Sales<sales@example.com> Service<service@example.com> "));
        Click(Button("SpeedButton1"));
        Edit("Edit1")->setText(QStringLiteral("other@example.com"));
        Edit("Edit3")->setText(QStringLiteral("[other]"));
        for (int Number = 1; Number <= 4; ++Number) {
            Click(Check(Number));
        }
        Tabs()->setCurrentIndex(1);

        Click(Button("SpeedButton3"));
        QVERIFY(Memo1()->toPlainText().isEmpty());
        QCOMPARE(Tabs()->currentIndex(), 1);
        QCOMPARE(Edit("Edit1")->text(), TForm1::kStartAddress);
        QVERIFY(Edit("Edit1")->isEnabled());
        QCOMPARE(Edit("Edit2")->text(), TForm1::kStartSummary);
        QVERIFY(Radio("RadioButton1")->isChecked());
        QVERIFY(!Radio("RadioButton2")->isChecked());
        QVERIFY(!Button("SpeedButton1")->isEnabled());
        for (int Number = 1; Number <= 4; ++Number) {
            QVERIFY(Check(Number)->isChecked());
        }
        QCOMPARE(Edit("Edit3")->text(), QStringLiteral("[webform]"));
        // Manage emails and its list are left as they were.
        QVERIFY(F->Form2().isVisible());
        QCOMPARE(F->Form2().ReadRecipients().size(), size_t(2));

        // So is the path the save dialog offers next.
        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Build();
        QCOMPARE(F->Dialogs.SaveFileRequests.size(), qsizetype(2));
        QCOMPARE(F->Dialogs.SaveFileRequests.last().ProposedPath, Chosen);
    }

    void buildRefused_data() {
        QTest::addColumn<bool>("ChoiceMode");
        QTest::addColumn<bool>("ClearChecks");
        QTest::addColumn<QString>("Message");
        QTest::newRow("empty list") << true << false << kEmptyListMessage;
        QTest::newRow("nothing to check") << false << true << kNoCheckMessage;
        QTest::newRow("both, first wins") << true << true << kEmptyListMessage;
    }
    void buildRefused() {
        QFETCH(bool, ChoiceMode);
        QFETCH(bool, ClearChecks);
        QFETCH(QString, Message);
        if (ChoiceMode) {
            ChooseAddresses();
        }
        if (ClearChecks) {
            for (int Number = 1; Number <= 4; ++Number) {
                Click(Check(Number));
            }
        }
        Memo1()->setPlainText(QStringLiteral("left over from before"));

        Build();
        QCOMPARE(F->Dialogs.ErrorMessages, QStringList{Message});
        QVERIFY(Memo1()->toPlainText().isEmpty());
        QVERIFY(F->Dialogs.SaveFileRequests.isEmpty());
        QCOMPARE(Tabs()->currentIndex(), 0);
        QVERIFY(F->FilesInFolder().isEmpty());
    }

    void buildCancelled() {
        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Build();
        QCOMPARE(F->Dialogs.SaveFileRequests.size(), qsizetype(1));
        QCOMPARE(F->Dialogs.SaveFileRequests[0].ProposedPath, QStringLiteral("contact.php"));
        QCOMPARE(Tabs()->currentIndex(), 1);
        QVERIFY(Memo1()->toPlainText().isEmpty());
        QVERIFY(F->FilesInFolder().isEmpty());

        // A cancel after a successful build empties the view and keeps the proposal.
        const QString Chosen = F->PathInFolder(QStringLiteral("contact.php"));
        F->Dialogs.SaveFileAnswers.push_back(Chosen);
        Build();
        const QByteArray Written = FileBytes(Chosen);
        QVERIFY(!Memo1()->toPlainText().isEmpty());
        Tabs()->setCurrentIndex(0);
        Edit("Edit3")->setText(QStringLiteral("[changed]"));

        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Build();
        QCOMPARE(Tabs()->currentIndex(), 1);
        QVERIFY(Memo1()->toPlainText().isEmpty());
        QCOMPARE(FileBytes(Chosen), Written);
        QCOMPARE(F->FilesInFolder(), QStringList{QStringLiteral("contact.php")});

        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Build();
        QCOMPARE(F->Dialogs.SaveFileRequests.last().ProposedPath, Chosen);
    }

    void buildSucceeds() {
        Edit("Edit1")->setText(QStringLiteral("owner@example.org"));
        Edit("Edit3")->setText(QStringLiteral("[shop]"));
        Click(Check(2));
        const QString Chosen = F->PathInFolder(QStringLiteral("form.php"));
        {
            // An existing file is replaced without a question.
            QFile Old(Chosen);
            QVERIFY(Old.open(QIODevice::WriteOnly));
            Old.write("old content");
        }
        F->Dialogs.SaveFileAnswers.push_back(Chosen);
        Build();

        QCOMPARE(F->Dialogs.SaveFileRequests.size(), qsizetype(1));
        const TSaveFileRequest& Asked = F->Dialogs.SaveFileRequests[0];
        QCOMPARE(Asked.Filter, QStringLiteral("PHP Files (*.php)"));
        QCOMPARE(Asked.DefaultSuffix, QStringLiteral("php"));
        QCOMPARE(Asked.ProposedPath, QStringLiteral("contact.php"));

        TBuildSettings Expected;
        Expected.SingleAddress = "owner@example.org";
        Expected.RequireEmail = false;
        Expected.SubjectPrefix = "[shop]";
        QCOMPARE(Memo1()->toPlainText(), Joined(BuildFormSnippet(Expected, "form.php")));
        QCOMPARE(Memo1()->document()->blockCount(),
                 int(BuildFormSnippet(Expected, "form.php").size()));
        QCOMPARE(FileBytes(Chosen), Bytes(JoinScriptLines(BuildMailScript(Expected))));
        QCOMPARE(Tabs()->currentIndex(), 1);
        QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
        QVERIFY(F->Dialogs.ApplicationErrors.isEmpty());

        // The next build offers the full path chosen, Reset or not.
        Click(Button("SpeedButton3"));
        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Build();
        QCOMPARE(F->Dialogs.SaveFileRequests.size(), qsizetype(2));
        QCOMPARE(F->Dialogs.SaveFileRequests[1].ProposedPath, Chosen);
    }

    void buildInChoiceModeUsesTheList() {
        ChooseAddresses();
        Click(Button("SpeedButton1"));
        AddRecipient(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        AddRecipient(QStringLiteral("Support"), QStringLiteral("help@example.com"));
        const QString Chosen = F->PathInFolder(QStringLiteral("contact.php"));
        F->Dialogs.SaveFileAnswers.push_back(Chosen);
        Build();

        TBuildSettings Expected;
        Expected.RecipientMode = TRecipientMode::rmChoiceOfAddresses;
        Expected.SingleAddress = "you@example.com";
        Expected.Recipients = {{"Sales", "sales@example.com"}, {"Support", "help@example.com"}};
        QCOMPARE(Memo1()->toPlainText(), Joined(BuildFormSnippet(Expected, "contact.php")));
        QCOMPARE(FileBytes(Chosen), Bytes(JoinScriptLines(BuildMailScript(Expected))));
    }

    void buildFailsToSave() {
        // A folder that is a regular file: nothing can be created below it.
        const QString NotAFolder = F->PathInFolder(QStringLiteral("plain-file"));
        {
            QFile Plain(NotAFolder);
            QVERIFY(Plain.open(QIODevice::WriteOnly));
        }
        const QString Chosen = NotAFolder + QStringLiteral("/contact.php");
        F->Dialogs.SaveFileAnswers.push_back(Chosen);
        Build();

        QCOMPARE(F->Dialogs.ApplicationErrors.size(), qsizetype(1));
        QCOMPARE(F->Dialogs.ApplicationErrors[0].Title, QStringLiteral("Brelvanto "));
        QCOMPARE(F->Dialogs.ApplicationErrors[0].Text,
                 QStringLiteral("Cannot create file \"%1\". Not a directory.").arg(Chosen));
        QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
        TBuildSettings Expected;
        Expected.SingleAddress = "you@example.com";
        QCOMPARE(Memo1()->toPlainText(), Joined(BuildFormSnippet(Expected, "contact.php")));
        QCOMPARE(Tabs()->currentIndex(), 0);
        QCOMPARE(F->FilesInFolder(), QStringList{QStringLiteral("plain-file")});

        // The program goes on; the next build offers the path that failed.
        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Build();
        QCOMPARE(F->Dialogs.SaveFileRequests.last().ProposedPath, Chosen);
        QCOMPARE(Tabs()->currentIndex(), 1);
    }

    void selectAllAndCopy() {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        F->Dialogs.SaveFileAnswers.push_back(F->PathInFolder(QStringLiteral("contact.php")));
        Build();
        // What the operator typed into the view is copied with the rest.
        QTextCursor End(Memo1()->document());
        End.movePosition(QTextCursor::End);
        End.insertText(QStringLiteral("\n<!-- typed by hand -->"));
        const QString Shown = Memo1()->toPlainText();
        QVERIFY(Shown.count(QLatin1Char('\n')) > 10);

        Click(Button("SpeedButton5"));
        QVERIFY(Memo1()->hasFocus());
        QCOMPARE(Memo1()->textCursor().selectionStart(), 0);
        QCOMPARE(Memo1()->textCursor().selectionEnd(), Shown.size());
        const QMimeData* Copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(Copied != nullptr && Copied->hasText());
        QCOMPARE(Copied->text(), Shown);
        QVERIFY(!Copied->text().contains(QChar::ParagraphSeparator));
    }

    void selectAllAndCopyOnAnEmptyView() {
        Tabs()->setCurrentIndex(1);
        Click(Button("SpeedButton5"));
        QVERIFY(Memo1()->hasFocus());
        QVERIFY(!Memo1()->textCursor().hasSelection());
    }

    void longSnippetCanBeScrolled() {
        Memo1()->setPlainText(QStringLiteral("line\n").repeated(100) +
                              QStringLiteral("a very long line ").repeated(40));
        Tabs()->setCurrentIndex(1);
        QTRY_VERIFY(Memo1()->verticalScrollBar()->isVisible());
        QVERIFY(!Memo1()->horizontalScrollBar()->isVisible());
        QVERIFY(Memo1()->verticalScrollBar()->maximum() > 0);
    }

    void tabOrder_data() {
        QTest::addColumn<bool>("ChoiceMode");
        QTest::addColumn<int>("Page");
        QTest::addColumn<QStringList>("Stops");
        const QString Strip = QStringLiteral("tab strip");
        QTest::newRow("single address")
            << false << 0
            << QStringList{QStringLiteral("RadioButton1"), QStringLiteral("Edit1"),
                           QStringLiteral("CheckBox1"),    QStringLiteral("CheckBox2"),
                           QStringLiteral("CheckBox3"),    QStringLiteral("CheckBox4"),
                           QStringLiteral("Edit3"),        Strip};
        QTest::newRow("choice of addresses") << true << 0
                                             << QStringList{QStringLiteral("RadioButton2"),
                                                            QStringLiteral("CheckBox1"),
                                                            QStringLiteral("CheckBox2"),
                                                            QStringLiteral("CheckBox3"),
                                                            QStringLiteral("CheckBox4"),
                                                            QStringLiteral("Edit3"),
                                                            Strip};
        QTest::newRow("form code") << false << 1 << QStringList{QStringLiteral("Memo1"), Strip};
    }
    void tabOrder() {
        QFETCH(bool, ChoiceMode);
        QFETCH(int, Page);
        QFETCH(QStringList, Stops);
        if (ChoiceMode) {
            ChooseAddresses();
        }
        Tabs()->setCurrentIndex(Page);
        W().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        Tabs()->tabBar()->setFocus(Qt::TabFocusReason);
        QStringList Visited;
        for (int Step = 0; Step < Stops.size(); ++Step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* Focus = QApplication::focusWidget();
            QVERIFY(Focus != nullptr);
            Visited.append(Focus == Tabs()->tabBar() ? QStringLiteral("tab strip")
                                                     : Focus->objectName());
        }
        QCOMPARE(Visited, Stops);
    }

    void firstStopIsTheTabStrip() {
        W().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Tabs()->tabBar()));
    }

    void quitWhileManageEmailsIsOpen() {
        ChooseAddresses();
        Click(Button("SpeedButton1"));
        AddRecipient(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        QVERIFY(F->Form2().isVisible());

        // Quit ends the event loop, as it ends the program, although Manage emails is open;
        // its close handler does not run, so Edit2 keeps its text.
        QTimer Watchdog;
        Watchdog.setSingleShot(true);
        connect(&Watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        Watchdog.start(5000);
        QTimer::singleShot(0, this, [this] { Click(Button("SpeedButton4")); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!W().isVisible());
        QCOMPARE(Edit("Edit2")->text(), TForm1::kStartSummary);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_Main.moc"
