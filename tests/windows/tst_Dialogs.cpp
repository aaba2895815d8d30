// The real Qt dialogs behind TDialogs, worked from a timer as the operator would work them.

#include "Application.h"
#include "Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <QFileSystemModel>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

using namespace brelvanto;

namespace {

// Ends the whole test program when it is still alive after the given time: a main thread that
// blocks for good runs no timer and no test macro any more.
class THangWatch {
public:
    // The thread starts in the initializer list and runs beside the test from then on. It keeps
    // the pointer What, not a copy of the text, so the text must outlive this object; a string
    // literal does.
    THangWatch(std::chrono::seconds Limit, const char* What)
        : Thread_([this, Limit, What] {
              std::unique_lock<std::mutex> Lock(Mutex_);
              // The wait returns the value of Done_, so an early wake-up without it goes back to
              // waiting. False means that Limit ran out with Done_ still unset. If the destructor
              // was quicker than this thread, Done_ is already true and the wait ends at once.
              if (!Ended_.wait_for(Lock, Limit, [this] { return Done_; })) {
                  std::fprintf(stderr, "FAIL! : %s\n", What);
                  std::fflush(stderr);
                  // _Exit ends the process without running destructors or exit handlers, which
                  // could wait for the blocked main thread. It need not flush streams either,
                  // hence the fflush before it.
                  std::_Exit(1);
              }
          }) {}
    // Ends the watch in time: set the flag, wake the thread, wait for it to finish. Without the
    // join, destroying a std::thread that is still running would terminate the program.
    ~THangWatch() {
        {
            const std::lock_guard<std::mutex> Lock(Mutex_);
            // Set under the mutex so that the change cannot fall between the thread's look at
            // Done_ and its going to sleep. The wake-up would then be lost, and the join would
            // last until the limit ran out.
            Done_ = true;
        }
        Ended_.notify_all();
        Thread_.join();
    }

private:
    std::mutex Mutex_;
    std::condition_variable Ended_;
    bool Done_ = false;
    // Declared last because members are built in this order: the mutex, the condition variable and
    // the flag must exist before the thread that uses them starts.
    std::thread Thread_;
};

} // namespace

// The dialog calls block until the dialog closes, so each test first hands its operator to
// WhenOpen and then makes the call. The dialog's own event loop runs the operator, which notes
// what it sees in the test's locals and closes the dialog; the checks follow after the call
// returns.
class TestDialogs : public QObject {
    Q_OBJECT

    TQtDialogs Dialogs;
    // Tells whether the operator got its dialog. Tests check it after the call, since a call that
    // returned without opening anything would otherwise leave their locals at the starting values.
    bool Handled = false;
    QTimer Watchdog;

    // Runs Operator on the modal dialog once it is open. A dialog that is still open after
    // five seconds (say, one that asks a question nobody expected) is closed, failing the test.
    template <class TDialog> void WhenOpen(std::function<void(TDialog*)> Operator) {
        Handled = false;
        // The timer fires once an event loop runs, which here is the loop of the dialog opened
        // after WhenOpen has returned. Operator is therefore copied into the lambda. What Operator
        // itself holds by reference stays valid because the test function is still waiting in the
        // dialog call.
        QTimer::singleShot(0, this, [this, Operator] {
            auto* Dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
            // Null covers both no modal window yet and a modal window of another class. In either
            // case the search is repeated after 10 ms.
            if (Dialog == nullptr) {
                QTimer::singleShot(10, this, [this, Operator] { WhenOpen<TDialog>(Operator); });
                return;
            }
            // Set before the operator runs, because a failed check inside the operator returns
            // early from it. Handled then still says that the dialog was found, and the failed
            // check is reported by itself.
            Handled = true;
            Operator(Dialog);
        });
        Watchdog.start(5000);
    }

private slots:
    void initTestCase() {
        Watchdog.setSingleShot(true);
        connect(&Watchdog, &QTimer::timeout, this, [] {
            // Closing one modal window can uncover another below it, such as a file dialog under
            // its question box, so this goes on until none is left.
            while (QWidget* Stuck = QApplication::activeModalWidget()) {
                qWarning("closing a dialog left open: %s", qPrintable(Stuck->windowTitle()));
                Stuck->close();
            }
        });
    }
    // Runs after every test function and data row, so that time left over from one dialog does not
    // count against the next.
    void cleanup() { Watchdog.stop(); }

