// The start-up floor that start-up is judged by: both of Brelvanto's windows made in plain code
// with the same widget classes, counts, places, captions and fonts, the main window shown and
// exposed, then exit. It leaves out what is the program's own: the layout files, the window
// icon, colours, button pictures, validators, window flags and handlers. A bare window
// (bench_bare_window) shows what any Qt program costs; this shows what these widgets cost.
//
//   bench_same_widgets [--widgets]
//
// --widgets prints the widgets once exposed (bench_startup --widgets prints the program's);
// bench/run-all.sh checks that the two lists are the same, so this floor follows the windows.

#include "WaitUntilExposed.h"
#include "WidgetList.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextStream>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

// The size is set in pixels, so text measures the same at any screen resolution, and ListWidgets
// prints that pixel size; a font sized in points would print -1 there. The style hint steers Qt to
// a sans serif face when the system has no family of this name.
QFont Font(int PixelSize, bool Bold = false) {
    QFont Result(QStringLiteral("Sans Serif"));
    Result.setStyleHint(QFont::SansSerif);
    Result.setPixelSize(PixelSize);
    Result.setBold(Bold);
    return Result;
}

// Hands the widget back in its own type, so a caller can create, place and go on configuring it in
// one expression. X and Y count from the parent's top left corner, not from the window's.
template <typename T> T* Place(T* Widget, int X, int Y, int Width, int Height) {
    Widget->setGeometry(X, Y, Width, Height);
    return Widget;
}

QString Text(const char* Utf8) {
    return QString::fromUtf8(Utf8);
}

// The frame belongs to Parent, which deletes it. A plain QFrame draws no border, so the shape
// makes one and the shadow sinks it.
QFrame* Bevel(QWidget* Parent, int X, int Y, int Width, int Height) {
    auto* Frame = Place(new QFrame(Parent), X, Y, Width, Height);
    Frame->setFrameShape(QFrame::Panel);
    Frame->setFrameShadow(QFrame::Sunken);
    return Frame;
}

// A page's bevel fills the page through a layout of its own, as in the windows.
void PageBevel(QWidget* Page) {
    // The layout holds the frame alone, and the other widgets of the page keep their fixed places.
    // 385 by 389 is therefore just a starting size, which the layout replaces once the tab widget
    // sizes the page. Each page calls this first: siblings made later lie above the frame, while a
    // frame made last would cover them.
    auto* Fill = new QVBoxLayout(Page);
    Fill->setContentsMargins(0, 0, 0, 0);
    Fill->addWidget(Bevel(Page, 0, 0, 385, 389));
}

// The box is returned because its contents are made as its children and move with it: a label at
// 168,16 in a box at 8,8 stands at 176,24 on the page.
QGroupBox* Group(QWidget* Parent, int X, int Y, int Width, int Height, const char* Title) {
    return Place(new QGroupBox(Text(Title), Parent), X, Y, Width, Height);
}

// Wrapped does two jobs. Left empty, the label keeps Qt's default alignment and stays on one line;
// any flag sets the alignment and also turns word wrap on.
QLabel* Label(QWidget* Parent, int X, int Y, int Width, int Height, const char* Caption,
              Qt::Alignment Wrapped = {}) {
    auto* Result = Place(new QLabel(Text(Caption), Parent), X, Y, Width, Height);
    // Without this Qt guesses from the caption whether it is rich text and might read it as
    // markup.
    Result->setTextFormat(Qt::PlainText);
    if (Wrapped) {
        Result->setAlignment(Wrapped);
        Result->setWordWrap(true);
    }
    return Result;
}

QLineEdit* Edit(QWidget* Parent, int X, int Y, int Width, int Height, const char* Start = "") {
    return Place(new QLineEdit(Text(Start), Parent), X, Y, Width, Height);
}

// T must have a constructor taking text and parent, and setChecked; QRadioButton and QCheckBox
// both do. Radio buttons under one parent exclude each other, so at most one of a group should be
// made with On set.
template <typename T>
T* Check(QWidget* Parent, int X, int Y, int Width, int Height, const char* Caption, bool On) {
    auto* Box = Place(new T(Text(Caption), Parent), X, Y, Width, Height);
    Box->setChecked(On);
    return Box;
}

// QToolButton has no constructor that takes a caption, so it is set afterwards. With NoFocus a
// click or the Tab key leaves the keyboard focus where it was.
QToolButton* Button(QWidget* Parent, int X, int Y, int Width, int Height, const char* Caption) {
    auto* Result = Place(new QToolButton(Parent), X, Y, Width, Height);
    Result->setText(Text(Caption));
    Result->setFocusPolicy(Qt::NoFocus);
    return Result;
}

