// The main window: start values, the mode switch, Reset, Build in each of its endings,
// "Select all and copy", the keyboard order and the "Protection" tab.

#include "WindowsFixture.h"

#include "MailServer.h"
#include "SmtpCredentials.h"

#include "BuildSettings.h"
#include "FormSnippet.h"
#include "MailScript.h"
#include "ReceivingCheckCases.h"
#include "SampleSettings.h"
#include "SavedNote.h"
#include "ScriptFile.h"
#include "SettingsText.h"
#include "UploadAdvice.h"
#include "WindowLook.h"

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
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace brelvanto;

namespace {

// Drives the main window through its own controls and checks what it shows, what settings it reads
// and which files it writes. Qt Test calls init and cleanup around each test function and data
// row, so a row starts with a new TWindowsFixture and only the application's palette has to be put
// back by hand. Dialogs are scripted: a row pushes the answers first, clicks, then reads the
// recorded requests and messages, and cleanup fails it when answers are left over. Written files
// and the snippet view are compared with what BuildMailScript and BuildFormSnippet make of
// settings filled in by hand.
const QString kEmptyListMessage = QString::fromLatin1(kEmptyRecipientListMessage);
// Both messages come from the program's own constants, so rewording one needs no change in
// buildRefused. fromLatin1 turns one byte into one character, which is right only while the
// constants hold no multi-byte UTF-8 text.
const QString kNoCheckMessage = QString::fromLatin1(kNoValidationMessage);

// Gives an empty array for a file that cannot be opened as well as for an empty one. Callers
// therefore compare the result with bytes that cannot be empty, or check isEmpty() where all they
// ask is whether something was written.
QByteArray FileBytes(const QString& Path) {
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly)) {
        return {};
    }
    return File.readAll();
}

// Copies the text by its length without decoding it, so the comparison with FileBytes is byte for
// byte, line ends included.
QByteArray Bytes(const std::string& Text) {
    return QByteArray::fromStdString(Text);
}

// Fails the test function naming the first field of the settings that differs.
#define QVERIFY_SAME_SETTINGS(Actual, Expected)                                                \
    do {                                                                                       \
        const ::testing::AssertionResult Same = test::SameSettings(Expected, Actual);          \
        QVERIFY2(Same, Same.message());                                                        \
    } while (false)

// Palettes a desktop hands the program: the style's own light one; the usual dark Fusion
// colours laid over the light shades, as many dark themes set them; and qt6ct's "darker"
// scheme, which shades everything itself.
QPalette LightPalette() {
    // Asked of the style and not of QApplication::palette(), which would give back whatever
    // palette was last set on the application.
    return QApplication::style()->standardPalette();
}
QPalette DarkFusionPalette() {
    QPalette Palette = LightPalette();
    const QColor Grey(53, 53, 53);
    const QColor Blue(42, 130, 218);
    // The Disabled group and the shading roles (Light, Midlight, Mid, Dark, Shadow) keep their
    // light values. A frame drawn from those roles would be a bright line on the dark window,
    // which is the case the page frame check in captionsReadUnderThePalette is there to catch.
    for (const QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive}) {
        Palette.setColor(Group, QPalette::Window, Grey);
        Palette.setColor(Group, QPalette::WindowText, Qt::white);
        Palette.setColor(Group, QPalette::Base, QColor(25, 25, 25));
        Palette.setColor(Group, QPalette::AlternateBase, Grey);
        Palette.setColor(Group, QPalette::Text, Qt::white);
        Palette.setColor(Group, QPalette::Button, Grey);
        Palette.setColor(Group, QPalette::ButtonText, Qt::white);
        Palette.setColor(Group, QPalette::Link, Blue);
        Palette.setColor(Group, QPalette::Highlight, Blue);
        Palette.setColor(Group, QPalette::HighlightedText, Qt::black);
    }
    return Palette;
}
QPalette DarkerPalette() {
    const auto Colour = [](const char* Name) { return QColor(QString::fromLatin1(Name)); };
    // The order of this constructor's arguments is window text, button, light, dark, mid, text,
    // bright text, base, window. The window is thus #222020 and the fields are #3d3d3d. Swapping
    // two arguments compiles just as well and gives another palette.
    QPalette Palette(Colour("#ffffff"), Colour("#424245"), Colour("#979797"), Colour("#302f2e"),
                     Colour("#4a4947"), Colour("#ffffff"), Colour("#ffffff"), Colour("#3d3d3d"),
                     Colour("#222020"));
    // The constructor has no argument for these roles, so they are set one by one. setColor
    // without a group sets the role for active, inactive and disabled widgets alike.
    Palette.setColor(QPalette::Midlight, Colour("#5e5c5b"));
    Palette.setColor(QPalette::ButtonText, Colour("#ffffff"));
    Palette.setColor(QPalette::Shadow, Colour("#e7e4e0"));
    Palette.setColor(QPalette::Highlight, Colour("#12608a"));
    Palette.setColor(QPalette::HighlightedText, Colour("#f9f9f9"));
    Palette.setColor(QPalette::Link, Colour("#0986d3"));
    return Palette;
}

// The colour that covers most of the area, and of the others the one that stands out most
// from it: the background of a caption or a check box, and its text or mark.
struct TArea {
    // The colour with the highest pixel count in the area. It stays invalid if the area was empty.
    QColor Background;
    // The colour with the highest contrast to Background. It equals Background when the area holds
    // one colour only, so a caption that is not drawn at all fails a check for minimum contrast.
    QColor Strongest;
};
// Counts the pixels of each exact colour, then picks from the counts. In an area of 200 pixels
// with 150 dark, 30 white and 20 grey ones from smoothed letter edges, Background is the dark
// colour and Strongest the white one, however few its pixels are. Area is in pixels of the image,
// not of the widget, and must lie inside the image.
TArea ReadArea(const QImage& Image, const QRect& Area) {
    QHash<QRgb, int> Count;
    // QRect::bottom() and right() are the last row and column inside the rectangle, so the loops
    // include them. A rectangle of height 3 starting at 0 has bottom() 2.
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y) {
        for (int X = Area.left(); X <= Area.right(); ++X) {
            ++Count[Image.pixel(X, Y)];
        }
    }
    TArea Read;
    int Most = 0;
    for (auto It = Count.cbegin(); It != Count.cend(); ++It) {
        // The strict comparison keeps the first of two colours with equal counts, and QHash has no
        // fixed order. The areas read here are expected to have one colour that clearly covers the
        // most.
        if (It.value() > Most) {
            Most = It.value();
            Read.Background = QColor(It.key());
        }
    }
    // The second pass can only start once the background is final, as each ratio is measured
    // against it. Starting from the background itself, the lowest contrast there is, lets any
    // other colour that stands out replace it.
    Read.Strongest = Read.Background;
    for (auto It = Count.cbegin(); It != Count.cend(); ++It) {
        if (ContrastRatio(QColor(It.key()), Read.Background) >
            ContrastRatio(Read.Strongest, Read.Background)) {
            Read.Strongest = QColor(It.key());
        }
    }
    return Read;
}

