#pragma once

#include "BuildHost.h"
#include "Dialogs.h"
#include "Trial.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TForm1;
}

namespace brelvanto {

class TForm2;
struct TSavedNote;
class TTrialWindow;

// The main window, Form1: the operator sets where mail goes, which visitor fields must be
// filled and the subject prefix, presses Build, and copies the snippet from tab "Form code".
// It holds no generator logic: Build reads the controls into a TBuildSettings and hands it to
// RunBuild with this window as the TBuildHost.
class TForm1 : public QWidget, public TBuildHost {
    Q_OBJECT
public:
    static inline const QString kStartAddress = QStringLiteral("you@example.com");
    static inline const QString kStartSummary =
        QStringLiteral("Sales <sales@example.com> Service<service@example.com>");
    static inline const QString kSnippetFrameTitle = QStringLiteral("Form html code");
    static constexpr int kTabWidth = 150;
    static constexpr int kTabStripWidth = 385;

    explicit TForm1(TDialogs& Dialogs);
    ~TForm1() override;

    // The recipient list window whose list a build reads and which "Edit" shows.
    void SetRecipientWindow(TForm2& Form2);
    // Replaces the whole text of Edit2, showing its beginning.
    void SetRecipientSummary(const QString& Summary);

    TBuildSettings ReadBuildSettings() const;

    // What PHP runs as sendmail when the form is tried: this program in its catch mode,
    // unless a test sets another.
    void SetMailCatcher(const TMailCatcher& Catcher);
    // The window of the form being tried, or nothing before the first "Try it".
    TTrialWindow* TrialWindow() const { return TrialWindow_.get(); }

    // Event handlers, named after the control and the event.
    void RadioButton1Click();
    void CheckBox6Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton9Click();

    // TBuildHost
    void ClearSnippetView() override;
    void ShowError(const std::string& Message) override;
    std::optional<std::string> ChooseScriptPath() override;
    void ShowSnippet(const TTextLines& Lines) override;
    void ShowResultTab() override;

private:
    // The values the window starts with and Reset brings back: the generator's defaults for
    // the build settings, and sample addresses in the two address fields.
    void ShowStartValues();
    // The Mail server button's caption, on or off.
    void ShowMailServerChoice();
    // Puts the settings into the controls of this window; the recipient list is Form2's.
    void ShowBuildSettings(const TBuildSettings& Settings);
    // What a build that was saved wrote where, and what to upload where: the note in the room
    // beside the snippet, the whole advice in its tooltips; cleared with the snippet view.
    void ShowSavedNote(const TSavedNote& Note, const TTextLines& Advice);
    void ClearSavedNote();

    std::unique_ptr<Ui::TForm1> Ui_;
    TDialogs& Dialogs_;
    TForm2* Form2_ = nullptr;
    TSaveDialog SaveDialog1;
    // The form file: saved and opened under the name last used, "contact-form.json" at first.
    TSaveDialog SaveDialog2;

    // The last build that wrote its script, which "Try it" serves.
    struct TBuilt {
        TBuildSettings Settings; // without the mail server's password
        std::string ScriptPath;
        QString CredentialsFile; // the one the build wrote, when it wrote one
    };
    std::optional<TBuilt> Built_;
    std::optional<std::string> ChosenPath_;
    TMailCatcher Catcher_;
    std::unique_ptr<TTrialWindow> TrialWindow_;
    // What the "Mail server" dialog holds, for the run; Reset clears it.
    TMailServerValues MailServer_;
};

} // namespace brelvanto