    void inputBox_data() {
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<int>("Key");
        QTest::addColumn<QString>("Result");
        QTest::newRow("OK") << QStringLiteral("Sales") << int(Qt::Key_Return)
                            << QStringLiteral("Sales");
        // The same text is typed as in the row above, but Escape must discard it and bring back
        // the default that was offered.
        QTest::newRow("Cancel gives the default")
            << QStringLiteral("Sales") << int(Qt::Key_Escape) << QStringLiteral("default");
        // 300 characters are typed and the first 255 must come back: the surplus is dropped, and
        // the box still accepts the answer.
        QTest::newRow("255 characters at most")
            << QString(300, QLatin1Char('x')) << int(Qt::Key_Return)
            << QString(255, QLatin1Char('x'));
    }
    void inputBox() {
        QFETCH(QString, Typed);
        QFETCH(int, Key);
        QFETCH(QString, Result);
        QString Title, Selected;
        // Title and selection are copied out while the box is open, as it may no longer exist when
        // InputBox returns.
        WhenOpen<QDialog>([&](QDialog* Box) {
            Title = Box->windowTitle();
            auto* Field = Box->findChild<QLineEdit*>();
            // Read before typing, which replaces the selection. That the whole default is selected
            // is what lets the typed text stand alone in the answer.
            Selected = Field->selectedText();
            // Typing replaces the selected default text.
            QTest::keyClicks(Field, Typed);
            QTest::keyClick(Field, Qt::Key(Key));
        });
        const QString Answer =
            Dialogs.InputBox(QStringLiteral("Adding new email 1/2"),
                             QStringLiteral("Name/Description"), QStringLiteral("default"));
        QVERIFY(Handled);
        QCOMPARE(Title, QStringLiteral("Adding new email 1/2"));
        QCOMPARE(Selected, QStringLiteral("default"));
        QCOMPARE(Answer, Result);
    }

    void inputBoxTakesOneLine() {
        WhenOpen<QDialog>([](QDialog* Box) {
            auto* Field = Box->findChild<QLineEdit*>();
            // The pasted text ends in a carriage return and a line feed, as a line copied from a
            // text file may. The answer must come back without them.
            QGuiApplication::clipboard()->setText(QStringLiteral("sales@example.com\r\n"));
            Field->paste();
            QTest::keyClick(Field, Qt::Key_Return);
        });
        QCOMPARE(Dialogs.InputBox(QStringLiteral("T"), QStringLiteral("P"), QString()),
                 QStringLiteral("sales@example.com"));
        QVERIFY(Handled);
    }

    void inputBoxClosedGivesTheDefault() {
        // Closing the window presses neither button and must count as Cancel, which gives the
        // default, here an empty string.
        WhenOpen<QDialog>([](QDialog* Box) { Box->close(); });
        QCOMPARE(Dialogs.InputBox(QStringLiteral("T"), QStringLiteral("P"), QString()), QString());
        QVERIFY(Handled);
    }