void FormSetupPage(QWidget* Page) {
    PageBevel(Page);
    QGroupBox* Where = Group(Page, 8, 8, 369, 129, "Address email could be sent to");
    Label(Where, 168, 16, 188, 13, "Address of who gets the submitted form.");
    Check<QRadioButton>(Where, 16, 32, 113, 17, "Single address", true);
    Edit(Where, 32, 48, 225, 21, "you@example.com");
    Check<QRadioButton>(Where, 16, 80, 337, 17,
                        "Choice of addresses (person can choose who gets email, ie sales)", false);
    // Off from the start, like the radio button above it. The widget list prints the disabled
    // state, so it counts in the comparison as much as the place does.
    Edit(Where, 32, 96, 225, 21, "Sales <sales@example.com> Service<service@example.com>")
        ->setEnabled(false);
    Button(Where, 264, 97, 73, 21, "Edit")->setEnabled(false);

    QGroupBox* Validate = Group(Page, 8, 144, 369, 89, "Validate data");
    // Captions are compared letter for letter with those of the program, so this wording, spelling
    // included, can change only together with the program's.
    Label(Validate, 88, 16, 271, 13,
          "Check that these feilds are filled out before sending email.");
    Check<QCheckBox>(Validate, 40, 40, 89, 17, "There name", true);
    Check<QCheckBox>(Validate, 40, 64, 121, 17, "There email address", true);
    Check<QCheckBox>(Validate, 224, 40, 97, 17, "Subject of email", true);
    Check<QCheckBox>(Validate, 224, 64, 97, 17, "Message body", true);

    QGroupBox* Prefix = Group(Page, 8, 240, 369, 97, "Subject Prefix");
    Label(Prefix, 8, 24, 345, 33,
          "Adds this text to the subject, then you could setup a filter/rule in your email "
          "client to put these emails into a specific folder.",
          Qt::AlignRight | Qt::AlignTop);
    Label(Prefix, 16, 68, 26, 13, "Prefix");
    Edit(Prefix, 56, 64, 185, 21, "[webform]");

    // The buttons start at 16, 136 and 256. Each is 113 wide, which leaves gaps of 7 and ends the
    // row at 369, inside the bevel.
    int X = 16;
    for (const char* Caption : {"Build", "Reset", "Quit"}) {
        Button(Page, X, 344, 113, 33, Caption)->setFont(Font(11, true));
        X += 120;
    }
}

void FormCodePage(QWidget* Page) {
    PageBevel(Page);
    QGroupBox* Instructions = Group(Page, 8, 8, 369, 97, "Instructions");
    Label(Instructions, 16, 24, 337, 33,
          "Insert the html code below into your contact page. Then, make sure that the "
          "generated php file is located in the same folder on the server.",
          Qt::AlignLeft | Qt::AlignTop);
    Label(Instructions, 16, 56, 337, 33,
          "You can change the form colors and size with a normal html editor, but be sure not "
          "to edit to much as you may break the form and script.",
          Qt::AlignLeft | Qt::AlignTop);
    QGroupBox* Code = Group(Page, 8, 112, 369, 265, "Form html code");
    auto* Memo = Place(new QPlainTextEdit(Code), 8, 20, 353, 213);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setTabChangesFocus(true);
    // Buttons without a caption still get a line each in the widget list, so leaving them out
    // would make the lists differ.
    Button(Code, 8, 238, 38, 22, "");
    Button(Code, 50, 238, 38, 22, "");
    Button(Code, 96, 238, 177, 22, "Select all and copy")->setFont(Font(9, true));
    QToolButton* TryIt = Button(Code, 281, 238, 80, 22, "Try it");
    TryIt->setFont(Font(9, true));
    TryIt->setEnabled(false);
    // A child of the page and not of the group: it starts at 377, exactly where the group above
    // ends (112 + 265).
    Label(Page, 8, 377, 369, 11, "");
}

