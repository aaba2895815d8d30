#include "Main.h"

#include "Application.h"
#include "BuddyClick.h"
#include "BuildSequence.h"
#include "FormFile.h"
#include "FormSnippet.h"
#include "MailCatcher.h"
#include "MultiEmails.h"
#include "SavedNote.h"
#include "SingleLine.h"
#include "SmtpCredentials.h"
#include "TrialWindow.h"
#include "UploadAdvice.h"
#include "WindowLook.h"
#include "ui_Main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTextCursor>

namespace brelvanto {

namespace {

// An opened folder, or a disk to save to: drawn rather than read from an image file, since
// reading one would load Qt's image plugins before the first window shows.
QPixmap FormFilePicture(bool Opening) {
    QPixmap Picture(16, 16);
    Picture.fill(Qt::transparent);
    QPainter Painter(&Picture);
    Painter.setRenderHint(QPainter::Antialiasing);
    if (Opening) {
        Painter.setPen(QPen(QColor(140, 100, 20), 1));
        Painter.setBrush(QColor(230, 190, 90));
        Painter.drawPolygon(QPolygonF({{0.5, 3.5}, {5.5, 3.5}, {7.5, 5.5}, {13.5, 5.5},
                                       {13.5, 13.5}, {0.5, 13.5}}));
        Painter.setBrush(QColor(250, 220, 130));
        Painter.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {0.5, 13.5}}));
    } else {
        Painter.setPen(QPen(QColor(30, 50, 110), 1));
        Painter.setBrush(QColor(70, 100, 180));
        Painter.drawRect(QRectF(1.5, 1.5, 13, 13));
        Painter.setBrush(QColor(245, 245, 245));
        Painter.drawRect(QRectF(4.5, 1.5, 7, 5));
        Painter.drawRect(QRectF(3.5, 9.5, 9, 5));
    }
    return Picture;
}

} // namespace

