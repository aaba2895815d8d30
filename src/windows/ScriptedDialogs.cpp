/*
 * Each dialog call first appends its arguments to a record list; those that need a reply then take
 * the next one from the front of their own queue through NextAnswer. The queues share the one
 * Unanswered count. A call with nothing queued returns at once as cancelled, so no call waits for
 * input.
 */
#include "ScriptedDialogs.h"

namespace brelvanto {

namespace {

template <typename TAnswer>
std::optional<TAnswer> NextAnswer(std::deque<std::optional<TAnswer>>& Answers, int& Unanswered) {
    if (Answers.empty()) {
        ++Unanswered;
        return std::nullopt;
    }
    const bool Given = Answers.front().has_value();
    // The answer is copied out before pop_front destroys the front element. Given keeps a queued
    // cancel, which does not raise Unanswered, apart from an empty but real answer.
    const TAnswer Text = Answers.front().value_or(TAnswer());
    Answers.pop_front();
    if (!Given) {
        return std::nullopt;
    }
    return Text;
}

} // namespace

bool TScriptedDialogs::EditMailServer(TMailServerValues& Values) {
    // Recorded before the answer overwrites them, so the list holds the values the dialog was
    // opened with; a cancel leaves Values untouched.
    MailServersAsked.append(Values);
    const std::optional<TMailServerValues> Answer = NextAnswer(MailServerAnswers, Unanswered);
    if (!Answer) {
        return false;
    }
    Values = *Answer;
    return true;
}

void TScriptedDialogs::ShowErrorMessage(const QString& Message) {
    ErrorMessages.append(Message);
}

QString TScriptedDialogs::InputBox(const QString& Title, const QString& Prompt,
                                   const QString& DefaultText) {
    InputBoxesAsked.append({Title, Prompt, DefaultText});
    const std::optional<QString> Answer = NextAnswer(InputBoxAnswers, Unanswered);
    // Like the real box: a cancelled box gives back the default text, and the field holds no
    // more than 255 characters.
    return Answer ? Answer->left(kInputBoxMaxLength) : DefaultText;
}

std::optional<QString> TScriptedDialogs::SaveFileName(const TSaveFileRequest& Request) {
    SaveFileRequests.append(Request);
    return NextAnswer(SaveFileAnswers, Unanswered);
}

std::optional<QString> TScriptedDialogs::OpenFileName(const TOpenFileRequest& Request) {
    OpenFileRequests.append(Request);
    return NextAnswer(OpenFileAnswers, Unanswered);
}

void TScriptedDialogs::ShowApplicationError(const QString& Title, const QString& Text) {
    ApplicationErrors.append({Title, Text});
}

void TScriptedDialogs::OpenUrl(const QUrl& Url) {
    OpenedUrls.append(Url);
}

} // namespace brelvanto
