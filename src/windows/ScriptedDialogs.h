#pragma once

#include "Dialogs.h"

#include <QList>
#include <QStringList>

#include <deque>

namespace brelvanto {

// Answers the dialogs from queues instead of a person, and records what each was asked.
// An answer of nothing stands for Cancel (or the close box). A dialog that finds its queue
// empty is counted in Unanswered and cancelled, so a test can tell an unexpected dialog.
class TScriptedDialogs : public TDialogs {
public:
    struct TInputBoxAsked {
        QString Title;
        QString Prompt;
        QString DefaultText;
    };
    struct TApplicationErrorShown {
        QString Title;
        QString Text;
    };

    std::deque<std::optional<QString>> InputBoxAnswers;
    std::deque<std::optional<QString>> SaveFileAnswers;
    std::deque<std::optional<QString>> OpenFileAnswers;
    std::deque<std::optional<TMailServerValues>> MailServerAnswers;
    QList<TMailServerValues> MailServersAsked;

    QStringList ErrorMessages;
    QList<TInputBoxAsked> InputBoxesAsked;
    QList<TSaveFileRequest> SaveFileRequests;
    QList<TOpenFileRequest> OpenFileRequests;
    QList<TApplicationErrorShown> ApplicationErrors;
    QList<QUrl> OpenedUrls; // nothing is opened
    int Unanswered = 0;

    void ShowErrorMessage(const QString& Message) override;
    QString InputBox(const QString& Title, const QString& Prompt,
                     const QString& DefaultText) override;
    std::optional<QString> SaveFileName(const TSaveFileRequest& Request) override;
    std::optional<QString> OpenFileName(const TOpenFileRequest& Request) override;
    void ShowApplicationError(const QString& Title, const QString& Text) override;
    void OpenUrl(const QUrl& Url) override;
    bool EditMailServer(TMailServerValues& Values) override;
};

} // namespace brelvanto
