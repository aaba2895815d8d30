// Manage emails: adding through the two input boxes, deleting, renaming in place, and the
// summary it writes into the main window's Edit2 when it closes.

#include "WindowsFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

using namespace brelvanto;

namespace {

using TAnswer = std::optional<QString>;

QStringList Rows(QTreeWidget* List) {
    QStringList Shown;
    for (int Index = 0; Index < List->topLevelItemCount(); ++Index) {
        Shown.append(List->topLevelItem(Index)->text(0) + QLatin1Char('|') +
                     List->topLevelItem(Index)->text(1));
    }
    return Shown;
}

} // namespace

Q_DECLARE_METATYPE(TAnswer)

class TestManageEmails : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowsFixture> F;

    QWidget& W() { return F->Form2(); }
    QTreeWidget* List() { return Control<QTreeWidget>(W(), "ListView1"); }
    QToolButton* Button(const char* Name) { return Control<QToolButton>(W(), Name); }
    QLineEdit* Edit2() { return Control<QLineEdit>(F->Form1(), "Edit2"); }
    void Add(const TAnswer& Name, const TAnswer& Address) {
        F->Dialogs.InputBoxAnswers.push_back(Name);
        F->Dialogs.InputBoxAnswers.push_back(Address);
        Click(Button("SpeedButton1"));
    }
    void AddThree() {
        Add(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        Add(QStringLiteral("Service"), QStringLiteral("service@example.com"));
        Add(QStringLiteral("Press"), QStringLiteral("press@example.com"));
    }
    void Select(int Row) {
        List()->setCurrentItem(List()->topLevelItem(Row));
        QVERIFY(List()->topLevelItem(Row)->isSelected());
    }

private slots:
    void init() {
        F = std::make_unique<TWindowsFixture>();
        QVERIFY(QTest::qWaitForWindowExposed(&F->Form1()));
        // Shown as the operator shows it: "Choice of addresses", then "Edit".
        Click(Control<QRadioButton>(F->Form1(), "RadioButton2"));
        Click(Control<QToolButton>(F->Form1(), "SpeedButton1"));
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
    }
    void cleanup() {
        QCOMPARE(F->Dialogs.Unanswered, 0);
        QCOMPARE(F->Dialogs.InputBoxAnswers.size(), size_t(0));
        F.reset();
    }

    void theWindow() {
        QCOMPARE(W().windowTitle(), QStringLiteral("Manage emails"));
        QVERIFY(W().isWindow());
        QCOMPARE(W().windowType(), Qt::Tool);
        const Qt::WindowFlags Flags = W().windowFlags();
        QVERIFY(Flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!Flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!Flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(W().minimumSize(), QSize(311, 231));
        QCOMPARE(W().maximumSize(), QSize(311, 231));
        QCOMPARE(W().pos(), QPoint(477, 438));
        // A top-level window of its own, not owned by the main window: a window owned by
        // another always stays in front of it.
        QVERIFY(W().parentWidget() == nullptr);
        QVERIFY(W().windowHandle() != nullptr);
        QVERIFY(W().windowHandle()->transientParent() == nullptr);
        QCOMPARE(List()->headerItem()->text(0), QStringLiteral("Name (description)"));
        QCOMPARE(List()->headerItem()->text(1), QStringLiteral("Email address"));
        QCOMPARE(List()->header()->sectionSize(0), 110);
        QCOMPARE(List()->header()->sectionSize(1), 160);
        QCOMPARE(Button("SpeedButton1")->text(), QStringLiteral("Add email"));
        QCOMPARE(Button("SpeedButton2")->text(), QStringLiteral("Delete email"));
        QCOMPARE(Button("SpeedButton3")->text(), QStringLiteral("Close"));
        QCOMPARE(Button("SpeedButton1")->icon().actualSize(QSize(16, 16)), QSize(16, 16));
        QCOMPARE(Button("SpeedButton2")->icon().actualSize(QSize(16, 16)), QSize(16, 16));
        for (const char* Name : {"SpeedButton1", "SpeedButton2", "SpeedButton3"}) {
            QCOMPARE(Button(Name)->focusPolicy(), Qt::NoFocus);
        }
    }

    void addEmail_data() {
        QTest::addColumn<TAnswer>("Name");
        QTest::addColumn<TAnswer>("Address");
        QTest::addColumn<bool>("Added");
        const TAnswer Cancel;
        const QString Sales = QStringLiteral("Sales");
        const QString Address = QStringLiteral("sales@example.com");
        QTest::newRow("both given") << TAnswer(Sales) << TAnswer(Address) << true;
        QTest::newRow("blanks count")
            << TAnswer(QStringLiteral("  ")) << TAnswer(QStringLiteral(" a@b ")) << true;
        QTest::newRow("first cancelled") << Cancel << TAnswer(Address) << false;
        QTest::newRow("second cancelled") << TAnswer(Sales) << Cancel << false;
        QTest::newRow("both cancelled") << Cancel << Cancel << false;
        QTest::newRow("first empty") << TAnswer(QString()) << TAnswer(Address) << false;
        QTest::newRow("second empty") << TAnswer(Sales) << TAnswer(QString()) << false;
    }
    void addEmail() {
        QFETCH(TAnswer, Name);
        QFETCH(TAnswer, Address);
        QFETCH(bool, Added);
        Add(QStringLiteral("First"), QStringLiteral("first@example.com"));
        F->Dialogs.InputBoxesAsked.clear();
        const QString SummaryBefore = Edit2()->text();

        Add(Name, Address);
        // Both boxes are always asked, with these titles, prompts and empty defaults.
        QCOMPARE(F->Dialogs.InputBoxesAsked.size(), qsizetype(2));
        QCOMPARE(F->Dialogs.InputBoxesAsked[0].Title, QStringLiteral("Adding new email 1/2"));
        QCOMPARE(F->Dialogs.InputBoxesAsked[0].Prompt, QStringLiteral("Name/Description"));
        QCOMPARE(F->Dialogs.InputBoxesAsked[0].DefaultText, QString());
        QCOMPARE(F->Dialogs.InputBoxesAsked[1].Title, QStringLiteral("Adding new email 2/2"));
        QCOMPARE(F->Dialogs.InputBoxesAsked[1].Prompt, QStringLiteral("Email address"));
        QCOMPARE(F->Dialogs.InputBoxesAsked[1].DefaultText, QString());

        QStringList Expected{QStringLiteral("First|first@example.com")};
        if (Added) {
            Expected.append(*Name + QLatin1Char('|') + *Address);
            QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
            QVERIFY(List()->selectedItems().isEmpty());
        } else {
            QCOMPARE(F->Dialogs.ErrorMessages,
                     QStringList{QStringLiteral(
                         "You left one of the two feilds blank, please try again.")});
        }
        QCOMPARE(Rows(List()), Expected);
        QCOMPARE(Edit2()->text(), SummaryBefore);
    }

    void addingTheSameEntryTwice() {
        Add(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        Add(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        QCOMPARE(Rows(List()), QStringList(2, QStringLiteral("Sales|sales@example.com")));
        Click(Button("SpeedButton3"));
        QCOMPARE(Edit2()->text(),
                 QStringLiteral("Sales<sales@example.com> Sales<sales@example.com> "));
    }

    void deleteWithNothingSelected() {
        AddThree();
        List()->clearSelection();
        Click(Button("SpeedButton2"));
        QCOMPARE(Rows(List()).size(), 3);
        QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
    }

    void deleteTheChosenEntryOnly_data() {
        QTest::addColumn<int>("Row");
        QTest::addColumn<QStringList>("Left");
        const QString Sales = QStringLiteral("Sales|sales@example.com");
        const QString Service = QStringLiteral("Service|service@example.com");
        const QString Press = QStringLiteral("Press|press@example.com");
        QTest::newRow("first") << 0 << QStringList{Service, Press};
        QTest::newRow("middle") << 1 << QStringList{Sales, Press};
        QTest::newRow("last") << 2 << QStringList{Sales, Service};
    }
    void deleteTheChosenEntryOnly() {
        QFETCH(int, Row);
        QFETCH(QStringList, Left);
        AddThree();
        Select(Row);
        Click(Button("SpeedButton2"));
        QCOMPARE(Rows(List()), Left);
        const std::vector<TRecipient> Read = F->Form2().ReadRecipients();
        QCOMPARE(Read.size(), size_t(2));
        QCOMPARE(QString::fromStdString(Read[1].Name), Left[1].section(QLatin1Char('|'), 0, 0));
        // Nothing is chosen afterwards, so pressing Delete again deletes nothing more.
        QVERIFY(List()->selectedItems().isEmpty());
        Click(Button("SpeedButton2"));
        Click(Button("SpeedButton2"));
        QCOMPARE(Rows(List()), Left);
    }

    void summaryOnClose_data() {
        QTest::addColumn<bool>("ByCloseBox");
        QTest::newRow("Close button") << false;
        QTest::newRow("close box") << true;
    }
    void summaryOnClose() {
        QFETCH(bool, ByCloseBox);
        Add(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        Add(QStringLiteral("Customer service"), QStringLiteral(" help@example.com"));
        // Not while the window is open.
        QCOMPARE(Edit2()->text(), TForm1::kStartSummary);
        if (ByCloseBox) {
            QVERIFY(W().close());
        } else {
            Click(Button("SpeedButton3"));
        }
        QVERIFY(!W().isVisible());
        QCOMPARE(Edit2()->text(),
                 QStringLiteral("Sales<sales@example.com> Customer service< help@example.com> "));
        QCOMPARE(Edit2()->cursorPosition(), 0);
    }

    // Escape closes the window exactly as its close box does, summary included; Delete deletes
    // the chosen entry as "Delete email" does. During an edit in place both keys belong to the
    // editor: Escape keeps the old name and leaves the window open, Delete deletes a character.
    void escapeClosesAndDeleteDeletes() {
        AddThree();
        W().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        QTRY_VERIFY(List()->hasFocus());
        Select(1);
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(Rows(List()), (QStringList{QStringLiteral("Sales|sales@example.com"),
                                            QStringLiteral("Press|press@example.com")}));
        // Nothing is chosen now: a second Delete deletes nothing.
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(Rows(List()).size(), 2);

        Select(0);
        List()->editItem(List()->topLevelItem(0), 0);
        auto* Editor = List()->viewport()->findChild<QLineEdit*>();
        QVERIFY(Editor != nullptr);
        QTRY_VERIFY(Editor->hasFocus());
        Editor->setCursorPosition(0);
        QTest::keyClick(Editor, Qt::Key_Delete);
        QCOMPARE(Editor->text(), QStringLiteral("ales"));
        QTest::keyClick(Editor, Qt::Key_Escape);
        QTRY_VERIFY(List()->viewport()->findChild<QLineEdit*>() == nullptr);
        QVERIFY(W().isVisible());
        QCOMPARE(Rows(List()), (QStringList{QStringLiteral("Sales|sales@example.com"),
                                            QStringLiteral("Press|press@example.com")}));
        QCOMPARE(Edit2()->text(), TForm1::kStartSummary);

        QTRY_VERIFY(List()->hasFocus());
        QTest::keyClick(List(), Qt::Key_Escape);
        QVERIFY(!W().isVisible());
        QCOMPARE(Edit2()->text(),
                 QStringLiteral("Sales<sales@example.com> Press<press@example.com> "));
    }

    void closingWithAnEmptyListKeepsTheSummary() {
        Click(Button("SpeedButton3"));
        QCOMPARE(Edit2()->text(), TForm1::kStartSummary);

        // Emptied after a close: the old summary stays.
        Click(Control<QToolButton>(F->Form1(), "SpeedButton1"));
        Add(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        Click(Button("SpeedButton3"));
        const QString Written = QStringLiteral("Sales<sales@example.com> ");
        QCOMPARE(Edit2()->text(), Written);
        Click(Control<QToolButton>(F->Form1(), "SpeedButton1"));
        Select(0);
        Click(Button("SpeedButton2"));
        Click(Button("SpeedButton3"));
        QCOMPARE(Edit2()->text(), Written);
        QVERIFY(F->Form2().ReadRecipients().empty());
    }

    void renameInPlace_data() {
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<int>("Key");
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Summary");
        QTest::newRow("to the empty text")
            << QString() << int(Qt::Key_Return) << QString()
            << QStringLiteral("<sales@example.com> Service<service@example.com> ");
        QTest::newRow("to a new name")
            << QStringLiteral("Orders") << int(Qt::Key_Return) << QStringLiteral("Orders")
            << QStringLiteral("Orders<sales@example.com> Service<service@example.com> ");
        QTest::newRow("Esc keeps the old name")
            << QStringLiteral("Orders") << int(Qt::Key_Escape) << QStringLiteral("Sales")
            << QStringLiteral("Sales<sales@example.com> Service<service@example.com> ");
    }
    void renameInPlace() {
        QFETCH(QString, Typed);
        QFETCH(int, Key);
        QFETCH(QString, Name);
        QFETCH(QString, Summary);
        Add(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        Add(QStringLiteral("Service"), QStringLiteral("service@example.com"));
        Select(0);
        List()->editItem(List()->topLevelItem(0), 0);
        auto* Editor = List()->viewport()->findChild<QLineEdit*>();
        QVERIFY(Editor != nullptr);
        QCOMPARE(Editor->text(), QStringLiteral("Sales"));
        Editor->selectAll();
        QTest::keyClick(Editor, Qt::Key_Delete);
        QTest::keyClicks(Editor, Typed);
        QTest::keyClick(Editor, Qt::Key(Key));
        // The view takes the edit once the editor has closed.
        QTRY_VERIFY(List()->viewport()->findChild<QLineEdit*>() == nullptr);
        QCOMPARE(List()->topLevelItem(0)->text(0), Name);
        QCOMPARE(F->Form2().ReadRecipients()[0].Name, Name.toStdString());
        Click(Button("SpeedButton3"));
        QCOMPARE(Edit2()->text(), Summary);
    }

    void aPastedNameStaysOnOneLine() {
        Add(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        Select(0);
        List()->editItem(List()->topLevelItem(0), 0);
        auto* Editor = List()->viewport()->findChild<QLineEdit*>();
        QVERIFY(Editor != nullptr);
        Editor->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("Customer\nservice"));
        Editor->paste();
        QTest::keyClick(Editor, Qt::Key_Return);
        QTRY_COMPARE(List()->topLevelItem(0)->text(0), QStringLiteral("Customerservice"));
    }

    void anEditStillOpenOnCloseIsTaken() {
        Add(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        W().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        Select(0);
        List()->editItem(List()->topLevelItem(0), 0);
        auto* Editor = List()->viewport()->findChild<QLineEdit*>();
        QVERIFY(Editor != nullptr);
        QTRY_VERIFY(Editor->hasFocus());
        Editor->setText(QStringLiteral("Orders"));
        Click(Button("SpeedButton3"));
        QCOMPARE(Edit2()->text(), QStringLiteral("Orders<sales@example.com> "));
    }

    void addressesAreNotEditedInPlace() {
        Add(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        Select(0);
        List()->editItem(List()->topLevelItem(0), 1);
        QVERIFY(List()->viewport()->findChild<QLineEdit*>() == nullptr);
    }

    void hideAndShowKeepsTheList() {
        AddThree();
        W().move(100, 120);
        Click(Button("SpeedButton3"));
        // Reset and a switch to "Single address" leave the list alone.
        Click(Control<QToolButton>(F->Form1(), "SpeedButton3"));
        QVERIFY(Control<QRadioButton>(F->Form1(), "RadioButton1")->isChecked());
        Click(Control<QRadioButton>(F->Form1(), "RadioButton2"));
        Click(Control<QToolButton>(F->Form1(), "SpeedButton1"));
        QVERIFY(W().isVisible());
        QCOMPARE(W().pos(), QPoint(100, 120));
        QCOMPARE(Rows(List()), (QStringList{QStringLiteral("Sales|sales@example.com"),
                                            QStringLiteral("Service|service@example.com"),
                                            QStringLiteral("Press|press@example.com")}));
    }

    // The chosen entry is shown highlighted only while the list has the focus.
    void selectionShownOnlyWithTheFocus() {
        Add(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        Select(0);
        const QRect Row = List()->visualItemRect(List()->topLevelItem(0));
        // A point of the row right of the address, where no text is drawn.
        const QPoint Spot(Row.right() - 4, Row.center().y());
        const QColor Highlight = List()->palette().color(QPalette::Active, QPalette::Highlight);
        const QColor Base = List()->palette().color(QPalette::Active, QPalette::Base);
        QVERIFY(Highlight != Base);

        W().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        QTRY_VERIFY(List()->hasFocus());
        QTRY_COMPARE(List()->viewport()->grab().toImage().pixelColor(Spot), Highlight);

        F->Form1().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&F->Form1()));
        QVERIFY(!List()->hasFocus());
        QVERIFY(List()->topLevelItem(0)->isSelected());
        QCOMPARE(List()->viewport()->grab().toImage().pixelColor(Spot),
                 List()->palette().color(QPalette::Inactive, QPalette::Base));
    }

    // Also after the desktop switched to a dark palette while the program runs: the chosen
    // entry of an inactive list is drawn as the new background, not the old light one.
    void selectionHiddenAfterAPaletteSwitch() {
        const QPalette Before = QApplication::palette();
        QPalette Dark = Before;
        for (const QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive}) {
            Dark.setColor(Group, QPalette::Base, QColor(25, 25, 25));
            Dark.setColor(Group, QPalette::Text, Qt::white);
            Dark.setColor(Group, QPalette::Window, QColor(53, 53, 53));
        }
        QTimer::singleShot(0, [&Dark] {
            QApplication::setPalette(Dark);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
        QApplication::exec();
        const QPalette Shown = List()->palette();
        QApplication::setPalette(Before);
        QCOMPARE(Shown.color(QPalette::Inactive, QPalette::Highlight), QColor(25, 25, 25));
        QCOMPARE(Shown.color(QPalette::Inactive, QPalette::HighlightedText), QColor(Qt::white));
        QCOMPARE(Shown.color(QPalette::Active, QPalette::Base), QColor(25, 25, 25));
    }

    void editBringsTheWindowBack() {
        W().setWindowState(W().windowState() | Qt::WindowMinimized);
        QVERIFY(W().isMinimized());
        Click(Control<QToolButton>(F->Form1(), "SpeedButton1"));
        QVERIFY(W().isVisible());
        QVERIFY(!W().isMinimized());
        QCOMPARE(W().pos(), QPoint(477, 438));
        QTRY_VERIFY(W().isActiveWindow());
    }

    void aBuildAfterDeletingEverythingStopsAtTheFirstCheck() {
        Add(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        Click(Button("SpeedButton3"));
        Click(Control<QToolButton>(F->Form1(), "SpeedButton1"));
        Select(0);
        Click(Button("SpeedButton2"));
        Click(Control<QToolButton>(F->Form1(), "SpeedButton2"));
        QCOMPARE(F->Dialogs.ErrorMessages,
                 QStringList{QString::fromLatin1(kEmptyRecipientListMessage)});
        QVERIFY(F->Dialogs.SaveFileRequests.isEmpty());
    }
};

QTEST_MAIN(TestManageEmails)
#include "tst_MultiEmails.moc"