TForm1::TForm1(TDialogs& Dialogs)
    : Ui_(std::make_unique<Ui::TForm1>()), Dialogs_(Dialogs),
      Catcher_{QCoreApplication::applicationFilePath(), {QString::fromLatin1(kCatchMailOption)}} {
    // The font is set before the controls exist, so that they are made with it rather than
    // measured with the application's default font first and changed over afterwards.
    setFont(WindowFont());
    Ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(410, 433);

    for (QToolButton* Button : {Ui_->SpeedButton2, Ui_->SpeedButton3, Ui_->SpeedButton4}) {
        Button->setFont(BoldFont(kLargeButtonFontPixels));
    }
    Ui_->SpeedButton5->setFont(BoldFont(kWindowFontPixels));
    Ui_->SpeedButton6->setFont(BoldFont(kWindowFontPixels));
    for (QWidget* Widget : std::initializer_list<QWidget*>{
             Ui_->RadioButton1, Ui_->RadioButton2, Ui_->CheckBox1, Ui_->CheckBox2, Ui_->CheckBox3,
             Ui_->CheckBox4, Ui_->Label4, Ui_->CheckBox5, Ui_->CheckBox6, Ui_->CheckBox7, Ui_->Label9, Ui_->Label11,
             Ui_->Label12}) {
        SetNavyText(*Widget);
    }
    // "Form setup" and "Form code" are 150 pixels wide; "Protection" takes what is left of the
    // strip, which spans the pages' frames (385 pixels), so that it never needs scroll arrows.
    Ui_->PageControl1->Strip().SetTabWidths(kTabWidth, kTabStripWidth);
    Ui_->Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (int Index = 0; Index < Ui_->PageControl1->count(); ++Index) {
        QWidget* Page = Ui_->PageControl1->widget(Index);
        for (QFrame* Bevel : Page->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
            if (Bevel->objectName().startsWith(QLatin1String("Bevel"))) {
                FillPage(*Page, *Bevel);
                ShadeFromWindowColour(*Bevel);
            }
        }
    }
    for (QLabel* Label : findChildren<QLabel*>()) {
        if (Label->buddy() != nullptr) {
            FocusBuddyOnClick(*Label);
        }
    }
    setWindowTitle(kApplicationTitle);
    ShowStartValues();
    KeepOnOneLine(*Ui_->Edit1);
    KeepOnOneLine(*Ui_->Edit3);
    KeepOnOneLine(*Ui_->Edit4);
    KeepOnOneLine(*Ui_->Edit5);
    KeepOnOneLine(*Ui_->Edit6);

    const auto Handle = [this](void (TForm1::*Handler)()) {
        return [this, Handler] { RunHandler(Dialogs_, [this, Handler] { (this->*Handler)(); }); };
    };
    const auto HandleChecked = [this](bool Checked) {
        // A radio button's click handler runs once the new state has taken effect, and only
        // for the button that became checked.
        if (Checked) {
            RunHandler(Dialogs_, [this] { RadioButton1Click(); });
        }
    };
    // Of the two radio buttons only the checked one is a Tab stop, in either direction. Qt
    // moves the stop only when a button of the pair takes the focus, so a button checked by
    // Reset, or one never focused yet, would leave the stop on the unchecked button.
    for (QRadioButton* Button : {Ui_->RadioButton1, Ui_->RadioButton2}) {
        const auto KeepTabStop = [Button](bool Checked) {
            Button->setFocusPolicy(Checked ? Qt::StrongFocus : Qt::ClickFocus);
        };
        KeepTabStop(Button->isChecked());
        connect(Button, &QRadioButton::toggled, this, KeepTabStop);
        connect(Button, &QRadioButton::toggled, this, HandleChecked);
    }
    connect(Ui_->CheckBox6, &QCheckBox::toggled, this, Handle(&TForm1::CheckBox6Click));
    connect(Ui_->SpeedButton1, &QToolButton::clicked, this, Handle(&TForm1::SpeedButton1Click));
    connect(Ui_->SpeedButton2, &QToolButton::clicked, this, Handle(&TForm1::SpeedButton2Click));
    connect(Ui_->SpeedButton3, &QToolButton::clicked, this, Handle(&TForm1::SpeedButton3Click));
    connect(Ui_->SpeedButton4, &QToolButton::clicked, this, Handle(&TForm1::SpeedButton4Click));
    connect(Ui_->SpeedButton5, &QToolButton::clicked, this, Handle(&TForm1::SpeedButton5Click));
    connect(Ui_->SpeedButton6, &QToolButton::clicked, this, Handle(&TForm1::SpeedButton6Click));
    connect(Ui_->SpeedButton7, &QToolButton::clicked, this, Handle(&TForm1::SpeedButton7Click));
    connect(Ui_->SpeedButton8, &QToolButton::clicked, this, Handle(&TForm1::SpeedButton8Click));
    // The two form-file buttons are pictures only, to fit beside "Select all and copy"; their
    // names are their tooltips and, for screen readers, their accessible names.
    Ui_->SpeedButton7->setIcon(FormFilePicture(true));
    Ui_->SpeedButton7->setAccessibleName(QStringLiteral("Open form"));
    Ui_->SpeedButton8->setIcon(FormFilePicture(false));
    Ui_->SpeedButton8->setAccessibleName(QStringLiteral("Save form"));
    SaveDialog2.Filter = QStringLiteral("Brelvanto forms (*.json)");
    SaveDialog2.DefaultExt = QStringLiteral("json");
    SaveDialog2.FileName = QStringLiteral("contact-form.json");
    connect(Ui_->SpeedButton9, &QToolButton::clicked, this, Handle(&TForm1::SpeedButton9Click));
}

TForm1::~TForm1() = default;

void TForm1::SetRecipientWindow(TForm2& Form2) {
    Form2_ = &Form2;
}

void TForm1::SetRecipientSummary(const QString& Summary) {
    Ui_->Edit2->setText(Summary);
    Ui_->Edit2->setCursorPosition(0);
}

