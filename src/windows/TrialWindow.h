#pragma once

#include "BuildSettings.h"
#include "CaughtMail.h"
#include "Trial.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace brelvanto {

class TDialogs;

// "Try the form": the built form served on this computer, and what it does, as it happens.
// The caught mail as a mail client shows it (the headers decoded, the text, the raw message on
// a second tab), PHP's log lines and the kept copy's records. The window runs the trial
// (TTrial) and stops it, removing the trial folder, when it is closed or destroyed.
class TTrialWindow : public QWidget {
    Q_OBJECT
public:
    explicit TTrialWindow(TDialogs& Dialogs);
    ~TTrialWindow() override;

    // Starts the trial and, once the server answers, opens the page in the browser. Gives the
    // message when it cannot start; then the window stays as it was.
    std::optional<QString> Start(const TBuildSettings& Settings, const QString& ScriptName,
                                 const TMailCatcher& Catcher,
                                 const QString& CredentialsFile = QString());
    void Stop();

    const TTrial& Trial() const { return Trial_; }

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void ShowServing(const QUrl& Page);
    void ShowFailure(const QString& Message);
    void AddMail(const TCaughtMail& Mail);
    void ShowMail(int Row);
    void AppendLine(QPlainTextEdit& View, const QString& Line);

    TDialogs& Dialogs_;
    TTrial Trial_;
    std::vector<TCaughtMail> Mails_;

    QLabel* PageAddress_;
    QToolButton* OpenPage_;
    QLabel* Status_;
    QLabel* Delivery_;
    QListWidget* MailList_;
    QTabWidget* MailTabs_;
    QLineEdit* From_;
    QLineEdit* To_;
    QLineEdit* ReplyTo_;
    QLineEdit* Subject_;
    QLineEdit* Date_;
    QPlainTextEdit* Body_;
    QPlainTextEdit* Raw_;
    QPlainTextEdit* Log_;
    QPlainTextEdit* Kept_;
};

} // namespace brelvanto
