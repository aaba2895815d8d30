#pragma once

#include "Dialogs.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TMailServerDialog;
}

namespace brelvanto {

// "Mail server": the server, port, login, password (shown as dots), credentials path and CA
// bundle of a script that sends through a mail server. It only edits the values; the checks
// judge them at Build.
class TMailServerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TMailServerDialog(QWidget* Parent = nullptr);
    ~TMailServerDialog() override;

    void SetValues(const TMailServerValues& Values);
    TMailServerValues Values() const;

private:
    std::unique_ptr<Ui::TMailServerDialog> Ui_;
    QString PasswordFile_;
};

} // namespace brelvanto