    void errorBoxes_data() {
        QTest::addColumn<bool>("Application");
        QTest::newRow("Error") << false;
        QTest::newRow("application error") << true;
    }
    // One set of checks serves both boxes: the flag picks the method called and the title
    // expected, while icon, text and the single OK button must be the same.
    void errorBoxes() {
        QFETCH(bool, Application);
        QString Title, Text;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        // After the box has closed, only the length of this list is used; the buttons belong to
        // the box and may be gone with it.
        QList<QAbstractButton*> Buttons;
        WhenOpen<QMessageBox>([&](QMessageBox* Box) {
            Title = Box->windowTitle();
            Text = Box->text();
            Icon = Box->icon();
            Buttons = Box->buttons();
            // A mismatch returns from the lambda before the click, so the box then stays open
            // until the watchdog closes it.
            QCOMPARE(Box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            Box->button(QMessageBox::Ok)->click();
        });
        // The message looks like HTML and must reach the box's text as it is, with its tags
        // neither removed nor escaped.
        const QString Message = QStringLiteral("<b>not markup</b>");
        if (Application) {
            Dialogs.ShowApplicationError(kApplicationTitle, Message);
        } else {
            Dialogs.ShowErrorMessage(Message);
        }
        QVERIFY(Handled);
        // The blank at the end of the application title is part of the comparison.
        QCOMPARE(Title, Application ? QStringLiteral("Brelvanto ") : QStringLiteral("Error"));
        QCOMPARE(Text, Message);
        QCOMPARE(Icon, QMessageBox::Critical);
        QCOMPARE(Buttons.size(), qsizetype(1));
    }

    void saveDialog_data() {
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<QString>("Saved");
        // An empty Typed means that the name field is left as the dialog filled it.
        QTest::newRow("the proposal") << QString() << QStringLiteral("contact.php");
        QTest::newRow("no extension gets .php")
            << QStringLiteral("mail") << QStringLiteral("mail.php");
        QTest::newRow("another extension stays")
            << QStringLiteral("mail.cgi") << QStringLiteral("mail.cgi");
        QTest::newRow("an existing file, no question")
            << QStringLiteral("taken.php") << QStringLiteral("taken.php");
    }
    void saveDialog() {
        QFETCH(QString, Typed);
        QFETCH(QString, Saved);
        QTemporaryDir Folder;
        // Present in every row, but it matters to the one that types "taken.php". A question about
        // overwriting would be a second modal window, which the operator does not answer.
        QFile Taken(Folder.filePath(QStringLiteral("taken.php")));
        QVERIFY(Taken.open(QIODevice::WriteOnly));
        Taken.close();
        const QString OldFolder = QDir::currentPath();
        // The proposal "contact.php" has no folder, so the dialog must take the working folder,
        // which is why that is changed before the call.
        QDir::setCurrent(Folder.path());

        QStringList Filters;
        QString Suffix, Proposed, Directory, Title;
        // Starts as the opposite of what is expected, so the check cannot pass on an untouched
        // value.
        bool Confirms = true;
        WhenOpen<QFileDialog>([&](QFileDialog* Dialog) {
            Filters = Dialog->nameFilters();
            Suffix = Dialog->defaultSuffix();
            Confirms = !Dialog->testOption(QFileDialog::DontConfirmOverwrite);
            Directory = Dialog->directory().absolutePath();
            Title = Dialog->windowTitle();
            auto* Name = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            Proposed = Name->text();
            if (!Typed.isEmpty()) {
                Name->setText(Typed);
            }
            QTest::keyClick(Name, Qt::Key_Return);
        });
        const std::optional<QString> Chosen =
            Dialogs.SaveFileName({QStringLiteral("PHP Files (*.php)"), QStringLiteral("php"),
                                  QStringLiteral("contact.php")});
        // Restored before the checks, because a failing one leaves the function at once, and the
        // process would stay in a folder that is deleted with Folder.
        QDir::setCurrent(OldFolder);
        QVERIFY(Handled);
        QCOMPARE(Filters, QStringList{QStringLiteral("PHP Files (*.php)")});
        QCOMPARE(Suffix, QStringLiteral("php"));
        QVERIFY(!Confirms);
        QCOMPARE(Directory, QDir(Folder.path()).absolutePath());
        QCOMPARE(Proposed, QStringLiteral("contact.php"));
        QVERIFY(!Title.isEmpty());
        QVERIFY(Chosen.has_value());
        QCOMPARE(*Chosen, QDir(Folder.path()).absoluteFilePath(Saved));
    }

    // The dialog proposes the last path chosen, also one whose save failed: in its own folder
    // where that exists, otherwise in the nearest folder above it that does, with the rest of
    // the path in the name field. Taken as proposed, it gives back that very path.
    void saveDialogStartsFromTheLastPath_data() {
        QTest::addColumn<QString>("Last");
        QTest::addColumn<QString>("Shown");
        QTest::addColumn<QString>("Named");
        const auto Row = [](const char* Name, const char* Last, const char* Shown,
                            const char* Named) {
            QTest::newRow(Name) << QString::fromLatin1(Last) << QString::fromLatin1(Shown)
                                << QString::fromLatin1(Named);
        };
        Row("folder exists", "site.php", ".", "site.php");
        Row("folder missing", "gone/site.php", ".", "gone/site.php");
        Row("two folders missing", "gone/deeper/site.php", ".", "gone/deeper/site.php");
        // "plain" exists but is a file, so it cannot be opened as a folder. The dialog must step
        // up to the root and keep "plain/site.php" in the name field.
        Row("folder is a regular file", "plain/site.php", ".", "plain/site.php");
        // "sub" exists and "sub/gone" does not, so the climb stops at "sub" and the name field
        // holds the remaining "gone/site.php". Joined again, the two give the path that was passed
        // in.
        Row("missing folder in an existing one", "sub/gone/site.php", "sub", "gone/site.php");
    }
    void saveDialogStartsFromTheLastPath() {
        QFETCH(QString, Last);
        QFETCH(QString, Shown);
        QFETCH(QString, Named);
        QTemporaryDir Folder;
        const QDir Root(Folder.path());
        QVERIFY(Root.mkdir(QStringLiteral("sub")));
        QFile Plain(Root.filePath(QStringLiteral("plain")));
        QVERIFY(Plain.open(QIODevice::WriteOnly));
        Plain.close();
        const QString LastPath = Root.absoluteFilePath(Last);

        QString Directory, Proposed;
        WhenOpen<QFileDialog>([&](QFileDialog* Dialog) {
            Directory = Dialog->directory().absolutePath();
            auto* Name = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            Proposed = Name->text();
            // Return is pressed on the untouched proposal, so the path given back depends on
            // nothing but the folder and name the dialog set up itself.
            QTest::keyClick(Name, Qt::Key_Return);
        });
        const std::optional<QString> Chosen = Dialogs.SaveFileName(
            {QStringLiteral("PHP Files (*.php)"), QStringLiteral("php"), LastPath});
        QVERIFY(Handled);
        QCOMPARE(Directory, QDir(Root.absoluteFilePath(Shown)).absolutePath());
        QCOMPARE(Proposed, Named);
        QVERIFY(Chosen.has_value());
        QCOMPARE(*Chosen, LastPath);
    }

    // The open dialog of the form file: it starts in the folder of the last form, with that
    // file chosen, takes only a file that exists, and gives back its full path.
    void openDialogStartsFromTheLastFormAndGivesItsPath() {
        QTemporaryDir Folder;
        const QDir Root(Folder.path());
        const QString Last = Root.absoluteFilePath(QStringLiteral("shop-form.json"));
        // The file has to exist: a dialog in ExistingFile mode would not accept its name, and
        // Return would leave the dialog open.
        QFile Form(Last);
        QVERIFY(Form.open(QIODevice::WriteOnly));
        Form.close();

        QString Directory, Proposed;
        QStringList Filters;
        bool Opens = false;
        bool ExistingOnly = false;
        WhenOpen<QFileDialog>([&](QFileDialog* Dialog) {
            Directory = Dialog->directory().absolutePath();
            Filters = Dialog->nameFilters();
            Opens = Dialog->acceptMode() == QFileDialog::AcceptOpen;
            ExistingOnly = Dialog->fileMode() == QFileDialog::ExistingFile;
            auto* Name = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            Proposed = Name->text();
            QTest::keyClick(Name, Qt::Key_Return);
        });
        const std::optional<QString> Chosen =
            Dialogs.OpenFileName({QStringLiteral("Brelvanto forms (*.json)"), Last});
        QVERIFY(Handled);
        QCOMPARE(Directory, Root.absolutePath());
        QCOMPARE(Filters, QStringList{QStringLiteral("Brelvanto forms (*.json)")});
        QVERIFY(Opens);
        QVERIFY(ExistingOnly);
        QCOMPARE(Proposed, QStringLiteral("shop-form.json"));
        QVERIFY(Chosen.has_value());
        QCOMPARE(*Chosen, Last);
    }

    // The dialog neither reads nor writes Qt's settings file (folder history, last folder,
    // sidebar and header); what it remembers lasts while the program runs.
    void saveDialogKeepsNoSettings() {
        // With the variable unset, QDir falls back to ".", the working folder. The check below
        // must come before the removal, which would otherwise delete that folder's contents.
        QDir Config(qEnvironmentVariable("XDG_CONFIG_HOME"));
        // CTest gives this test a settings folder of its own, which is emptied here.
        QVERIFY2(!Config.path().isEmpty() && Config.path() != QStringLiteral("."),
                 "XDG_CONFIG_HOME must name a folder for this test alone (ctest sets it)");
        QVERIFY(Config.removeRecursively());
        QVERIFY(Config.mkpath(QStringLiteral(".")));
        QTemporaryDir Earlier, Older, First, Second;
        // What an earlier run of a Qt program might have left there.
        const QString SettingsPath = Config.filePath(QStringLiteral("QtProject.conf"));
        {
            // QSettings writes its values at the latest when it is destroyed, so the block ends
            // before the file is read back as the reference.
            QSettings Left(SettingsPath, QSettings::IniFormat);
            const QString Url = QUrl::fromLocalFile(Earlier.path()).toString();
            const QString OlderUrl = QUrl::fromLocalFile(Older.path()).toString();
            Left.setValue(QStringLiteral("FileDialog/history"), QStringList{Url, OlderUrl});
            Left.setValue(QStringLiteral("FileDialog/lastVisited"), OlderUrl);
            Left.setValue(QStringLiteral("FileDialog/qtVersion"), QStringLiteral(QT_VERSION_STR));
            // The dialog's own start is the detailed view.
            Left.setValue(QStringLiteral("FileDialog/viewMode"), QStringLiteral("List"));
        }
        QFile Settings(SettingsPath);
        QVERIFY(Settings.open(QIODevice::ReadOnly));
        const QByteArray Left = Settings.readAll();
        Settings.close();
        QStringList History;
        QFileDialog::ViewMode View = QFileDialog::List;
        // Opens the dialog on Folder, notes the history and view it starts with, switches the view
        // and cancels. The view passed as Switch is thus what the following opening should start
        // with.
        const auto Open = [&](const QString& Folder, QFileDialog::ViewMode Switch) {
            WhenOpen<QFileDialog>([&](QFileDialog* Dialog) {
                History = Dialog->history();
                View = Dialog->viewMode();
                Dialog->setViewMode(Switch);
                Dialog->reject();
            });
            Dialogs.SaveFileName({QStringLiteral("PHP Files (*.php)"), QStringLiteral("php"),
                                  QDir(Folder).filePath(QStringLiteral("contact.php"))});
            QVERIFY(Handled);
        };
        Open(First.path(), QFileDialog::List);
        // The settings file asks for List, so starting in Detail shows that it was not read. This
        // opening then switches to List, which the second one must find.
        QCOMPARE(View, QFileDialog::Detail);
        QVERIFY2(!History.contains(Earlier.path()), qPrintable(History.join(u',')));
        // The next opening in the same run remembers the folder and the view.
        Open(Second.path(), QFileDialog::Detail);
        QCOMPARE(View, QFileDialog::List);
        QVERIFY2(History.contains(First.path()), qPrintable(History.join(u',')));
        QVERIFY(!History.contains(Earlier.path()));

        // Hidden entries are listed too, so that any additional file written beside the settings
        // file shows up. The comparison after it covers the content, byte for byte.
        QCOMPARE(Config.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("QtProject.conf")});
        QVERIFY(Settings.open(QIODevice::ReadOnly));
        QCOMPARE(Settings.readAll(), Left);
    }

