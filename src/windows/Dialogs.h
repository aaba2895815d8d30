#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace brelvanto {

// What the save-file dialog is asked to do; the filter is in Qt's "Description (*.ext)" form.
struct TSaveFileRequest {
    QString Filter;
    QString DefaultSuffix;
    QString ProposedPath;
};

// What the open-file dialog is asked to do: the filter as above, and the path it starts from.
struct TOpenFileRequest {
    QString Filter;
    QString ProposedPath;
};

// What the "Mail server" dialog edits; the window keeps it for the run.
struct TMailServerValues {
    bool On = false; // send through it; off keeps the values for the run, unused
    QString Host;
    int Port = 587;
    bool PlainText = false;
    QString Login;
    QString Password;
    QString CredentialsPath;
    QString CaFile;
    // The file whose first line the password came from, when a form named one; kept so that
    // saving the form names it again.
    QString PasswordFile;
};

// The modal boxes and the save dialog that the windows put in front of the operator. The
// windows talk to this interface only, so tests can answer in the operator's place
// (TScriptedDialogs) and the program shows the real Qt dialogs (TQtDialogs).
class TDialogs {
public:
    virtual ~TDialogs() = default;

    // The "Error" box: error icon, the message, one OK button; returns once it was closed.
    virtual void ShowErrorMessage(const QString& Message) = 0;
    // One line of text, at most 255 characters, starting with DefaultText selected. Gives the
    // text after OK and DefaultText after Cancel or the close box.
    virtual QString InputBox(const QString& Title, const QString& Prompt,
                             const QString& DefaultText) = 0;
    // The full path chosen, or nothing when the operator cancelled. The dialog adds the
    // default suffix to a name without one and never asks before an existing file is replaced.
    virtual std::optional<QString> SaveFileName(const TSaveFileRequest& Request) = 0;
    // The full path of an existing file chosen, or nothing when the operator cancelled.
    virtual std::optional<QString> OpenFileName(const TOpenFileRequest& Request) = 0;
    // The "Mail server" dialog, starting with Values; true and Values changed after OK.
    virtual bool EditMailServer(TMailServerValues& Values) = 0;
    // The box for a failure that escaped a handler: error icon, the text, one OK button.
    virtual void ShowApplicationError(const QString& Title, const QString& Text) = 0;
    // Opens the address in the desktop's default browser.
    virtual void OpenUrl(const QUrl& Url) = 0;
};

// SaveDialog1 of the main window: its settings and the file name it remembers for the run.
class TSaveDialog {
public:
    QString Filter = QStringLiteral("PHP Files (*.php)");
    QString DefaultExt = QStringLiteral("php");
    // The name offered next: "contact.php" until the first choice, then the last path chosen.
    QString FileName = QStringLiteral("contact.php");

    // Runs the dialog; after a choice FileName holds the full path and the result is true.
    bool Execute(TDialogs& Dialogs);
};

// The real dialogs. The save dialog is Qt's own, so that it behaves alike on every desktop.
// It reads and writes no settings file (creating a TQtDialogs sees to that for the whole
// program); its folder history, view and column widths are kept here for the run.
class TQtDialogs : public TDialogs {
public:
    TQtDialogs();

    void ShowErrorMessage(const QString& Message) override;
    QString InputBox(const QString& Title, const QString& Prompt,
                     const QString& DefaultText) override;
    std::optional<QString> SaveFileName(const TSaveFileRequest& Request) override;
    std::optional<QString> OpenFileName(const TOpenFileRequest& Request) override;
    void ShowApplicationError(const QString& Title, const QString& Text) override;
    void OpenUrl(const QUrl& Url) override;
    bool EditMailServer(TMailServerValues& Values) override;

private:
    QByteArray SaveDialogState_;
};

inline constexpr int kInputBoxMaxLength = 255;

} // namespace brelvanto
