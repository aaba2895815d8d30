/*
 * Builds the trial window, starts a trial of the form and shows what the trial reports. Control
 * comes in through Start; after that Trial_'s signals drive the display, with mails, log lines and
 * kept records going to their own widgets. Caught mails are stored in Mails_, whose index equals
 * the row in MailList_, and selecting a row fills the header fields, the body and the raw view
 * from that entry. While Mails_ is empty, the list holds one disabled placeholder row.
 */
#include "TrialWindow.h"

#include "Dialogs.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace brelvanto {

namespace {

const QString kNotInMessage = QStringLiteral("(none: the server's mail system adds it)");

template <class TWidget> TWidget* Named(TWidget* Widget, const char* Name) {
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}

QLineEdit* HeaderField(const char* Name) {
    auto* Field = Named(new QLineEdit, Name);
    Field->setReadOnly(true);
    return Field;
}

// Fixed is for text whose line layout matters: long lines scroll sideways instead of wrapping, and
// characters line up in a fixed-width font.
QPlainTextEdit* TextView(const char* Name, bool Fixed) {
    auto* View = Named(new QPlainTextEdit, Name);
    View->setReadOnly(true);
    View->setLineWrapMode(Fixed ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    if (Fixed) {
        View->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }
    return View;
}

// An empty value gives the placeholder text only with AddedByServer; otherwise the field stays
// blank, so a missing Reply-To does not look like something the server fills in.
QString Shown(const std::string& Value, bool AddedByServer = false) {
    if (Value.empty() && AddedByServer) {
        return kNotInMessage;
    }
    return QString::fromStdString(Value);
}

} // namespace

// Dialogs is kept by reference and must outlive the window. Most widgets are created without a
// parent and get one when a layout, tab widget or splitter takes them in, so Qt deletes them with
// the window and the member pointers own nothing.
TTrialWindow::TTrialWindow(TDialogs& Dialogs) : Dialogs_(Dialogs) {
    setObjectName(QStringLiteral("TrialWindow"));
    setWindowTitle(QStringLiteral("Try the form"));
    setWindowFlag(Qt::Window);
    resize(640, 600);

    auto* Layout = new QVBoxLayout(this);
    auto* AddressRow = new QHBoxLayout;
    AddressRow->addWidget(new QLabel(QStringLiteral("The form is served at")));
    PageAddress_ = Named(new QLabel, "PageAddress");
    PageAddress_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AddressRow->addWidget(PageAddress_, 1);
    OpenPage_ = Named(new QToolButton, "OpenPage");
    OpenPage_->setText(QStringLiteral("Open in browser"));
    OpenPage_->setEnabled(false);
    AddressRow->addWidget(OpenPage_);
    Layout->addLayout(AddressRow);
    Status_ = Named(new QLabel, "Status");
    Status_->setWordWrap(true);
    Status_->setText(QStringLiteral("Starting PHP's server on this computer..."));
    Layout->addWidget(Status_);
    // Through a mail server: what became of the last mail, "Sent" or the script's log line.
    Delivery_ = Named(new QLabel, "DeliveryOutcome");
    Delivery_->setWordWrap(true);
    Delivery_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Delivery_->hide();
    Layout->addWidget(Delivery_);

    auto* Splitter = new QSplitter(Qt::Vertical);
    MailList_ = Named(new QListWidget, "MailList");
    Splitter->addWidget(MailList_);

    MailTabs_ = Named(new QTabWidget, "MailTabs");
    auto* Message = new QWidget;
    auto* MessageLayout = new QVBoxLayout(Message);
    auto* Headers = new QFormLayout;
    From_ = HeaderField("MailFrom");
    To_ = HeaderField("MailTo");
    ReplyTo_ = HeaderField("MailReplyTo");
    Subject_ = HeaderField("MailSubject");
    Date_ = HeaderField("MailDate");
    Headers->addRow(QStringLiteral("From:"), From_);
    Headers->addRow(QStringLiteral("To:"), To_);
    Headers->addRow(QStringLiteral("Reply-To:"), ReplyTo_);
    Headers->addRow(QStringLiteral("Subject:"), Subject_);
    Headers->addRow(QStringLiteral("Date:"), Date_);
    MessageLayout->addLayout(Headers);
    Body_ = TextView("MailBody", false);
    MessageLayout->addWidget(Body_, 1);
    MailTabs_->addTab(Message, QStringLiteral("Message"));
    Raw_ = TextView("MailRaw", true);
    MailTabs_->addTab(Raw_, QStringLiteral("Raw message"));
    Splitter->addWidget(MailTabs_);

    auto* ServerTabs = Named(new QTabWidget, "ServerTabs");
    Log_ = TextView("LogView", true);
    Kept_ = TextView("KeptView", true);
    ServerTabs->addTab(Log_, QStringLiteral("Log"));
    ServerTabs->addTab(Kept_, QStringLiteral("Kept copy"));
    Splitter->addWidget(ServerTabs);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 4);
    Splitter->setStretchFactor(2, 2);
    Layout->addWidget(Splitter, 1);

    MailList_->addItem(QStringLiteral("No mail yet: send the form from the browser."));
    MailList_->setEnabled(false);

