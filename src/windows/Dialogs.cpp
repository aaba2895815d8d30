#include "Dialogs.h"

#include "MailServer.h"
#include "SingleLine.h"

#include <QDesktopServices>

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QSettings>
#include <QVBoxLayout>

namespace brelvanto {

namespace {

// Parentless modal boxes are application modal and Qt centres them on the screen.
void ShowErrorBox(const QString& Title, const QString& Text) {
    QMessageBox Box(QMessageBox::Critical, Title, Text, QMessageBox::Ok);
    Box.setTextFormat(Qt::PlainText);
    Box.exec();
}

// Icons and kinds for the save dialog's list, told by a file's name and whether it is a
// folder. Qt's own provider reads the first bytes of a file whose name says nothing, and a read
// in /proc or /sys can block for good (/proc/kmsg waits for the next kernel message): the
// dialog, and with it the program, froze in such a folder.
class TFileKindsByName : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& Info) const override {
        if (Info.isRoot()) {
            return icon(Drive);
        }
        return icon(Info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& Info) const override {
        if (Info.isDir()) {
            return QStringLiteral("Folder");
        }
        return Names_.mimeTypeForFile(Info, QMimeDatabase::MatchExtension).comment();
    }

private:
    QMimeDatabase Names_;
};

// Qt's file dialog keeps its folder history, last folder, view and column widths in a settings
// file of the toolkit's own (QtProject.conf), read when a dialog opens and written when it
// closes. This program keeps no settings from one run to the next, so the toolkit's settings
// are pointed below /dev/null, where no file can be read or made. What the dialog remembers
// during a run, TQtDialogs keeps in memory.
void KeepNoSettingsFiles() {
    const QString Nowhere = QStringLiteral("/dev/null/settings");
    for (const QSettings::Format Format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (const QSettings::Scope Scope : {QSettings::UserScope, QSettings::SystemScope}) {
            QSettings::setPath(Format, Scope, Nowhere);
        }
    }
}

// The folder itself when it exists, otherwise the nearest folder above it that does.
QString NearestFolder(const QString& Folder) {
    QString Candidate = QDir::cleanPath(QDir(Folder).absolutePath());
    while (!QFileInfo(Candidate).isDir() && !QDir(Candidate).isRoot()) {
        Candidate = QFileInfo(Candidate).path();
    }
    return Candidate;
}

} // namespace

TQtDialogs::TQtDialogs() {
    KeepNoSettingsFiles();
}

bool TSaveDialog::Execute(TDialogs& Dialogs) {
    const std::optional<QString> Chosen = Dialogs.SaveFileName({Filter, DefaultExt, FileName});
    if (!Chosen) {
        return false;
    }
    FileName = *Chosen;
    return true;
}

bool TQtDialogs::EditMailServer(TMailServerValues& Values) {
    TMailServerDialog Box;
    Box.SetValues(Values);
    if (Box.exec() != QDialog::Accepted) {
        return false;
    }
    Values = Box.Values();
    return true;
}

void TQtDialogs::ShowErrorMessage(const QString& Message) {
    ShowErrorBox(QStringLiteral("Error"), Message);
}

QString TQtDialogs::InputBox(const QString& Title, const QString& Prompt,
                             const QString& DefaultText) {
    QDialog Box;
    Box.setWindowTitle(Title);
    auto* Label = new QLabel(Prompt, &Box);
    Label->setTextFormat(Qt::PlainText);
    auto* Field = new QLineEdit(&Box);
    Field->setObjectName(QStringLiteral("InputField"));
    Field->setMaxLength(kInputBoxMaxLength);
    KeepOnOneLine(*Field);
    Field->setText(DefaultText);
    Field->selectAll();
    Field->setMinimumWidth(Field->fontMetrics().averageCharWidth() * 40);
    Label->setBuddy(Field);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Box);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &Box, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &Box, &QDialog::reject);
    auto* Layout = new QVBoxLayout(&Box);
    Layout->addWidget(Label);
    Layout->addWidget(Field);
    Layout->addWidget(Buttons);
    Layout->setSizeConstraint(QLayout::SetFixedSize);
    return Box.exec() == QDialog::Accepted ? Field->text() : DefaultText;
}

std::optional<QString> TQtDialogs::SaveFileName(const TSaveFileRequest& Request) {
    TFileKindsByName Kinds;
    QFileDialog Dialog;
    Dialog.setIconProvider(&Kinds);
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setFileMode(QFileDialog::AnyFile);
    Dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    // Restored once Qt's own widgets are in use: the state is theirs.
    if (!SaveDialogState_.isEmpty()) {
        Dialog.restoreState(SaveDialogState_);
    }
    Dialog.setNameFilter(Request.Filter);
    Dialog.setDefaultSuffix(Request.DefaultSuffix);
    const QFileInfo Proposed(Request.ProposedPath);
    const QString Folder = NearestFolder(Proposed.absolutePath());
    Dialog.setDirectory(Folder);
    // Of a path whose folder is gone (the last save may have failed for just that reason) the
    // name field holds the rest below the folder shown, so that taking the proposal names that
    // path and no other. (Given a whole path, Qt's dialog would open some other folder.)
    Dialog.selectFile(QDir(Folder).relativeFilePath(Proposed.absoluteFilePath()));
    const int Result = Dialog.exec();
    SaveDialogState_ = Dialog.saveState();
    if (Result != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return Dialog.selectedFiles().constFirst();
}

std::optional<QString> TQtDialogs::OpenFileName(const TOpenFileRequest& Request) {
    TFileKindsByName Kinds;
    QFileDialog Dialog;
    Dialog.setIconProvider(&Kinds);
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    Dialog.setFileMode(QFileDialog::ExistingFile);
    Dialog.setOptions(QFileDialog::DontUseNativeDialog);
    if (!SaveDialogState_.isEmpty()) {
        Dialog.restoreState(SaveDialogState_);
    }
    Dialog.setNameFilter(Request.Filter);
    const QFileInfo Proposed(Request.ProposedPath);
    const QString Folder = NearestFolder(Proposed.absolutePath());
    Dialog.setDirectory(Folder);
    if (Proposed.exists()) {
        Dialog.selectFile(Proposed.fileName());
    }
    const int Result = Dialog.exec();
    SaveDialogState_ = Dialog.saveState();
    if (Result != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return Dialog.selectedFiles().constFirst();
}

void TQtDialogs::ShowApplicationError(const QString& Title, const QString& Text) {
    ShowErrorBox(Title, Text);
}

void TQtDialogs::OpenUrl(const QUrl& Url) {
    QDesktopServices::openUrl(Url);
}

} // namespace brelvanto