TBuildSettings TForm1::ReadBuildSettings() const {
    TBuildSettings Settings;
    Settings.RecipientMode = Ui_->RadioButton2->isChecked() ? TRecipientMode::rmChoiceOfAddresses
                                                            : TRecipientMode::rmSingleAddress;
    Settings.SingleAddress = Ui_->Edit1->text().toStdString();
    if (Form2_ != nullptr) {
        Settings.Recipients = Form2_->ReadRecipients();
    }
    Settings.RequireName = Ui_->CheckBox1->isChecked();
    Settings.RequireEmail = Ui_->CheckBox2->isChecked();
    Settings.RequireSubject = Ui_->CheckBox3->isChecked();
    Settings.RequireMessage = Ui_->CheckBox4->isChecked();
    Settings.SubjectPrefix = Ui_->Edit3->text().toStdString();
    Settings.BotTrap = Ui_->CheckBox5->isChecked();
    Settings.SameSiteOnly = Ui_->CheckBox6->isChecked();
    // The site's address belongs to the same-site check; with the check off it is set aside.
    if (Settings.SameSiteOnly) {
        Settings.SiteAddress = Ui_->Edit6->text().toStdString();
    }
    Settings.MessagesPerHour = Ui_->SpinEdit1->value();
    Settings.SenderAddress = Ui_->Edit4->text().toStdString();
    Settings.CopyFile = Ui_->Edit5->text().toStdString();
    Settings.AccessibleForm = Ui_->CheckBox7->isChecked();
    if (MailServer_.On) {
        Settings.SmtpHost = MailServer_.Host.toStdString();
        Settings.SmtpPort = MailServer_.Port;
        Settings.SmtpPlainText = MailServer_.PlainText;
        Settings.SmtpLogin = MailServer_.Login.toStdString();
        Settings.SmtpPassword = MailServer_.Password.toStdString();
        Settings.SmtpCredentialsPath = MailServer_.CredentialsPath.toStdString();
        Settings.SmtpCaFile = MailServer_.CaFile.toStdString();
        Settings.SmtpPasswordFile = MailServer_.PasswordFile.toStdString();
    }
    return Settings;
}

void TForm1::RadioButton1Click() {
    const bool Single = Ui_->RadioButton1->isChecked();
    Ui_->Edit1->setEnabled(Single);
    Ui_->SpeedButton1->setEnabled(!Single);
}

void TForm1::CheckBox6Click() {
    Ui_->Edit6->setEnabled(Ui_->CheckBox6->isChecked());
}

void TForm1::SpeedButton1Click() {
    if (Form2_ != nullptr) {
        Form2_->ShowWindow();
    }
}

void TForm1::SetMailCatcher(const TMailCatcher& Catcher) {
    Catcher_ = Catcher;
}

void TForm1::SpeedButton2Click() {
    // A new build ends the trial of the last one: the form tried is always the one built.
    if (TrialWindow_) {
        TrialWindow_->Stop();
        TrialWindow_->close();
    }
    Built_.reset();
    Ui_->SpeedButton6->setEnabled(false);
    const TBuildSettings Settings = ReadBuildSettings();
    ChosenPath_.reset();
    RunBuild(Settings, *this);
    // Reached only when the script was written (a file error ends the handler above) and a
    // path was chosen.
    if (ChosenPath_ && !CheckBuildSettings(Settings)) {
        Built_ = TBuilt{Settings, *ChosenPath_, {}};
        // The password is kept no longer than the build: a trial that sends through the mail
        // server takes the credentials file this build wrote.
        Built_->Settings.SmtpPassword.clear();
        if (HasSmtpCredentials(Settings)) {
            Built_->CredentialsFile = QString::fromStdString(SmtpCredentialsLocalPath(
                *ChosenPath_,
                SmtpCredentialsServerPath(Settings, ScriptFileName(*ChosenPath_))));
        }
        Ui_->SpeedButton6->setEnabled(true);
        ShowSavedNote(DescribeSavedBuild(Settings, QString::fromStdString(*ChosenPath_)),
                      DescribeUpload(Settings, *ChosenPath_));
    }
}

namespace {

// The line in the room given, its path shortened in the middle when the whole does not fit.
QString Fitted(const TNoteLine& Line, const QFontMetrics& Metrics, int Room) {
    const int Fixed = Metrics.horizontalAdvance(Line.Before + Line.After);
    return Line.Before + Metrics.elidedText(Line.Path, Qt::ElideMiddle, std::max(0, Room - Fixed)) +
           Line.After;
}

} // namespace