    // The dialog's list tells a file's kind by its name, never by reading it: reading a file
    // in /proc or /sys can block for good (/proc/kmsg waits for the next kernel message).
    void saveDialogReadsNoFile() {
        QTemporaryDir Folder;
        const QDir Root(Folder.path());
        // Neither name has an extension, but one content begins with the PDF signature and the
        // other is plain text. Judged by content the two kinds would differ; judged by name they
        // must be equal.
        for (const auto& [Name, Content] :
             {std::pair{"notes", "%PDF-1.4\n"}, std::pair{"other", "plain words\n"}}) {
            QFile File(Root.filePath(QString::fromLatin1(Name)));
            QVERIFY(File.open(QIODevice::WriteOnly));
            File.write(Content);
        }
        QString NotesKind, OtherKind;
        WhenOpen<QFileDialog>([&](QFileDialog* Dialog) {
            auto* Model = Dialog->findChild<QFileSystemModel*>();
            const auto Kind = [&](const char* Name) {
                const QModelIndex Index = Model->index(Root.filePath(QString::fromLatin1(Name)));
                // Column 2 of QFileSystemModel holds the file's kind.
                return Model->data(Index.siblingAtColumn(2)).toString();
            };
            // The model gathers its data in the background, so the kinds are asked for repeatedly
            // while events are processed. Comparing too early could find two empty strings equal.
            QTRY_VERIFY(!Kind("notes").isEmpty() && !Kind("other").isEmpty());
            NotesKind = Kind("notes");
            OtherKind = Kind("other");
            Dialog->reject();
        });
        Dialogs.SaveFileName({QStringLiteral("PHP Files (*.php)"), QStringLiteral("php"),
                              Root.filePath(QStringLiteral("contact.php"))});
        QVERIFY(Handled);
        QCOMPARE(NotesKind, OtherKind);
    }