// Text for failure messages, in the form "#rrggbb on #rrggbb (4.50:1)". The first arg call fills
// both names in one go, the second puts the ratio with two decimals into %3.
QString Described(const TArea& Area) {
    return QStringLiteral("%1 on %2 (%3:1)")
        .arg(Area.Strongest.name(), Area.Background.name())
        .arg(ContrastRatio(Area.Strongest, Area.Background), 0, 'f', 2);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, apart from the special names:
// initTestCase runs once at the start, init and cleanup around each row, and a slot ending in
// _data only fills the table for the slot it is named after. The helpers stand above the slots
// section because anything in it would be run as a test.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowsFixture> F;
    // The application's palette as it was before the first row. The palette belongs to
    // QApplication and not to the fixture, so making a new window does not restore it.
    QPalette StartPalette;

    // Goes through F on each call, so it follows when a test replaces the fixture. Widget pointers
    // obtained from it do not, and must be fetched again after F is reset.
    QWidget& W() { return F->Form1(); }
    QTabWidget* Tabs() { return Control<QTabWidget>(W(), "PageControl1"); }
    QPlainTextEdit* Memo1() { return Control<QPlainTextEdit>(W(), "Memo1"); }
    QLineEdit* Edit(const char* Name) { return Control<QLineEdit>(W(), Name); }
    QCheckBox* Check(int Number) {
        // The byte array made by toLatin1() is a temporary that lives until Control has returned,
        // which is long enough for the lookup by name.
        return Control<QCheckBox>(W(), QStringLiteral("CheckBox%1").arg(Number).toLatin1());
    }
    QRadioButton* Radio(const char* Name) { return Control<QRadioButton>(W(), Name); }
    QToolButton* Button(const char* Name) { return Control<QToolButton>(W(), Name); }
    QSpinBox* SpinEdit1() { return Control<QSpinBox>(W(), "SpinEdit1"); }
    // Whatever save dialog the click brings up takes its answer from Dialogs.SaveFileAnswers, so
    // the answer has to be pushed before this call: a path to save, or std::nullopt for Cancel. A
    // build that is refused opens no save dialog and needs no answer.
    void Build() { Click(Button("SpeedButton2")); }

    // Sets every control of the "Protection" tab away from its start value.
    void SetProtections() {
        // Leaves the "Protection" tab in front. A caller that checks the current page afterwards
        // has to select its page again, as resetWithEntriesOnFormCode does.
        Tabs()->setCurrentIndex(2);
        // The clicks toggle the boxes, so this works from the start values only. A second call on
        // the same window would turn all three off again.
        Click(Check(5));
        Click(Check(6));
        Click(Check(7));
        SpinEdit1()->setValue(12);
        Edit("Edit4")->setText(QStringLiteral("forms@example.com"));
        Edit("Edit5")->setText(QStringLiteral("../private/messages.log"));
    }

    // Adds an entry to Manage emails through its Add email button, as the operator does.
    void AddRecipient(const QString& Name, const QString& Address) {
        // "Add email" asks two questions, first the name and then the address, and the answers are
        // taken in the order pushed. Both must be waiting before the click, since the questions
        // are asked while it is being handled.
        F->Dialogs.InputBoxAnswers.push_back(Name);
        F->Dialogs.InputBoxAnswers.push_back(Address);
        Click(Control<QToolButton>(F->Form2(), "SpeedButton1"));
    }
    void ChooseAddresses() {
        Click(Radio("RadioButton2"));
        // A failed QVERIFY in a helper records the failure but returns from the helper only; the
        // calling test goes on to its next line.
        QVERIFY(Radio("RadioButton2")->isChecked());
    }

private slots:
    void init() {
        F = std::make_unique<TWindowsFixture>();
        // Geometry, focus and the grabbed pictures mean something only once the window is on the
        // screen. If it does not appear in time, the row fails here and its test function is not
        // run.
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
    }
    // Runs before the first init although it is written below it, so no row has changed the
    // palette yet.
    void initTestCase() { StartPalette = QApplication::palette(); }
    void cleanup() {
        // Done before the checks: a QCOMPARE that fails returns from cleanup at once, and a dark
        // palette left behind would then change the rows that follow.
        QApplication::setPalette(StartPalette);
        // Every scripted answer was used and no dialog came up that the test did not expect.
        QCOMPARE(F->Dialogs.Unanswered, 0);
        QCOMPARE(F->Dialogs.InputBoxAnswers.size(), size_t(0));
        QCOMPARE(F->Dialogs.SaveFileAnswers.size(), size_t(0));
        QCOMPARE(F->Dialogs.MailServerAnswers.size(), size_t(0));
        // Not reached when a check above fails. The old fixture is then destroyed by the
        // assignment in the next init, after the new one has been made.
        F.reset();
    }

    void startValues() {
        // The space at the end belongs to the title. The application's error box carries the same
        // text, as buildFailsToSave checks.
        QCOMPARE(W().windowTitle(), QStringLiteral("Brelvanto "));
        QCOMPARE(Tabs()->currentIndex(), 0);
        QVERIFY(Radio("RadioButton1")->isChecked());
        QVERIFY(!Radio("RadioButton2")->isChecked());
        QVERIFY(Edit("Edit1")->isEnabled());
        QCOMPARE(Edit("Edit1")->text(), QStringLiteral("you@example.com"));
        QVERIFY(!Button("SpeedButton1")->isEnabled());
        QVERIFY(!Edit("Edit2")->isEnabled());
        // This is sample text and no summary of the recipients, whose list is still empty. A
        // summary written by Manage emails is spaced differently, with no space before the bracket
        // and one after every entry; resetWithEntriesOnFormCode shows one.
        QCOMPARE(Edit("Edit2")->text(),
                 QStringLiteral("Sales <sales@example.com> Service<service@example.com>"));
        // A summary too long for the field shows its beginning.
        QCOMPARE(Edit("Edit2")->cursorPosition(), 0);
        // Boxes 1 to 4 choose which fields are checked before mail is sent. Boxes 5 to 7 belong to
        // the "Protection" tab and start unchecked.
        for (int Number = 1; Number <= 4; ++Number) {
            QVERIFY(Check(Number)->isChecked());
        }
        QCOMPARE(Edit("Edit3")->text(), QStringLiteral("[webform]"));
        QVERIFY(Memo1()->toPlainText().isEmpty());
        QVERIFY(!F->Form2().isVisible());
        QVERIFY(F->Form2().ReadRecipients().empty());
        // Every protection is off and the delivery fields are empty, so a build with nothing
        // touched gives the plain script and snippet.
        QVERIFY(!Check(5)->isChecked());
        QVERIFY(!Check(6)->isChecked());
        QVERIFY(!Check(7)->isChecked());
        QCOMPARE(SpinEdit1()->value(), 0);
        QCOMPARE(SpinEdit1()->minimum(), 0);
        QCOMPARE(SpinEdit1()->maximum(), 10000);
        // 0 is shown as what it means; any other count as the number.
        QCOMPARE(SpinEdit1()->text(), QStringLiteral("No limit"));
        SpinEdit1()->setValue(12);
        QCOMPARE(SpinEdit1()->text(), QStringLiteral("12"));
        // Back to 0 before the settings are read below, or MessagesPerHour would be 12 and differ
        // from the plain settings.
        SpinEdit1()->setValue(0);
        QVERIFY(Edit("Edit4")->text().isEmpty());
        QVERIFY(Edit("Edit5")->text().isEmpty());
        QVERIFY(Edit("Edit6")->text().isEmpty());
        QVERIFY(!Edit("Edit6")->isEnabled());
        // Compares the settings as a whole with those for a single address and nothing else, so a
        // control whose start value differs from the default of its setting shows up here.
        QVERIFY_SAME_SETTINGS(F->Form1().ReadBuildSettings(),
                              test::SingleAddressSettings("you@example.com"));
        // The script is assembled in the generator's own buffer; no hidden control holds it.
        QVERIFY(W().findChild<QWidget*>(QStringLiteral("Memo2")) == nullptr);
    }

    void bevelsFillTheirPages() {
        for (int Index = 0; Index < Tabs()->count(); ++Index) {
            Tabs()->setCurrentIndex(Index);
            QWidget* Page = Tabs()->widget(Index);
            // Pages count from 0 and the bevels from 1, so page 0 holds Bevel1 and page 2 holds
            // Bevel3.
            auto* Bevel =
                Control<QFrame>(*Page, QByteArray("Bevel" + QByteArray::number(Index + 1)));
            QTRY_VERIFY(Page->isVisible());
            // A child's geometry() is in its parent's coordinates, and so is the parent's rect().
            // Equal rectangles mean that the bevel covers the page from edge to edge.
            QCOMPARE(Bevel->geometry(), Page->rect());
        }
    }

    // The snippet view sits inside the frame of "Form html code", below its top line.
    void snippetViewLeavesTheFrameLine() {
        Tabs()->setCurrentIndex(1);
        auto* Group = Control<QGroupBox>(W(), "GroupBox5");
        QTRY_VERIFY(Group->isVisible());
        // The view is hidden for the picture so that it cannot cover the line being searched for,
        // which is the very case the test must notice. It is shown again before its position is
        // used.
        Memo1()->hide();
        const QImage Bare = Group->grab().toImage();
        Memo1()->show();
        // The frame's top line: down the view's middle column, the first row below the top
        // edge that differs from the background.
        const int Column = Memo1()->geometry().center().x();
        // Row 0 lies above the frame's line and gives the colour to compare with. The rows counted
        // in the picture are compared with widget coordinates further down, so both have to be in
        // the same unit, one image pixel for one widget pixel.
        const QColor Background = Bare.pixelColor(Column, 0);
        int Line = 1;
        // The height bounds the search. With no line in the column, Line ends at the height of the
        // picture and the checks below fail.
        while (Line < Bare.height() && Bare.pixelColor(Column, Line) == Background) {
            ++Line;
        }
        // Makes sure that the line found is the top one, near the start of the view, and not the
        // frame's bottom line or something inside the box.
        QVERIFY(Line < Memo1()->geometry().top() + 20);
        // The view has to start below the line, not on it: with the line in row 7, a view top of 8
        // passes and 7 fails.
        QVERIFY2(Memo1()->geometry().top() > Line,
                 qPrintable(QStringLiteral("view top %1, frame line %2")
                                .arg(Memo1()->geometry().top())
                                .arg(Line)));
    }

    void fixedSizeWindow() {
        QCOMPARE(W().size(), QSize(410, 433));
        // Equal minimum and maximum sizes are what keep the operator from resizing the window. The
        // flags below take the maximize button away as well, since it could do nothing.
        QCOMPARE(W().minimumSize(), QSize(410, 433));
        QCOMPARE(W().maximumSize(), QSize(410, 433));
        const Qt::WindowFlags Flags = W().windowFlags();
        QVERIFY(Flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!Flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(Flags.testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(Tabs()->geometry(), QRect(8, 8, 393, 417));
        // Two tabs of 150 pixels leave 393 - 300 = 93 pixels of the tab widget's width for the
        // third one. protectionTabTakesTheRestOfTheStrip asks for at least 80 of them.
        QCOMPARE(Tabs()->tabBar()->tabRect(0).width(), 150);
        QCOMPARE(Tabs()->tabBar()->tabRect(1).width(), 150);
    }

    void protectionTabTakesTheRestOfTheStrip() {
        QTabBar* Strip = Tabs()->tabBar();
        QCOMPARE(Strip->count(), 3);
        QCOMPARE(Tabs()->widget(2)->objectName(), QStringLiteral("TabSheet3"));
        const QRect Third = Strip->tabRect(2);
        // right() is the last column inside a tab, so a tab that follows without a gap or an
        // overlap starts at right() + 1.
        QCOMPARE(Third.left(), Strip->tabRect(1).right() + 1);
        // Within the strip, so no scroll arrows show, and wide enough for its caption.
        QVERIFY2(Third.right() < Tabs()->width(), qPrintable(QString::number(Third.right())));
        QVERIFY(Third.width() >= 80);
        // Keeps 8 pixels free for the space around the caption, as text exactly as wide as its tab
        // would be cut or shortened by the style.
        QVERIFY(Strip->fontMetrics().horizontalAdvance(Strip->tabText(2)) < Third.width() - 8);
        // QTabBar keeps its scroll arrows as child tool buttons even while they are hidden, so the
        // check is on their visibility and not on their number.
        const auto Arrows = Strip->findChildren<QToolButton*>();
        for (const QToolButton* Arrow : Arrows) {
            QVERIFY(!Arrow->isVisible());
        }
        // Checked again with the last tab selected, because a strip that is too narrow scrolls to
        // bring the current tab into view.
        Tabs()->setCurrentIndex(2);
        for (const QToolButton* Arrow : Arrows) {
            QVERIFY(!Arrow->isVisible());
        }
    }

    void navyCaptions_data() {
        QTest::addColumn<QString>("Name");
        for (const char* Name :
             {"RadioButton1", "RadioButton2", "CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4",
              "Label4", "CheckBox5", "CheckBox6", "CheckBox7", "Label9", "Label11", "Label12"}) {
            QTest::newRow(Name) << QString::fromLatin1(Name);
        }
    }
    void navyCaptions() {
        QFETCH(QString, Name);
        QWidget* Widget = W().findChild<QWidget*>(Name);
        QVERIFY(Widget != nullptr);
        // A button draws its caption in the ButtonText role and a label in WindowText. The navy
        // has to be in the role that is really painted with, so the lookup follows the kind of
        // widget.
        const QPalette::ColorRole Role =
            qobject_cast<QAbstractButton*>(Widget) ? QPalette::ButtonText : QPalette::WindowText;
        QCOMPARE(Widget->palette().color(QPalette::Active, Role), QColor(0, 0, 128));
        // The explanations beside them keep the window's own colour.
        QVERIFY(Control<QLabel>(W(), "Label7")->palette().color(QPalette::WindowText) !=
                QColor(0, 0, 128));
    }

    // Under a light palette and under dark ones, also one the desktop switches to while the
    // program runs: the navy captions read on their background, check marks and radio dots
    // stand out from their boxes, and the page frame is no bright line on a dark window.
    void captionsReadUnderThePalette_data() {
        // The second column says when the palette is set: before the window is made, or while the
        // event loop is running with the window already open.
        QTest::addColumn<QPalette>("Palette");
        QTest::addColumn<bool>("WhileRunning");
        QTest::newRow("light") << LightPalette() << false;
        QTest::newRow("dark Fusion") << DarkFusionPalette() << false;
        QTest::newRow("qt6ct darker") << DarkerPalette() << false;
        QTest::newRow("dark Fusion, switched to while running") << DarkFusionPalette() << true;
    }
    void captionsReadUnderThePalette() {
        QFETCH(QPalette, Palette);
        QFETCH(bool, WhileRunning);
        // Drops the window that init made before anything else happens. Without this the
        // assignment below would build the second fixture while the first still existed.
        F.reset();
        if (!WhileRunning) {
            QApplication::setPalette(Palette);
        }
        F = std::make_unique<TWindowsFixture>();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        if (WhileRunning) {
            // The zero timer fires once exec() below is running, so the switch reaches an open
            // window through the normal event handling. Taking Palette by reference is fine
            // because exec() does not return before both timers have fired.
            QTimer::singleShot(0, [&Palette] {
                QApplication::setPalette(Palette);
                // Quits from a second zero timer, not straight after setPalette, so the loop gets
                // another turn in which the window can react to the change before the picture is
                // taken.
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            });
            QApplication::exec();
        }
        const QImage Shot = W().grab().toImage();
        // On a scaled screen the picture has more pixels than the window has units. At a scale of
        // 2, an area at (10, 20) of size 50 x 16 lies at (20, 40) with size 100 x 32 in the
        // picture.
        const qreal Scale = Shot.devicePixelRatio();
        // Takes an area in a widget's own coordinates to window coordinates and then to picture
        // pixels, the unit ReadArea counts in.
        const auto InWindow = [&](QWidget* Widget, const QRect& Area) {
            const QRect Rect(Widget->mapTo(&W(), Area.topLeft()), Area.size());
            return QRect((Rect.topLeft() * Scale), Rect.size() * Scale);
        };
        // A light window colour contrasts strongly with black and a dark one hardly at all. This
        // tells the two apart by the palette itself, so a new row needs no extra column.
        const bool Light = ContrastRatio(Palette.color(QPalette::Window), Qt::black) > 10;

        // All three are checked at the start, so each has a dot or a check mark to measure. An
        // unchecked box would have no mark to look for.
        for (const char* Name : {"RadioButton1", "CheckBox1", "CheckBox4"}) {
            auto* Button = W().findChild<QAbstractButton*>(QString::fromLatin1(Name));
            QStyleOptionButton Option;
            Option.initFrom(Button);
            const bool Radio = qobject_cast<QRadioButton*>(Button) != nullptr;
            // The style says where it draws the text and where the mark. Measured apart, a clear
            // caption cannot hide a mark that is lost in its box, or the other way round. The
            // option must be filled from the widget first, as the areas depend on its size and
            // direction.
            const QRect Text = Button->style()->subElementRect(
                Radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &Option,
                Button);
            const QRect Mark = Button->style()->subElementRect(
                Radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &Option,
                Button);
            const TArea Caption = ReadArea(Shot, InWindow(Button, Text));
            QVERIFY2(ContrastRatio(Caption.Strongest, Caption.Background) >= kReadableContrast,
                     qPrintable(QLatin1String(Name) + QStringLiteral(": ") + Described(Caption)));
            // The exact navy is required on a light window only. On a dark one another colour may
            // take its place, as long as it passes the contrast check above.
            if (Light) {
                QCOMPARE(Button->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
            }
            // Marks are no text: 3:1 is what they need to be seen.
            const TArea Box = ReadArea(Shot, InWindow(Button, Mark));
            QVERIFY2(ContrastRatio(Box.Strongest, Box.Background) >= 3.0,
                     qPrintable(QLatin1String(Name) + QStringLiteral(" mark: ") + Described(Box)));
        }
        auto* Prefix = Control<QLabel>(W(), "Label4");
        const TArea Caption = ReadArea(Shot, InWindow(Prefix, Prefix->contentsRect()));
        QVERIFY2(ContrastRatio(Caption.Strongest, Caption.Background) >= kReadableContrast,
                 qPrintable(QStringLiteral("Label4: ") + Described(Caption)));

        // The page frame's lines: a band across the top of the page, its frame included.
        auto* Bevel = W().findChild<QFrame*>(QStringLiteral("Bevel1"));
        // Covers columns 40 to 339 of the first three rows of the page, away from the corners.
        // Bevel1 is on the first tab, which is in front in a new window, so its frame is in the
        // picture.
        const TArea Frame = ReadArea(Shot, InWindow(Bevel, QRect(40, 0, 300, 3)));
        // The comparison runs the other way here: captions and marks must stand out, but the frame
        // has to stay below 3:1 against the window colour.
        QVERIFY2(ContrastRatio(Frame.Strongest, Palette.color(QPalette::Window)) < 3.0,
                 qPrintable(QStringLiteral("page frame: ") + Described(Frame)));
    }

    // Every caption of the "Protection" tab is shown whole in its place, and every control lies
    // inside its group and the group inside the page.
    void protectionTabFits() {
        Tabs()->setCurrentIndex(2);
        QWidget* Page = Tabs()->widget(2);
        const auto Groups = Page->findChildren<QGroupBox*>();
        // The number of groups on the tab is fixed here, so adding or removing one means changing
        // this line too.
        QCOMPARE(Groups.size(), qsizetype(4));
        for (QGroupBox* Group : Groups) {
            // The group has to end by column 384 and row 388, counted from the page's corner. The
            // room is given as numbers and not taken from the page.
            QVERIFY2(QRect(QPoint(0, 0), QSize(385, 389)).contains(Group->geometry()),
                     qPrintable(Group->objectName()));
            // Direct children only, because geometry() is relative to the parent. The line edit
            // inside a spin box, for one, would be measured in the wrong coordinates.
            for (QWidget* Child : Group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                QVERIFY2(Group->rect().contains(Child->geometry()),
                         qPrintable(Child->objectName()));
            }
        }
        for (QCheckBox* Box : {Check(5), Check(6), Check(7)}) {
            QVERIFY2(Box->sizeHint().width() <= Box->width(), qPrintable(Box->objectName()));
        }
        for (QLabel* Label : Page->findChildren<QLabel*>()) {
            const QFontMetrics Metrics(Label->font());
            // Wrapped text is laid out at the label's real width with 1000 pixels of height to
            // spill into, and the height it needs is then compared with the label's. Text on one
            // line is measured by its width instead.
            if (Label->wordWrap()) {
                const QRect Needed = Metrics.boundingRect(QRect(0, 0, Label->width(), 1000),
                                                          Qt::TextWordWrap, Label->text());
                QVERIFY2(Needed.height() <= Label->height(), qPrintable(Label->objectName()));
            } else {
                QVERIFY2(Metrics.horizontalAdvance(Label->text()) <= Label->width(),
                         qPrintable(Label->objectName()));
                // The line height of a font includes room above and below the letters, so a label
                // may be up to two pixels lower than it.
                QVERIFY2(Metrics.height() <= Label->height() + 2, qPrintable(Label->objectName()));
            }
        }
    }

    // A click on a label of the tab puts the focus into the field it speaks of, and changes
    // nothing else.
    void labelClickFocusesItsField_data() {
        QTest::addColumn<QString>("Label");
        QTest::addColumn<QString>("Field");
        const auto Row = [](const char* Label, const char* Field) {
            QTest::newRow(Label) << QString::fromLatin1(Label) << QString::fromLatin1(Field);
        };
        Row("Label7", "CheckBox5");
        Row("Label8", "CheckBox6");
        Row("Label9", "SpinEdit1");
        Row("Label10", "SpinEdit1");
        Row("Label11", "Edit4");
        Row("Label12", "Edit5");
        Row("Label13", "Edit5");
        Row("Label14", "CheckBox7");
    }
    void labelClickFocusesItsField() {
        QFETCH(QString, Label);
        QFETCH(QString, Field);
        Tabs()->setCurrentIndex(2);
        W().activateWindow();
        // hasFocus() is true only in the active window, so without this wait the focus checks
        // below could fail whatever the click did.
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        auto* Caption = W().findChild<QLabel*>(Label);
        auto* Target = W().findChild<QWidget*>(Field);
        QVERIFY(Caption != nullptr && Target != nullptr);
        // QLabel itself uses the buddy for a shortcut key only. That the focus also follows a
        // mouse click is the window's own doing, so the link and the click are checked separately.
        QCOMPARE(Caption->buddy(), Target);
        // The focus starts elsewhere on the tab.
        QLineEdit* Elsewhere = Field == QLatin1String("Edit4") ? Edit("Edit5") : Edit("Edit4");
        // Elsewhere is Edit4, or Edit5 when Edit4 is the field in question, so it is never the
        // target. The focus has to move for the check after the click to hold.
        Elsewhere->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(Elsewhere->hasFocus());
        const TBuildSettings Before = F->Form1().ReadBuildSettings();

        QTest::mouseClick(Caption, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QTRY_VERIFY(Target->hasFocus());
        const TBuildSettings After = F->Form1().ReadBuildSettings();
        // A click on a check box's own caption toggles it, and these labels must not. The settings
        // behind CheckBox5 and CheckBox6 therefore have to be the same before and after.
        QCOMPARE(After.BotTrap, Before.BotTrap);
        QCOMPARE(After.SameSiteOnly, Before.SameSiteOnly);
    }

    void captions_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Caption");
        // The texts are compared character by character with what the window shows, so a caption
        // changed there has to be changed here in the same way. They go through fromLatin1 and
        // must stay within that character set.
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
        Row("TabSheet3", "Protection");
        Row("GroupBox6", "Keep bots out");
        Row("CheckBox5", "Hidden bot trap");
        Row("Label7",
            "Quietly drops posts that fill in a field people never see or hear. Keep that "
            "field when you restyle the form.");
        Row("CheckBox6", "Same-site posts only");
        Row("Label8", "Refuses posts that a page on another web site sends to the form, and those "
                      "from pages served with Referrer-Policy: no-referrer.");
        Row("GroupBox7", "Flood limit");
        Row("Label9", "Messages per hour from one visitor");
        Row("Label10", "Further posts get a \"try again later\" page; 0 means no limit. Behind a "
                       "proxy every visitor shares one address, and so one count.");
        Row("GroupBox8", "Delivery");
        Row("Label11", "Send from (an address of your site's own domain)");
        Row("Label12", "Keep a copy of every message in (a file on the server)");
        Row("Label13", "Every message is kept there before it is sent, so none is lost when mail "
                       "fails. Choose a file outside the web root, where no visitor can fetch "
                       "it. A relative path counts from the script's folder.");
        Row("GroupBox9", "Form style");
        Row("CheckBox7", "Accessible, modern form");
        Row("Label14", "Labelled fields, fits phones, errors shown beside each field.");
        Row("SpeedButton9", "Mail server...");
    }
    void captions() {
        QFETCH(QString, Name);
        QFETCH(QString, Caption);
        QWidget* Widget = W().findChild<QWidget*>(Name);
        QVERIFY(Widget != nullptr);
        QString Shown;
        // Picks the text by the kind of widget, since labels, buttons, group boxes and pages each
        // keep theirs in another property.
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
            // What is left are the TabSheet pages. A page has no text of its own; its caption
            // belongs to the tab strip and is found through the index of the page.
            Shown = Tabs()->tabText(Tabs()->indexOf(Widget));
        }
        QCOMPARE(Shown, Caption);
    }

    void modeSwitch() {
        Edit("Edit1")->setText(QStringLiteral("kept@example.com"));
        ChooseAddresses();
        QVERIFY(!Edit("Edit1")->isEnabled());
        // Switching the mode disables the field but does not empty it, so an address typed earlier
        // is there again when the operator switches back.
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
        // The second click meets a window that is already open. It has to stay open and keep its
        // one entry, not start again with an empty list.
        Click(Button("SpeedButton1"));
        QVERIFY(F->Form2().isVisible());
        QCOMPARE(F->Form2().ReadRecipients().size(), size_t(1));
        // The summary still shows the sample text although the list has an entry. Edit2 gets the
        // new summary when Manage emails is closed, not when an entry is added.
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
        // The spaces around the name and after the address are there on purpose: the settings must
        // hold them exactly as typed, as the expected value shows.
        AddRecipient(QStringLiteral(" Help desk "), QStringLiteral("help@example.com "));
        Edit("Edit3")->setText(QStringLiteral(" [shop] "));
        // Boxes 1 and 3 are turned off, which leaves 2 and 4, the email address and the message
        // body: the kEmail | kMessage of the expected settings.
        Click(Check(1));
        Click(Check(3));
        TBuildSettings Expected = test::ChoiceSettings(
            {{"Sales", "sales@example.com"}, {" Help desk ", "help@example.com "}},
            test::kEmail | test::kMessage, " [shop] ");
        // Edit1 is read in this mode too although it is disabled, so the single address is part of
        // the settings and has to be expected.
        Expected.SingleAddress = "you@example.com";
        QVERIFY_SAME_SETTINGS(F->Form1().ReadBuildSettings(), Expected);

        // The "Protection" tab's controls, as they stand; the fields are not trimmed.
        SetProtections();
        // Replaces the value SetProtections has just typed with one that starts with a space, to
        // show that this field is not trimmed either.
        Edit("Edit4")->setText(QStringLiteral(" forms@example.com"));
        Expected.BotTrap = true;
        Expected.SameSiteOnly = true;
        Expected.MessagesPerHour = 12;
        Expected.SenderAddress = " forms@example.com";
        Expected.CopyFile = "../private/messages.log";
        Expected.AccessibleForm = true;
        QVERIFY_SAME_SETTINGS(F->Form1().ReadBuildSettings(), Expected);
        // The highest count the field takes. The step after it goes past the range and must give
        // the same number.
        SpinEdit1()->setValue(10000);
        QCOMPARE(F->Form1().ReadBuildSettings().MessagesPerHour, 10000);
        // Typing past the range is held at its end.
        SpinEdit1()->setValue(20000);
        QCOMPARE(F->Form1().ReadBuildSettings().MessagesPerHour, 10000);
    }

    void pastedLineBreaksAreDropped_data() {
        QTest::addColumn<QString>("Field");
        QTest::newRow("Edit1") << QStringLiteral("Edit1");
        QTest::newRow("Edit3") << QStringLiteral("Edit3");
        QTest::newRow("Edit4") << QStringLiteral("Edit4");
        QTest::newRow("Edit5") << QStringLiteral("Edit5");
    }
    void pastedLineBreaksAreDropped() {
        QFETCH(QString, Field);
        auto* Line = Control<QLineEdit>(W(), Field.toLatin1());
        Line->setText(QStringLiteral("ab"));
        Line->setCursorPosition(1);
        QGuiApplication::clipboard()->setText(QStringLiteral("x\ny\r\n"));
        Line->paste();
        // The cursor stands between a and b. Without its line breaks the clipboard text is "xy",
        // so "a" + "xy" + "b" gives "axyb" and the cursor moves from 1 to 3, behind what was
        // pasted.
        QCOMPARE(Line->text(), QStringLiteral("axyb"));
        QCOMPARE(Line->cursorPosition(), 3);
    }

    void resetWithEntriesOnFormCode() {
        // A build first, so that the dialog has a path of its own to remember.
        const QString Chosen = F->PathInFolder(QStringLiteral("first.php"));
        // The path is given once here and has to come back as the proposal at the end, after
        // Reset.
        F->Dialogs.SaveFileAnswers.push_back(Chosen);
        Build();
        QCOMPARE(Tabs()->currentIndex(), 1);
        QVERIFY(!Memo1()->toPlainText().isEmpty());

        Tabs()->setCurrentIndex(0);
        ChooseAddresses();
        Click(Button("SpeedButton1"));
        AddRecipient(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        AddRecipient(QStringLiteral("Service"), QStringLiteral("service@example.com"));
        // Closing Manage emails is what writes its entries into Edit2. It is opened again right
        // after the check, so that Reset meets it open.
        Click(Control<QToolButton>(F->Form2(), "SpeedButton3"));
        QCOMPARE(Edit("Edit2")->text(),
                 QStringLiteral("Sales<sales@example.com> Service<service@example.com> "));
        Click(Button("SpeedButton1"));
        Edit("Edit1")->setText(QStringLiteral("other@example.com"));
        Edit("Edit3")->setText(QStringLiteral("[other]"));
        for (int Number = 1; Number <= 4; ++Number) {
            Click(Check(Number));
        }
        SetProtections();
        // SetProtections has left the "Protection" tab in front. Going back to "Form code" lets
        // the check below show that Reset does not change the page.
        Tabs()->setCurrentIndex(1);

        Click(Button("SpeedButton3"));
        QVERIFY(Memo1()->toPlainText().isEmpty());
        QCOMPARE(Tabs()->currentIndex(), 1);
        QCOMPARE(Edit("Edit1")->text(), TForm1::kStartAddress);
        QVERIFY(Edit("Edit1")->isEnabled());
        // Edit2 goes back to the sample text although the list keeps its two entries. From here
        // until Manage emails is closed again, the field does not describe the list.
        QCOMPARE(Edit("Edit2")->text(), TForm1::kStartSummary);
        QVERIFY(Radio("RadioButton1")->isChecked());
        QVERIFY(!Radio("RadioButton2")->isChecked());
        QVERIFY(!Button("SpeedButton1")->isEnabled());
        for (int Number = 1; Number <= 4; ++Number) {
            QVERIFY(Check(Number)->isChecked());
        }
        QCOMPARE(Edit("Edit3")->text(), QStringLiteral("[webform]"));
        QVERIFY(!Check(5)->isChecked());
        QVERIFY(!Check(6)->isChecked());
        QVERIFY(!Check(7)->isChecked());
        QCOMPARE(SpinEdit1()->value(), 0);
        QVERIFY(Edit("Edit4")->text().isEmpty());
        QVERIFY(Edit("Edit5")->text().isEmpty());
        // Manage emails and its list are left as they were.
        QVERIFY(F->Form2().isVisible());
        QCOMPARE(F->Form2().ReadRecipients().size(), size_t(2));

        // So is the path the save dialog offers next.
        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Build();
        QCOMPARE(F->Dialogs.SaveFileRequests.size(), qsizetype(2));
        // The first request came from the build at the top, the second from the one just
        // cancelled. It offers the full path chosen at first, not the plain name a new window
        // starts with.
        QCOMPARE(F->Dialogs.SaveFileRequests.last().ProposedPath, Chosen);
    }

    void buildRefused_data() {
        QTest::addColumn<bool>("ChoiceMode");
        QTest::addColumn<bool>("ClearChecks");
        QTest::addColumn<QString>("Message");
        QTest::newRow("empty list") << true << false << kEmptyListMessage;
        QTest::newRow("nothing to check") << false << true << kNoCheckMessage;
        // With both reasons given, only the message about the empty list may appear. The test
        // compares the whole list of messages, so a second box would fail it.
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
        // Stands for the snippet of an earlier build. A refused build must remove it, or the
        // operator could copy code that does not belong to the present form.
        Memo1()->setPlainText(QStringLiteral("left over from before"));

        Build();
        QCOMPARE(F->Dialogs.ErrorMessages, QStringList{Message});
        QVERIFY(Memo1()->toPlainText().isEmpty());
        // The refusal has to come before the operator is asked for a file name, and so before
        // anything could be written.
        QVERIFY(F->Dialogs.SaveFileRequests.isEmpty());
        QCOMPARE(Tabs()->currentIndex(), 0);
        QVERIFY(F->FilesInFolder().isEmpty());
    }

    // Where mail goes is checked before the save dialog opens: each row is entered as the
    // operator enters it, the single address in its field, the recipients through "Add email".
    void buildChecksWhereMailGoes_data() {
        QTest::addColumn<int>("Row");
        const std::vector<test::TReceivingCheckCase> Cases = test::ReceivingCheckCases();
        for (size_t Row = 0; Row < Cases.size(); ++Row) {
            // The row carries only the index of the case. The test function calls
            // ReceivingCheckCases() again and relies on getting the same cases in the same order.
            QTest::newRow(Cases[Row].Description) << int(Row);
        }
    }
    void buildChecksWhereMailGoes() {
        QFETCH(int, Row);
        // Copied out of the list, because the vector is a temporary that is gone at the end of
        // this line. A reference to its element would point to freed memory.
        const test::TReceivingCheckCase Case = test::ReceivingCheckCases()[size_t(Row)];
        const TBuildSettings& S = Case.Settings;
        if (S.RecipientMode == TRecipientMode::rmChoiceOfAddresses) {
            ChooseAddresses();
            for (const TRecipient& Recipient : S.Recipients) {
                AddRecipient(QString::fromStdString(Recipient.Name),
                             QString::fromStdString(Recipient.Address));
            }
        } else {
            Edit("Edit1")->setText(QString::fromStdString(S.SingleAddress));
        }
        // Shows that the entries got into the list as they are, those that will be refused
        // included. The refusal that follows therefore comes from Build and not from "Add email".
        QCOMPARE(F->Form2().ReadRecipients().size(), S.Recipients.size());
        const QString Chosen = F->PathInFolder(QStringLiteral("contact.php"));
        // Refusal holds the message expected, or nothing when the case has to build. The cases
        // that build are compared with the script made straight from the case's settings, not from
        // what the window read.
        if (Case.Refusal) {
            Build();
            QCOMPARE(F->Dialogs.ErrorMessages, QStringList{QString::fromStdString(*Case.Refusal)});
            QVERIFY(F->Dialogs.SaveFileRequests.isEmpty());
            QVERIFY(F->FilesInFolder().isEmpty());
            QCOMPARE(Tabs()->currentIndex(), 0);
        } else {
            F->Dialogs.SaveFileAnswers.push_back(Chosen);
            Build();
            QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
            QCOMPARE(FileBytes(Chosen), Bytes(JoinScriptLines(BuildMailScript(S))));
        }
    }

    // The window's start values, and those Reset gives, make a form that builds.
    void startValuesBuild() {
        for (const bool AfterReset : {false, true}) {
            if (AfterReset) {
                // Gives Reset something to undo. The second build can only use the start address
                // if Reset has put it back.
                Edit("Edit1")->setText(QStringLiteral("b"));
                Click(Button("SpeedButton3"));
            }
            const QString Chosen = F->PathInFolder(QStringLiteral("contact.php"));
            F->Dialogs.SaveFileAnswers.push_back(Chosen);
            Build();
            QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
            QVERIFY(!FileBytes(Chosen).isEmpty());
        }
    }

    // The sender address and the copy file are checked before the save dialog opens, and the
    // refusal is shown like the other two.
    void buildRefusedForDelivery_data() {
        QTest::addColumn<QString>("Sender");
        QTest::addColumn<QString>("CopyFile");
        QTest::addColumn<QString>("Message");
        // Each row fills one of the two fields and leaves the other empty, so a message can only
        // come from the field under test. The expected text is made by the program's own message
        // function from the same input.
        QTest::newRow("sender with a display name")
            << QStringLiteral("Site <forms@example.com>") << QString()
            << QString::fromStdString(SenderAddressMessage("Site <forms@example.com>"));
        QTest::newRow("sender as a sendmail option")
            << QStringLiteral("-bh@example.com") << QString()
            << QString::fromStdString(SenderAddressMessage("-bh@example.com"));
        // The ending is in capitals to show that the check does not depend on upper or lower case.
        QTest::newRow("copy file that would run")
            << QString() << QStringLiteral("messages.PHP")
            << QString::fromStdString(CopyFileAsPageMessage("messages.PHP"));
    }
    void buildRefusedForDelivery() {
        QFETCH(QString, Sender);
        QFETCH(QString, CopyFile);
        QFETCH(QString, Message);
        Edit("Edit4")->setText(Sender);
        Edit("Edit5")->setText(CopyFile);
        // Starts from the "Protection" tab so that the check after the build can tell a page left
        // as it was from a jump to the first or the second one.
        Tabs()->setCurrentIndex(2);
        Build();
        QCOMPARE(F->Dialogs.ErrorMessages, QStringList{Message});
        QVERIFY(F->Dialogs.SaveFileRequests.isEmpty());
        QCOMPARE(Tabs()->currentIndex(), 2);
        QVERIFY(F->FilesInFolder().isEmpty());
        // What the operator typed is kept, to be mended.
        QCOMPARE(Edit("Edit4")->text(), Sender);
        QCOMPARE(Edit("Edit5")->text(), CopyFile);
    }

    // A build with one protection or delivery setting on writes what the generator makes of
    // exactly those settings, and ends on "Form code" as every successful build does.
    void buildWithProtection_data() {
        QTest::addColumn<QString>("Setting");
        // One row for each setting alone, then "all" with everything on at once. A setting that
        // works alone but disturbs another shows up in the last row only.
        for (const char* Setting :
             {"trap", "same-site", "site", "per-hour", "sender", "copy", "accessible", "all"}) {
            QTest::newRow(Setting) << QString::fromLatin1(Setting);
        }
    }
    void buildWithProtection() {
        QFETCH(QString, Setting);
        TBuildSettings Expected;
        Expected.SingleAddress = "you@example.com";
        const bool All = Setting == QStringLiteral("all");
        Tabs()->setCurrentIndex(2);
        if (All || Setting == QStringLiteral("trap")) {
            Click(Check(5));
            Expected.BotTrap = true;
        }
        if (All || Setting == QStringLiteral("same-site")) {
            Click(Check(6));
            Expected.SameSiteOnly = true;
        }
        if (All || Setting == QStringLiteral("site")) {
            // The site address counts only while the same-site check is on. In the "all" row the
            // block above has already clicked that box, and a second click would turn it off
            // again.
            if (!All) {
                Click(Check(6));
            }
            Edit("Edit6")->setText(QStringLiteral("https://www.example.com"));
            Expected.SameSiteOnly = true;
            Expected.SiteAddress = "https://www.example.com";
        }
        if (All || Setting == QStringLiteral("per-hour")) {
            SpinEdit1()->setValue(3);
            Expected.MessagesPerHour = 3;
        }
        if (All || Setting == QStringLiteral("sender")) {
            Edit("Edit4")->setText(QStringLiteral("forms@example.com"));
            Expected.SenderAddress = "forms@example.com";
        }
        if (All || Setting == QStringLiteral("copy")) {
            Edit("Edit5")->setText(QStringLiteral("/var/lib/site/messages.log"));
            Expected.CopyFile = "/var/lib/site/messages.log";
        }
        if (All || Setting == QStringLiteral("accessible")) {
            Click(Check(7));
            Expected.AccessibleForm = true;
        }
        // The settings are compared one by one before the build, so a control that is not read is
        // reported by its setting and not as a difference somewhere in a long script.
        const TBuildSettings Read = F->Form1().ReadBuildSettings();
        QCOMPARE(Read.BotTrap, Expected.BotTrap);
        QCOMPARE(Read.SameSiteOnly, Expected.SameSiteOnly);
        QCOMPARE(Read.SiteAddress, Expected.SiteAddress);
        QCOMPARE(Read.MessagesPerHour, Expected.MessagesPerHour);
        QCOMPARE(Read.SenderAddress, Expected.SenderAddress);
        QCOMPARE(Read.CopyFile, Expected.CopyFile);
        QCOMPARE(Read.AccessibleForm, Expected.AccessibleForm);
        const QString Chosen = F->PathInFolder(QStringLiteral("contact.php"));
        F->Dialogs.SaveFileAnswers.push_back(Chosen);
        Build();
        QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
        // The snippet is made with the file name alone, not with the full path the script was
        // saved under.
        QCOMPARE(Memo1()->toPlainText(), Joined(BuildFormSnippet(Expected, "contact.php")));
        QCOMPARE(FileBytes(Chosen), Bytes(JoinScriptLines(BuildMailScript(Expected))));
        QCOMPARE(Tabs()->currentIndex(), 1);
    }

    // After a build that was saved, the result tab says what was saved where and what goes
    // where on the server, beside the snippet and not over it; the note goes with the snippet.
    void noteAfterASavedBuild_data() {
        QTest::addColumn<QString>("CopyFile");
        QTest::addColumn<QString>("Below");
        QTest::newRow("no copy") << QString()
                                 << QStringLiteral("Then paste the form html code above into "
                                                   "that page.");
        // The copy file has no folder of its own, so what has to be writable is the folder of the
        // script.
        QTest::newRow("copy beside the script")
            << QStringLiteral("messages.jsonl")
            << QStringLiteral("For the copy file \"messages.jsonl\" the web server must be able "
                              "to write to the script's folder.");
        // The folder is what stands before the last slash, here "../private". As it is relative,
        // the note adds where it is counted from.
        QTest::newRow("copy in a folder counted from the script's")
            << QStringLiteral("../private/messages.jsonl")
            << QStringLiteral("\"../private\" (from the script's folder) must exist, writable by "
                              "the web server.");
        QTest::newRow("copy in a folder from the root")
            << QStringLiteral("/var/lib/forms/messages.jsonl")
            << QStringLiteral("On the server, \"/var/lib/forms\" must exist, writable by the web "
                              "server.");
        // Cutting at the last slash would leave nothing of this path, so the root has to be named
        // as "/".
        QTest::newRow("copy in the root")
            << QStringLiteral("/messages.jsonl")
            << QStringLiteral("On the server, \"/\" must exist, writable by the web server.");
        // A backslash separates folders too, and the note gives the folder back with the
        // separators as they were typed.
        QTest::newRow("copy in a folder of a drive")
            << QStringLiteral("D:\\forms\\messages.jsonl")
            << QStringLiteral("On the server, \"D:\\forms\" must exist, writable by the web "
                              "server.");
        // The slash after the drive stays. "D:" by itself means the current folder of that drive
        // on Windows, which is another place than its root.
        QTest::newRow("copy in the root of a drive")
            << QStringLiteral("D:/messages.jsonl")
            << QStringLiteral("On the server, \"D:/\" must exist, writable by the web server.");
    }
    void noteAfterASavedBuild() {
        QFETCH(QString, CopyFile);
        QFETCH(QString, Below);
        auto* Frame = Control<QGroupBox>(W(), "GroupBox5");
        auto* Line = Control<QLabel>(W(), "Label15");
        QVERIFY(Line->text().isEmpty());
        Edit("Edit5")->setText(CopyFile);
        const QString Chosen = F->PathInFolder(QStringLiteral("form.php"));
        F->Dialogs.SaveFileAnswers.push_back(Chosen);
        Build();
        QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
        QVERIFY(!Memo1()->toPlainText().isEmpty());

        const TBuildSettings Settings = F->Form1().ReadBuildSettings();
        // Describes the same build a second time, from the same settings and path. Whole() is the
        // text before it is shortened to fit, so it can be compared in full whatever the length of
        // the temporary folder's path.
        const TSavedNote Note = DescribeSavedBuild(Settings, Chosen);
        QCOMPARE(Note.Title.Whole(), QStringLiteral("Form html code: \"form.php\" saved in ") +
                                         F->Folder.path() +
                                         QStringLiteral("; upload it beside the page"));
        QCOMPARE(Note.Below.Whole(), Below);
        // The whole advice, as the companion prints it, in the tooltips.
        QCOMPARE(Frame->toolTip(), Joined(DescribeUpload(Settings, Chosen.toStdString())));
        QCOMPARE(Line->toolTip(), Frame->toolTip());
        // Each shown whole where it fits, else with its path shortened, never wider than its
        // place, and neither over the snippet view.
        const QFontMetrics Metrics(Line->font());
        QVERIFY2(Metrics.horizontalAdvance(Line->text()) <= Line->width(),
                 qPrintable(Line->text()));
        // Decides with the label's own font whether the full text fits. If it does, it must stand
        // there unshortened; if not, an ellipsis (U+2026) must show that something was left out.
        if (Metrics.horizontalAdvance(Below) <= Line->width()) {
            QCOMPARE(Line->text(), Below);
        } else {
            QVERIFY(Line->text().contains(QChar(0x2026)));
        }
        QVERIFY(Frame->fontMetrics().horizontalAdvance(Frame->title()) < Frame->width());
        QVERIFY(
            Frame->title().startsWith(QStringLiteral("Form html code: \"form.php\" saved in ")));
        // Together with the start checked above, this leaves only the path in the middle to be
        // shortened. The file name and the advice stay readable however long the folder is.
        QVERIFY(Frame->title().endsWith(QStringLiteral("; upload it beside the page")));
        // Both rectangles are compared as they are, which holds while the label and the frame have
        // the same parent, the page.
        QVERIFY(!Line->geometry().intersects(Frame->geometry()));
        QVERIFY(Tabs()->widget(1)->rect().contains(Line->geometry()));

        // A build that is cancelled takes the note away with the snippet, and so does Reset.
        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Build();
        QCOMPARE(Frame->title(), QStringLiteral("Form html code"));
        QVERIFY(Line->text().isEmpty());
        QVERIFY(Frame->toolTip().isEmpty());
        F->Dialogs.SaveFileAnswers.push_back(Chosen);
        // Builds once more so that there is a note again. After the cancelled build there would be
        // nothing left for Reset to take away.
        Build();
        QVERIFY(!Line->text().isEmpty());
        Click(Button("SpeedButton3"));
        QCOMPARE(Frame->title(), QStringLiteral("Form html code"));
        QVERIFY(Line->text().isEmpty());
    }

    // A save that fails says nothing of a save.
    void noNoteWhenTheSaveFails() {
        // The folder "gone" does not exist in the new temporary folder, so the file cannot be
        // created.
        F->Dialogs.SaveFileAnswers.push_back(F->PathInFolder(QStringLiteral("gone/form.php")));
        Build();
        // A failed save is reported through ApplicationErrors. Refusals made before the save
        // dialog go to ErrorMessages instead, so the list a message lands in tells the two apart.
        QCOMPARE(F->Dialogs.ApplicationErrors.size(), qsizetype(1));
        QCOMPARE(Control<QGroupBox>(W(), "GroupBox5")->title(), QStringLiteral("Form html code"));
        QVERIFY(Control<QLabel>(W(), "Label15")->text().isEmpty());
    }

    // The site's address is the same-site check's: its field can be typed in only while the
    // check is on, and a build with the check off takes nothing of it, so what was typed stays
    // for when the check is turned on again.
    void siteAddressFollowsTheSameSiteCheck() {
        Tabs()->setCurrentIndex(2);
        QLineEdit* Site = Edit("Edit6");
        QVERIFY(!Site->isEnabled());
        Click(Check(6));
        QVERIFY(Site->isEnabled());
        Site->setText(QStringLiteral("https://www.example.com"));
        QCOMPARE(F->Form1().ReadBuildSettings().SiteAddress,
                 std::string("https://www.example.com"));
        Click(Check(6));
        QVERIFY(!Site->isEnabled());
        const TBuildSettings Off = F->Form1().ReadBuildSettings();
        QVERIFY(!Off.SameSiteOnly);
        // The field keeps its text while the settings leave it out. Code that needs the address
        // has to take it from the settings and not from the field.
        QVERIFY(Off.SiteAddress.empty());
        QCOMPARE(Site->text(), QStringLiteral("https://www.example.com"));
        // A refused address is shown once and the build writes nothing.
        Click(Check(6));
        Site->setText(QStringLiteral("www.example.com/contact"));
        Build();
        QCOMPARE(F->Dialogs.ErrorMessages, QStringList{QString::fromStdString(
                                               SiteAddressMessage("www.example.com/contact"))});
        QVERIFY(F->FilesInFolder().isEmpty());
        // Reset empties it and turns the check off.
        Click(Button("SpeedButton3"));
        QVERIFY(Site->text().isEmpty());
        QVERIFY(!Site->isEnabled());
    }

    // The Mail server dialog holds the choice and the values; the button says when it is on,
    // off keeps the values for the run without using them, and Reset clears them.
    void mailServerChoice() {
        Tabs()->setCurrentIndex(2);
        QToolButton* Server = Button("SpeedButton9");
        QCOMPARE(Server->text(), QStringLiteral("Mail server..."));
        QVERIFY(F->Form1().ReadBuildSettings().SmtpHost.empty());

        TMailServerValues Given;
        Given.On = true;
        Given.Host = QStringLiteral("smtp.example.com");
        Given.Port = 465;
        Given.Login = QStringLiteral("forms@example.com");
        Given.Password = QStringLiteral("app password");
        Given.CredentialsPath = QStringLiteral("../private/smtp.php");
        Given.CaFile = QStringLiteral("/etc/ssl/relay.pem");
        // The answer is what the operator would leave in the dialog. MailServersAsked keeps the
        // values each dialog was opened with, so its first entry shows the window's start state
        // and not this answer.
        F->Dialogs.MailServerAnswers.push_back(Given);
        Click(Server);
        QCOMPARE(F->Dialogs.MailServersAsked.size(), qsizetype(1));
        QVERIFY(!F->Dialogs.MailServersAsked[0].On);
        QCOMPARE(Server->text(), QStringLiteral("Mail server (on)..."));
        // The caption grows by "(on)" and still has to fit into a button whose size does not
        // change.
        QVERIFY(QFontMetrics(Server->font()).horizontalAdvance(Server->text()) < Server->width());
        TBuildSettings Read = F->Form1().ReadBuildSettings();
        QCOMPARE(Read.SmtpHost, std::string("smtp.example.com"));
        QCOMPARE(Read.SmtpPort, 465);
        QCOMPARE(Read.SmtpLogin, std::string("forms@example.com"));
        QCOMPARE(Read.SmtpPassword, std::string("app password"));
        QCOMPARE(Read.SmtpCredentialsPath, std::string("../private/smtp.php"));
        QCOMPARE(Read.SmtpCaFile, std::string("/etc/ssl/relay.pem"));
        QVERIFY(!Read.SmtpPlainText);

        // Cancel changes nothing; the dialog opens with what the window holds.
        F->Dialogs.MailServerAnswers.push_back(std::nullopt);
        Click(Server);
        QCOMPARE(F->Dialogs.MailServersAsked.last().Password, QStringLiteral("app password"));
        QCOMPARE(Server->text(), QStringLiteral("Mail server (on)..."));

        // Off: the values stay for the run, and the build does not use them.
        TMailServerValues Off = Given;
        // Only the switch differs from what was given before; host, login and password are handed
        // back as they were. The empty settings below are thus due to the switch alone.
        Off.On = false;
        F->Dialogs.MailServerAnswers.push_back(Off);
        Click(Server);
        QCOMPARE(Server->text(), QStringLiteral("Mail server..."));
        QVERIFY(F->Form1().ReadBuildSettings().SmtpHost.empty());
        QVERIFY(F->Form1().ReadBuildSettings().SmtpPassword.empty());

        // Reset clears the choice and every value.
        F->Dialogs.MailServerAnswers.push_back(Given);
        Click(Server);
        Click(Button("SpeedButton3"));
        QCOMPARE(Server->text(), QStringLiteral("Mail server..."));
        QVERIFY(F->Form1().ReadBuildSettings().SmtpHost.empty());
        // Opening the dialog and cancelling it is how the test looks into what the window holds:
        // the values are recorded when it opens, and the cancel leaves them alone.
        F->Dialogs.MailServerAnswers.push_back(std::nullopt);
        Click(Server);
        const TMailServerValues Cleared = F->Dialogs.MailServersAsked.last();
        QVERIFY(!Cleared.On);
        QVERIFY(Cleared.Host.isEmpty() && Cleared.Login.isEmpty() && Cleared.Password.isEmpty());
        QVERIFY(Cleared.CredentialsPath.isEmpty() && Cleared.CaFile.isEmpty());
        // The port goes back to its default and not to 0 or the 465 given before.
        QCOMPARE(Cleared.Port, 587);
    }

    void mailServerRefused() {
        TMailServerValues Given;
        Given.On = true;
        // The host must be a bare name, and this one has a scheme in front. The window takes it
        // over from the dialog, and Build is what refuses it, before any file is written.
        Given.Host = QStringLiteral("smtp://smtp.example.com");
        F->Dialogs.MailServerAnswers.push_back(Given);
        Edit("Edit4")->setText(QStringLiteral("forms@example.com"));
        Tabs()->setCurrentIndex(2);
        Click(Button("SpeedButton9"));
        Build();
        QCOMPARE(F->Dialogs.ErrorMessages,
                 QStringList{QString::fromStdString(SmtpHostMessage("smtp://smtp.example.com"))});
        QVERIFY(F->FilesInFolder().isEmpty());
    }

    // A build with a login writes the credentials file beside the script, keeps the password
    // out of the script, and says what to upload where.
    void buildWithMailServerLogin() {
        TMailServerValues Given;
        Given.On = true;
        Given.Host = QStringLiteral("smtp.example.com");
        Given.Login = QStringLiteral("forms@example.com");
        Given.Password = QStringLiteral("pa55-w0rd");
        F->Dialogs.MailServerAnswers.push_back(Given);
        Edit("Edit4")->setText(QStringLiteral("forms@example.com"));
        Tabs()->setCurrentIndex(2);
        Click(Button("SpeedButton9"));
        const QString Chosen = F->PathInFolder(QStringLiteral("contact.php"));
        F->Dialogs.SaveFileAnswers.push_back(Chosen);
        Build();
        QVERIFY(F->Dialogs.ErrorMessages.isEmpty());
        // A file that could not be read would pass this check too, as it contains nothing. The
        // next line rules that out by looking for the call that sends through the mail server.
        QVERIFY(!FileBytes(Chosen).contains("pa55-w0rd"));
        QVERIFY(FileBytes(Chosen).contains("smtp_send($smtp"));
        // No path was given for the credentials file, so its name comes from the script's:
        // contact.php gives contact-smtp.php in the same folder. The advice below then names a
        // place one folder higher on the server.
        QVERIFY(FileBytes(F->PathInFolder(QStringLiteral("contact-smtp.php"))).contains("pa55-w0rd"));
        const QString Advice = Control<QGroupBox>(W(), "GroupBox5")->toolTip();
        QVERIFY2(Advice.contains(QStringLiteral("Upload \"contact-smtp.php\" to \"../contact-smtp.php\"")),
                 qPrintable(Advice));
        // The advice is shown in a tooltip, so the password must not appear in it either.
        QVERIFY(!Advice.contains(QStringLiteral("pa55-w0rd")));
        QCOMPARE(Tabs()->currentIndex(), 1);
    }

    // The dialog itself: the password as dots, every caption whole, the values through.
    void mailServerDialog() {
        // Made directly and not through the fixture, whose scripted answers take the place of this
        // dialog in the other tests. The layout and the passing of values are checked here on the
        // dialog itself.
        TMailServerDialog Dialog;
        QCOMPARE(Control<QLineEdit>(Dialog, "Edit8")->echoMode(), QLineEdit::Password);
        for (QLabel* Label : Dialog.findChildren<QLabel*>()) {
            QVERIFY2(QFontMetrics(Label->font()).horizontalAdvance(Label->text()) <= Label->width(),
                     qPrintable(Label->objectName()));
        }
        for (const char* Name : {"CheckBox8", "CheckBox9"}) {
            QCheckBox* Box = Control<QCheckBox>(Dialog, Name);
            QVERIFY2(Box->sizeHint().width() <= Box->width(), Name);
        }
        for (QWidget* Child : Dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY2(Dialog.rect().contains(Child->geometry()), qPrintable(Child->objectName()));
        }
        TMailServerValues Given;
        Given.On = true;
        Given.Host = QStringLiteral("relay.example.net");
        Given.Port = 2525;
        Given.PlainText = true;
        Given.Login = QStringLiteral("login");
        Given.Password = QStringLiteral("secret");
        Given.CredentialsPath = QStringLiteral("../smtp.php");
        Given.CaFile = QStringLiteral("ca.pem");
        // Port and PlainText differ from their defaults, and the texts differ from one another. A
        // value that is forgotten or put into the wrong field on the way in or out is therefore
        // noticed below.
        Dialog.SetValues(Given);
        const QString Shown = Control<QLineEdit>(Dialog, "Edit8")->displayText();
        // displayText() is what the field shows, not what it holds. "secret" has six letters, so
        // six characters must be shown, none of them an "s" and all equal to the first.
        QCOMPARE(Shown.size(), qsizetype(6));
        QVERIFY(!Shown.contains(QStringLiteral("s")));
        QCOMPARE(Shown, QString(6, Shown.at(0)));
        const TMailServerValues Got = Dialog.Values();
        QVERIFY(Got.On);
        QCOMPARE(Got.Host, Given.Host);
        QCOMPARE(Got.Port, 2525);
        QVERIFY(Got.PlainText);
        QCOMPARE(Got.Login, Given.Login);
        QCOMPARE(Got.Password, Given.Password);
        QCOMPARE(Got.CredentialsPath, Given.CredentialsPath);
        QCOMPARE(Got.CaFile, Given.CaFile);
    }

    void buildCancelled() {
        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Build();
        QCOMPARE(F->Dialogs.SaveFileRequests.size(), qsizetype(1));
        QCOMPARE(F->Dialogs.SaveFileRequests[0].ProposedPath, QStringLiteral("contact.php"));
        // A cancelled build still goes on to "Form code", with an empty view. This differs from a
        // refused build, which stays on the page it was started from.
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
        // Changes the form, so that a script written in spite of the cancel would differ from the
        // bytes kept in Written.
        Edit("Edit3")->setText(QStringLiteral("[changed]"));

        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Build();
        QCOMPARE(Tabs()->currentIndex(), 1);
        QVERIFY(Memo1()->toPlainText().isEmpty());
        QCOMPARE(FileBytes(Chosen), Written);
        QCOMPARE(F->FilesInFolder(), QStringList{QStringLiteral("contact.php")});

        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Build();
        // The request before this one was cancelled as well. The path from the last real choice
        // has to survive that.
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
            // Something to replace. If the new script were added to the file or written only over
            // its start, the comparison of the whole file below would fail.
            Old.write("old content");
        }
        F->Dialogs.SaveFileAnswers.push_back(Chosen);
        Build();

        QCOMPARE(F->Dialogs.SaveFileRequests.size(), qsizetype(1));
        // Refers into the list of requests, so it is good only until the next save dialog adds an
        // entry. The later build in this test reads the list afresh.
        const TSaveFileRequest& Asked = F->Dialogs.SaveFileRequests[0];
        QCOMPARE(Asked.Filter, QStringLiteral("PHP Files (*.php)"));
        QCOMPARE(Asked.DefaultSuffix, QStringLiteral("php"));
        QCOMPARE(Asked.ProposedPath, QStringLiteral("contact.php"));

        // Starts from the defaults and changes just the three things done in the window: the
        // address, the prefix, and box 2, which was on and is now off.
        TBuildSettings Expected;
        Expected.SingleAddress = "owner@example.org";
        Expected.RequireEmail = false;
        Expected.SubjectPrefix = "[shop]";
        QCOMPARE(Memo1()->toPlainText(), Joined(BuildFormSnippet(Expected, "form.php")));
        // Each line of the snippet must be one block of the document. A line break too many at the
        // end, or an entry holding two lines, would change the count.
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
        // Manage emails is still open and Edit2 still shows the sample text. The build has to take
        // the recipients from the list itself for the comparison below to hold.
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
        // A path that goes through a regular file. Creating it fails for any user, whereas a
        // folder without write permission would not stop an administrator.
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
        // The snippet is in the view although the save failed, and the page has not changed. The
        // window thus fills the view before it writes the file and turns to "Form code" only after
        // the write has succeeded.
        QCOMPARE(Memo1()->toPlainText(), Joined(BuildFormSnippet(Expected, "contact.php")));
        QCOMPARE(Tabs()->currentIndex(), 0);
        QCOMPARE(F->FilesInFolder(), QStringList{QStringLiteral("plain-file")});

        // The program goes on; the next build offers the path that failed.
        F->Dialogs.SaveFileAnswers.push_back(std::nullopt);
        Build();
        // The path is remembered once it is chosen, before it is known whether the save works, so
        // the operator can correct it rather than type it again.
        QCOMPARE(F->Dialogs.SaveFileRequests.last().ProposedPath, Chosen);
        QCOMPARE(Tabs()->currentIndex(), 1);
    }

    void selectAllAndCopy() {
        // Puts known text on the clipboard first, so that a button that copies nothing leaves
        // "before" there and fails the comparison.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        F->Dialogs.SaveFileAnswers.push_back(F->PathInFolder(QStringLiteral("contact.php")));
        Build();
        // What the operator typed into the view is copied with the rest.
        QTextCursor End(Memo1()->document());
        // This cursor belongs to the document and not to the view, so adding the text neither
        // selects anything nor moves the cursor the operator sees.
        End.movePosition(QTextCursor::End);
        End.insertText(QStringLiteral("\n<!-- typed by hand -->"));
        const QString Shown = Memo1()->toPlainText();
        QVERIFY(Shown.count(QLatin1Char('\n')) > 10);

        Click(Button("SpeedButton5"));
        QVERIFY(Memo1()->hasFocus());
        QCOMPARE(Memo1()->textCursor().selectionStart(), 0);
        // Positions in the document count one for each character and one for the break between two
        // lines, as the "\n" in the plain text does. The end of the selection can therefore be
        // compared with the length of the text.
        QCOMPARE(Memo1()->textCursor().selectionEnd(), Shown.size());
        const QMimeData* Copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(Copied != nullptr && Copied->hasText());
        QCOMPARE(Copied->text(), Shown);
        // QTextCursor gives selected text with U+2029 in place of line breaks. Pasted into a web
        // page's source, that character would not start a new line.
        QVERIFY(!Copied->text().contains(QChar::ParagraphSeparator));
    }

    void selectAllAndCopyOnAnEmptyView() {
        Tabs()->setCurrentIndex(1);
        Click(Button("SpeedButton5"));
        QVERIFY(Memo1()->hasFocus());
        // With nothing to select, the button still moves the focus into the view and raises no
        // error.
        QVERIFY(!Memo1()->textCursor().hasSelection());
    }

    void longSnippetCanBeScrolled() {
        // A hundred short lines are more than the view can show at once, and the last line of 40 x
        // 17 = 680 characters is far wider than it. The first calls for the vertical bar; the
        // second must wrap and not bring up a horizontal one.
        Memo1()->setPlainText(QStringLiteral("line\n").repeated(100) +
                              QStringLiteral("a very long line ").repeated(40));
        Tabs()->setCurrentIndex(1);
        QTRY_VERIFY(Memo1()->verticalScrollBar()->isVisible());
        QVERIFY(!Memo1()->horizontalScrollBar()->isVisible());
        QVERIFY(Memo1()->verticalScrollBar()->maximum() > 0);
    }

    void tabOrder_data() {
        QTest::addColumn<bool>("ChoiceMode");
        QTest::addColumn<bool>("ResetAfter");
        QTest::addColumn<int>("Page");
        QTest::addColumn<QStringList>("Stops");
        const QString Strip = QStringLiteral("tab strip");
        // Only the checked radio button of the group is a stop. Edit1 follows it because the field
        // is enabled in this mode.
        const QStringList Single{QStringLiteral("RadioButton1"), QStringLiteral("Edit1"),
                                 QStringLiteral("CheckBox1"),    QStringLiteral("CheckBox2"),
                                 QStringLiteral("CheckBox3"),    QStringLiteral("CheckBox4"),
                                 QStringLiteral("Edit3")};
        // Edit1 is disabled in this mode and drops out, and the tool button beside the choice
        // takes no focus, so the walk goes from the radio button straight to the check boxes.
        const QStringList Choice{QStringLiteral("RadioButton2"), QStringLiteral("CheckBox1"),
                                 QStringLiteral("CheckBox2"),    QStringLiteral("CheckBox3"),
                                 QStringLiteral("CheckBox4"),    QStringLiteral("Edit3")};
        const QStringList Code{QStringLiteral("Memo1")};
        // Each row is walked forward from the tab strip round to it, and backward the same way.
        QTest::newRow("single address") << false << false << 0 << (Single + QStringList{Strip});
        QTest::newRow("choice of addresses") << true << false << 0 << (Choice + QStringList{Strip});
        // Reset checks "Single address" itself, without a click on it.
        QTest::newRow("single address after Reset")
            << true << true << 0 << (Single + QStringList{Strip});
        QTest::newRow("form code") << false << false << 1 << (Code + QStringList{Strip});
    }
    void tabOrder() {
        QFETCH(bool, ChoiceMode);
        QFETCH(bool, ResetAfter);
        QFETCH(int, Page);
        QFETCH(QStringList, Stops);
        if (ChoiceMode) {
            ChooseAddresses();
        }
        if (ResetAfter) {
            Click(Button("SpeedButton3"));
        }
        Tabs()->setCurrentIndex(Page);
        W().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        // Sends Tab to whatever has the focus and notes where it lands. The tab strip is given a
        // name of its own because it is recognised by its address, not by an object name.
        const auto Walk = [this](Qt::KeyboardModifiers Modifiers, int Steps) {
            QStringList Visited;
            for (int Step = 0; Step < Steps; ++Step) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Modifiers);
                QWidget* Focus = QApplication::focusWidget();
                Visited.append(Focus == nullptr            ? QStringLiteral("nothing")
                               : Focus == Tabs()->tabBar() ? QStringLiteral("tab strip")
                                                           : Focus->objectName());
            }
            return Visited;
        };
        // The last stop is the tab strip, where the walk begins, so it is left out here and added
        // again at the end. For the "form code" row, {Memo1, tab strip} stays the same; with stops
        // A, B and the strip it becomes B, A and the strip.
        QStringList Reversed(Stops.crbegin() + 1, Stops.crend());
        Reversed.append(Stops.last());
        Tabs()->tabBar()->setFocus(Qt::TabFocusReason);
        // As many steps as there are stops bring the focus once round and back to the strip. Going
        // backward first checks that order before any forward walk has touched the radio buttons.
        QCOMPARE(Walk(Qt::ShiftModifier, int(Stops.size())), Reversed);
        Tabs()->tabBar()->setFocus(Qt::TabFocusReason);
        QCOMPARE(Walk(Qt::NoModifier, int(Stops.size())), Stops);
        // Walking once round does not change where the stops are.
        QCOMPARE(Walk(Qt::ShiftModifier, int(Stops.size())), Reversed);
    }

    void firstStopIsTheTabStrip() {
        W().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        // The test sets no focus itself, so this shows where a new window puts it. The cast gives
        // both sides of the comparison the same pointer type.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Tabs()->tabBar()));
    }

    void quitWhileManageEmailsIsOpen() {
        ChooseAddresses();
        Click(Button("SpeedButton1"));
        // An entry that has not been written to Edit2 yet. If the close handler of Manage emails
        // ran during Quit, the summary would change and the last check would fail.
        AddRecipient(QStringLiteral("Sales"), QStringLiteral("sales@example.com"));
        QVERIFY(F->Form2().isVisible());

        // Quit ends the event loop, as it ends the program, although Manage emails is open;
        // its close handler does not run, so Edit2 keeps its text.
        QTimer Watchdog;
        // If Quit did not end the loop, exec() would never return. After five seconds the timer
        // ends it with code 1, and the comparison with 0 fails instead of the test hanging.
        Watchdog.setSingleShot(true);
        connect(&Watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        Watchdog.start(5000);
        // The click has to happen inside the event loop, as a request to quit made before exec()
        // has no effect on it. The zero timer delivers it as soon as the loop runs.
        QTimer::singleShot(0, this, [this] { Click(Button("SpeedButton4")); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!W().isVisible());
        QCOMPARE(Edit("Edit2")->text(), TForm1::kStartSummary);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_Main.moc"
