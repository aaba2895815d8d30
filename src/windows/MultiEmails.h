#pragma once

#include "BuildSettings.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class TForm2;
}

namespace brelvanto {

class TDialogs;
class TForm1;

// "Manage emails", Form2: the named recipients among which a visitor of the form chooses.
// The list lives here, in memory, for the whole run; a build reads it with ReadRecipients and
// closing the window writes its summary into the main window's Edit2.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    // A top-level window beside the main window, not owned by it: whichever of the two the
    // operator used last is in front.
    TForm2(TForm1& Form1, TDialogs& Dialogs);
    ~TForm2() override;

    std::vector<TRecipient> ReadRecipients() const;
    // Replaces the whole list, as when a form file is opened.
    void WriteRecipients(const std::vector<TRecipient>& Recipients);

    // Shows the window without a modal loop, also when it was minimised, and brings it to the
    // front.
    void ShowWindow();

    // Event handlers, named after the control and the event.
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void FormClose();

    static inline const QString kBlankFieldMessage =
        QStringLiteral("You left one of the two feilds blank, please try again.");

protected:
    void closeEvent(QCloseEvent* Event) override;
    // Escape closes the window as its close box does; Delete does what "Delete email" does.
    // Both reach the window only when the list leaves them alone, so not during an edit of a
    // name in place, whose editor takes them for itself.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    std::unique_ptr<Ui::TForm2> Ui_;
    TForm1& Form1_;
    TDialogs& Dialogs_;
};

// One line naming every recipient: for each, Name "<" Address "> ", in list order.
QString FormatRecipientSummary(const std::vector<TRecipient>& Recipients);

} // namespace brelvanto