    // The button's state changes only in this window's own methods, so the click asks the trial
    // itself whether there is still a page to open.
    connect(OpenPage_, &QToolButton::clicked, this, [this] {
        if (Trial_.IsRunning()) {
            Dialogs_.OpenUrl(Trial_.PageUrl());
        }
    });
    connect(MailList_, &QListWidget::currentRowChanged, this, &TTrialWindow::ShowMail);
    connect(&Trial_, &TTrial::Serving, this, &TTrialWindow::ShowServing);
    connect(&Trial_, &TTrial::Failed, this, &TTrialWindow::ShowFailure);
    connect(&Trial_, &TTrial::MailCaught, this, &TTrialWindow::AddMail);
    connect(&Trial_, &TTrial::LogLine, this,
            [this](const QString& Line) { AppendLine(*Log_, Line); });
    connect(&Trial_, &TTrial::DeliveryReported, this, [this](bool Sent, const QString& Outcome) {
        Delivery_->setText(
            (Sent ? QStringLiteral("Mail server: ") : QStringLiteral("Mail server: not sent. ")) +
            Outcome);
        Delivery_->show();
    });
    connect(&Trial_, &TTrial::KeptRecord, this,
            [this](const QString& Line) { AppendLine(*Kept_, Line); });
}

TTrialWindow::~TTrialWindow() {
    // Stopping in the destructor's body happens while the child widgets still exist, so a signal
    // sent during the stop still finds its labels and views.
    Trial_.Stop();
}

std::optional<QString> TTrialWindow::Start(const TBuildSettings& Settings,
                                           const QString& ScriptName, const TMailCatcher& Catcher,
                                           const QString& CredentialsFile) {
    // The trial starts before anything is cleared, so a problem returns with the earlier mails and
    // log still on screen.
    std::optional<QString> Problem = Trial_.Start(Settings, ScriptName, Catcher, CredentialsFile);
    if (Problem) {
        return Problem;
    }
    // Mails_ is emptied before the list, so a row change raised by the clearing finds no mail to
    // show.
    Mails_.clear();
    MailList_->clear();
    MailList_->addItem(QStringLiteral("No mail yet: send the form from the browser."));
    MailList_->setEnabled(false);
    // ShowMail returns early when there is no mail and clears nothing, so the last mail's fields
    // and views are emptied here.
    for (QLineEdit* Field : {From_, To_, ReplyTo_, Subject_, Date_}) {
        Field->clear();
    }
    Body_->clear();
    Raw_->clear();
    Log_->clear();
    Kept_->clear();
    PageAddress_->clear();
    Delivery_->clear();
    Delivery_->hide();
    OpenPage_->setEnabled(false);
    Status_->setText(QStringLiteral("Starting PHP's server on this computer..."));
    return std::nullopt;
}

// Mails, log and page address stay readable until the next successful Start.
void TTrialWindow::Stop() {
    Trial_.Stop();
    OpenPage_->setEnabled(false);
}

void TTrialWindow::closeEvent(QCloseEvent* Event) {
    Stop();
    Event->accept();
}

void TTrialWindow::ShowServing(const QUrl& Page) {
    PageAddress_->setText(Page.toString());
    OpenPage_->setEnabled(true);
    Status_->setText(QStringLiteral(
        "Fill in the form in the browser and send it. Nothing leaves this computer: the mail "
        "is caught and shown here. Closing this window stops the server."));
    Dialogs_.OpenUrl(Page);
}

void TTrialWindow::ShowFailure(const QString& Message) {
    OpenPage_->setEnabled(false);
    Status_->setText(Message);
    AppendLine(*Log_, Message);
}

void TTrialWindow::AddMail(const TCaughtMail& Mail) {
    // An empty Mails_ means the list still holds the placeholder, which must go before the first
    // mail is added, or the rows would be one off from their indexes.
    if (Mails_.empty()) {
        MailList_->clear();
        MailList_->setEnabled(true);
    }
    // Stored before the row is selected: setCurrentRow reaches ShowMail through the signal at
    // once, and ShowMail reads Mails_. The third mail is Mails_[2] and row 2.
    Mails_.push_back(Mail);
    const QString Subject = Mail.Subject.empty() ? QStringLiteral("(no subject)")
                                                 : QString::fromStdString(Mail.Subject);
    // Both texts go in through one arg call, so a "%2" in a mail's subject is shown as it is and
    // not replaced by the recipient.
    MailList_->addItem(QStringLiteral("%1  \u2014  to %2").arg(Subject, Shown(Mail.To)));
    MailList_->setCurrentRow(MailList_->count() - 1);
}

void TTrialWindow::ShowMail(int Row) {
    // Row is -1 when the list has no current row, and row 0 is the placeholder as long as Mails_
    // is empty.
    if (Row < 0 || static_cast<size_t>(Row) >= Mails_.size()) {
        return;
    }
    const TCaughtMail& Mail = Mails_[static_cast<size_t>(Row)];
    From_->setText(Shown(Mail.From, true));
    To_->setText(Shown(Mail.To));
    ReplyTo_->setText(Shown(Mail.ReplyTo));
    Subject_->setText(Shown(Mail.Subject));
    Date_->setText(Shown(Mail.Date, true));
    for (QLineEdit* Field : {From_, To_, ReplyTo_, Subject_, Date_}) {
        // setText leaves the cursor at the end, which would show the tail of a long value;
        // position 0 shows its start.
        Field->setCursorPosition(0);
    }
    Body_->setPlainText(Shown(Mail.Body));
    // The length is passed along, so a zero byte does not end the conversion early; bytes that are
    // not valid UTF-8 become replacement characters.
    Raw_->setPlainText(QString::fromUtf8(Mail.Raw.data(), static_cast<qsizetype>(Mail.Raw.size())));
}

void TTrialWindow::AppendLine(QPlainTextEdit& View, const QString& Line) {
    View.appendPlainText(Line);
    // Brings the newest line into view even if the reader had scrolled up.
    View.verticalScrollBar()->setValue(View.verticalScrollBar()->maximum());
}

} // namespace brelvanto