// The four groups are stacked with gaps of 3 pixels: the first ends at 6 + 106 = 112 and the next
// starts at 115, and so on down to 384. Making one taller means moving those below it.
void ProtectionPage(QWidget* Page) {
    PageBevel(Page);
    QGroupBox* Bots = Group(Page, 8, 6, 369, 106, "Keep bots out");
    Check<QCheckBox>(Bots, 16, 20, 105, 17, "Hidden bot trap", false);
    Label(Bots, 32, 37, 321, 24,
          "Quietly drops posts that fill in a field people never see or hear. Keep that field "
          "when you restyle the form.",
          Qt::AlignLeft | Qt::AlignVCenter);
    Check<QCheckBox>(Bots, 16, 61, 129, 17, "Same-site posts only", false);
    QLineEdit* Site = Edit(Bots, 160, 59, 193, 21);
    // A placeholder is not the field's text, so the widget list shows an empty caption here.
    Site->setPlaceholderText(Text("https://www.example.com (optional)"));
    Site->setEnabled(false);
    Label(Bots, 32, 78, 321, 24,
          "Refuses posts that a page on another web site sends to the form, and those from "
          "pages served with Referrer-Policy: no-referrer.",
          Qt::AlignLeft | Qt::AlignVCenter);

    QGroupBox* Flood = Group(Page, 8, 115, 369, 71, "Flood limit");
    Label(Flood, 16, 24, 177, 13, "Messages per hour from one visitor");
    auto* PerHour = Place(new QSpinBox(Flood), 232, 20, 89, 21);
    PerHour->setMinimum(0);
    PerHour->setMaximum(10000);
    // Qt shows this text in place of the number while the value equals the minimum, so it stands
    // for 0 only as long as the minimum is 0.
    PerHour->setSpecialValueText(QStringLiteral("No limit"));
    PerHour->setValue(0);
    Label(Flood, 32, 43, 321, 24,
          "Further posts get a \"try again later\" page; 0 means no limit. Behind a proxy every "
          "visitor shares one address, and so one count.",
          Qt::AlignLeft | Qt::AlignVCenter);

    QGroupBox* Delivery = Group(Page, 8, 189, 369, 137, "Delivery");
    Label(Delivery, 16, 20, 337, 13, "Send from (an address of your site's own domain)");
    Edit(Delivery, 32, 34, 197, 21);
    Button(Delivery, 237, 33, 116, 22, "Mail server...");
    Label(Delivery, 16, 59, 337, 13, "Keep a copy of every message in (a file on the server)");
    Edit(Delivery, 32, 73, 321, 21);
    Label(Delivery, 8, 97, 345, 36,
          "Every message is kept there before it is sent, so none is lost when mail fails. "
          "Choose a file outside the web root, where no visitor can fetch it. A relative path "
          "counts from the script's folder.",
          Qt::AlignRight | Qt::AlignTop);

    QGroupBox* Style = Group(Page, 8, 329, 369, 55, "Form style");
    Check<QCheckBox>(Style, 16, 20, 161, 17, "Accessible, modern form", false);
    Label(Style, 32, 38, 321, 13, "Labelled fields, fits phones, errors shown beside each field.");
}

// Fills a window that the caller has made, so the window's type and font stay the caller's choice.
void RecipientWindow(QWidget* Form2) {
    Form2->setWindowTitle(QStringLiteral("Manage emails"));
    Form2->setFixedSize(311, 231);
    Bevel(Form2, 8, 8, 297, 215);
    auto* List = Place(new QTreeWidget(Form2), 16, 16, 281, 169);
    List->setColumnCount(2);
    List->setHeaderLabels({QStringLiteral("Name (description)"), QStringLiteral("Email address")});
    List->setRootIsDecorated(false);
    List->setItemsExpandable(false);
    List->setUniformRowHeights(true);
    List->header()->resizeSection(0, 110);
    List->header()->resizeSection(1, 160);
    // Starts of 16, 112 and 208 end the row at 297, level with the right edge of the list (16 +
    // 281).
    int X = 16;
    for (const char* Caption : {"Add email", "Delete email", "Close"}) {
        Button(Form2, X, 192, 89, 22, Caption);
        X += 96;
    }
}

} // namespace

int main(int Argc, char** Argv) {
    // Qt needs the application object before the first widget. Declared first, it is also
    // destroyed last, after both windows.
    QApplication App(Argc, Argv);

    QWidget Form1;
    Form1.setFont(Font(9));
    Form1.setWindowTitle(QStringLiteral("Brelvanto "));
    Form1.setFixedSize(410, 433);
    auto* Pages = Place(new QTabWidget(&Form1), 8, 8, 393, 417);
    // The order of this table is the order of the tabs, and the first one added becomes the page
    // on show.
    const struct {
        const char* Title;
        void (*Fill)(QWidget*);
    } PageList[] = {
        {"Form setup", FormSetupPage}, {"Form code", FormCodePage}, {"Protection", ProtectionPage}};
    for (const auto& Page : PageList) {
        // The sheet has no parent while it is filled. addTab gives it to the tab widget, which
        // then owns it, and from there it inherits the window's font; buttons with a font of their
        // own keep that.
        auto* Sheet = new QWidget;
        Page.Fill(Sheet);
        Pages->addTab(Sheet, Text(Page.Title));
    }

    // Like "Manage emails", a window of its own, made after the main window and not shown.
    QWidget Form2(nullptr, Qt::Tool);
    Form2.setFont(Font(9));
    RecipientWindow(&Form2);

    Form1.show();
    if (!brelvanto::bench::WaitUntilExposed(Form1)) {
        std::fputs("bench_same_widgets: the window was never exposed\n", stderr);
        return 1;
    }
    // QApplication has already taken the options it knows out of Argc and Argv, so Argv[1] is the
    // first one left. The list is printed after exposure, when the layouts have given the pages
    // their final sizes. Form2 was never shown, so its lines all say hidden.
    if (Argc > 1 && QString::fromLocal8Bit(Argv[1]) == QStringLiteral("--widgets")) {
        QTextStream Out(stdout);
        brelvanto::bench::ListWidgets(Form1, Out);
        brelvanto::bench::ListWidgets(Form2, Out);
    }
    return 0;
}