void TForm1::ShowSavedNote(const TSavedNote& Note, const TTextLines& Advice) {
    // The whole advice, as the companion gives it, for whoever points at either line.
    QStringList Lines;
    for (const std::string& Line : Advice) {
        Lines.append(QString::fromStdString(Line));
    }
    const QString Whole = Lines.join(QLatin1Char('\n'));
    QGroupBox* Frame = Ui_->GroupBox5;
    const QFontMetrics Metrics = Frame->fontMetrics();
    Frame->setTitle(Fitted(Note.Title, Metrics, Frame->width() - 3 * Metrics.averageCharWidth()));
    Frame->setToolTip(Whole);
    QLabel* Below = Ui_->Label15;
    Below->setText(Fitted(Note.Below, Below->fontMetrics(), Below->width()));
    Below->setToolTip(Whole);
}

void TForm1::ClearSavedNote() {
    Ui_->GroupBox5->setTitle(kSnippetFrameTitle);
    Ui_->GroupBox5->setToolTip(QString());
    Ui_->Label15->clear();
    Ui_->Label15->setToolTip(QString());
}

void TForm1::SpeedButton6Click() {
    if (!Built_) {
        return;
    }
    if (!TrialWindow_) {
        TrialWindow_ = std::make_unique<TTrialWindow>(Dialogs_);
    }
    if (const std::optional<QString> Problem = TrialWindow_->Start(
            Built_->Settings, QString::fromStdString(Built_->ScriptPath), Catcher_,
            Built_->CredentialsFile)) {
        Dialogs_.ShowErrorMessage(*Problem);
        return;
    }
    TrialWindow_->show();
    TrialWindow_->raise();
    TrialWindow_->activateWindow();
}

void TForm1::SpeedButton3Click() {
    Ui_->Memo1->clear();
    ClearSavedNote();
    ShowStartValues();
}

void TForm1::ShowStartValues() {
    TBuildSettings Defaults;
    Defaults.SingleAddress = kStartAddress.toStdString();
    ShowBuildSettings(Defaults);
    SetRecipientSummary(kStartSummary);
}

void TForm1::ShowBuildSettings(const TBuildSettings& Settings) {
    Ui_->Edit1->setText(QString::fromStdString(Settings.SingleAddress));
    Ui_->CheckBox1->setChecked(Settings.RequireName);
    Ui_->CheckBox2->setChecked(Settings.RequireEmail);
    Ui_->CheckBox3->setChecked(Settings.RequireSubject);
    Ui_->CheckBox4->setChecked(Settings.RequireMessage);
    const bool Single = Settings.RecipientMode == TRecipientMode::rmSingleAddress;
    (Single ? Ui_->RadioButton1 : Ui_->RadioButton2)->setChecked(true);
    Ui_->Edit1->setEnabled(Single);
    Ui_->SpeedButton1->setEnabled(!Single);
    Ui_->Edit3->setText(QString::fromStdString(Settings.SubjectPrefix));
    Ui_->CheckBox5->setChecked(Settings.BotTrap);
    Ui_->CheckBox6->setChecked(Settings.SameSiteOnly);
    Ui_->Edit6->setText(QString::fromStdString(Settings.SiteAddress));
    Ui_->Edit6->setEnabled(Settings.SameSiteOnly);
    Ui_->SpinEdit1->setValue(Settings.MessagesPerHour);
    Ui_->Edit4->setText(QString::fromStdString(Settings.SenderAddress));
    Ui_->Edit5->setText(QString::fromStdString(Settings.CopyFile));
    Ui_->CheckBox7->setChecked(Settings.AccessibleForm);
    // A form file holds no password: after opening one, the password is typed again.
    MailServer_.Host = QString::fromStdString(Settings.SmtpHost);
    MailServer_.Port = Settings.SmtpPort;
    MailServer_.PlainText = Settings.SmtpPlainText;
    MailServer_.Login = QString::fromStdString(Settings.SmtpLogin);
    MailServer_.Password = QString::fromStdString(Settings.SmtpPassword);
    MailServer_.CredentialsPath = QString::fromStdString(Settings.SmtpCredentialsPath);
    MailServer_.CaFile = QString::fromStdString(Settings.SmtpCaFile);
    MailServer_.PasswordFile = QString::fromStdString(Settings.SmtpPasswordFile);
    MailServer_.On = !Settings.SmtpHost.empty();
    ShowMailServerChoice();
}