    void saveDialogInSystemFolders_data() {
        QTest::addColumn<QString>("Folder");
        for (const char* Folder : {"/proc", "/proc/self", "/sys", "/sys/kernel"}) {
            QTest::newRow(Folder) << QString::fromLatin1(Folder);
        }
    }
    void saveDialogInSystemFolders() {
        QFETCH(QString, Folder);
        // The Watchdog timer needs a running event loop and cannot help if listing a folder blocks
        // the main thread. This watch has its own thread and covers the rest of the function,
        // until it is destroyed on return.
        const THangWatch Watch(std::chrono::seconds(30),
                               "the save dialog hung while it listed a system folder");
        QString Directory;
        int Listed = 0;
        WhenOpen<QFileDialog>([&](QFileDialog* Dialog) {
            auto* Model = Dialog->findChild<QFileSystemModel*>();
            const QModelIndex Shown = Model->index(Folder);
            // The listing arrives in the background too. Without waiting for a first row, the
            // dialog might be cancelled before it had touched the folder's entries.
            QTRY_VERIFY(Model->rowCount(Shown) > 0);
            // Time for the list to fetch the kinds and icons of what it shows.
            QTest::qWait(500);
            Directory = Dialog->directory().absolutePath();
            Listed = Model->rowCount(Shown);
            Dialog->reject();
        });
        const std::optional<QString> Chosen =
            Dialogs.SaveFileName({QStringLiteral("PHP Files (*.php)"), QStringLiteral("php"),
                                  Folder + QStringLiteral("/contact.php")});
        QVERIFY(Handled);
        // Cancelling must give no value at all, as distinct from an empty path.
        QVERIFY(!Chosen.has_value());
        // absolutePath does not resolve symbolic links, so "/proc/self" is expected back under
        // that name and not as the numbered folder it points to.
        QCOMPARE(Directory, Folder);
        QVERIFY(Listed > 0);
    }
};

// Supplies a main function that creates a QApplication, which these widgets need, before the tests
// run.
QTEST_MAIN(TestDialogs)
#include "tst_Dialogs.moc"