// "Mail server...": the dialog holds the choice itself, as the Delivery group has no room
// for one more row; the button's caption says when it is on.
void TForm1::SpeedButton9Click() {
    if (Dialogs_.EditMailServer(MailServer_)) {
        ShowMailServerChoice();
    }
}

void TForm1::ShowMailServerChoice() {
    Ui_->SpeedButton9->setText(MailServer_.On && !MailServer_.Host.isEmpty() ? QStringLiteral("Mail server (on)...")
                                              : QStringLiteral("Mail server..."));
}

void TForm1::SpeedButton4Click() {
    close();
}

void TForm1::SpeedButton5Click() {
    Ui_->Memo1->setFocus(Qt::OtherFocusReason);
    Ui_->Memo1->selectAll();
    Ui_->Memo1->copy();
}

// "Open form": the whole form is read before any control changes, so a file that cannot be
// used leaves the window as it was. The snippet shown belonged to the form before and goes.
void TForm1::SpeedButton7Click() {
    const std::optional<QString> Chosen =
        Dialogs_.OpenFileName({SaveDialog2.Filter, SaveDialog2.FileName});
    if (!Chosen) {
        return;
    }
    TBuildSettings Settings;
    try {
        Settings = ReadFormFile(Chosen->toStdString());
    } catch (const TFormFileError& Error) {
        ShowError(Error.what());
        return;
    }
    // The password of a form that names its file is that file's first line (a relative name
    // counts from the form's folder); a file that cannot be read leaves it to be typed.
    if (!Settings.SmtpPasswordFile.empty()) {
        QFile PasswordFile(QFileInfo(*Chosen).dir().absoluteFilePath(
            QString::fromStdString(Settings.SmtpPasswordFile)));
        if (PasswordFile.open(QIODevice::ReadOnly)) {
            QByteArray Line = PasswordFile.readLine(1026);
            while (Line.endsWith('\n') || Line.endsWith('\r')) {
                Line.chop(1);
            }
            Settings.SmtpPassword = Line.toStdString();
        }
    }
    SaveDialog2.FileName = *Chosen;
    ClearSnippetView();
    ShowBuildSettings(Settings);
    if (Form2_ != nullptr) {
        Form2_->WriteRecipients(Settings.Recipients);
    }
    SetRecipientSummary(Settings.Recipients.empty() ? kStartSummary
                                                    : FormatRecipientSummary(Settings.Recipients));
    Ui_->PageControl1->setCurrentIndex(0);
}

// "Save form": the settings a build would read now, replacing the file without a question as
// a build does. A file that cannot be written reaches the error box as a script's does.
void TForm1::SpeedButton8Click() {
    if (SaveDialog2.Execute(Dialogs_)) {
        WriteFormFile(SaveDialog2.FileName.toStdString(), ReadBuildSettings());
    }
}

void TForm1::ClearSnippetView() {
    Ui_->Memo1->clear();
    ClearSavedNote();
}

void TForm1::ShowError(const std::string& Message) {
    Dialogs_.ShowErrorMessage(QString::fromStdString(Message));
}

std::optional<std::string> TForm1::ChooseScriptPath() {
    if (!SaveDialog1.Execute(Dialogs_)) {
        return std::nullopt;
    }
    ChosenPath_ = SaveDialog1.FileName.toStdString();
    return ChosenPath_;
}

void TForm1::ShowSnippet(const TTextLines& Lines) {
    // A cursor of its own, so the view keeps showing the top of the text.
    QTextDocument* Document = Ui_->Memo1->document();
    QTextCursor Cursor(Document);
    Cursor.movePosition(QTextCursor::End);
    Cursor.beginEditBlock();
    bool First = Document->isEmpty();
    for (const std::string& Line : Lines) {
        if (!First) {
            Cursor.insertBlock();
        }
        First = false;
        Cursor.insertText(QString::fromStdString(Line));
    }
    Cursor.endEditBlock();
}

void TForm1::ShowResultTab() {
    Ui_->PageControl1->setCurrentIndex(1);
}

} // namespace brelvanto
