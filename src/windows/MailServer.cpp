/*
 * Copies mail server values into the dialog's controls and back out. SetValues fills the controls
 * before the dialog runs, and Values reads them afterwards; nothing is checked here, and OK and
 * Cancel only set the dialog's result.
 */
#include "MailServer.h"

#include "SingleLine.h"
#include "WindowLook.h"
#include "ui_MailServer.h"

#include <QDialogButtonBox>
#include <QLineEdit>

namespace brelvanto {

TMailServerDialog::TMailServerDialog(QWidget* Parent)
    : QDialog(Parent), Ui_(std::make_unique<Ui::TMailServerDialog>()) {
    // Set before setupUi so that the controls are created with this font.
    setFont(WindowFont());
    Ui_->setupUi(this);
    setFixedSize(size());
    for (QLineEdit* Field : {Ui_->Edit6, Ui_->Edit7, Ui_->Edit8, Ui_->Edit9, Ui_->Edit10}) {
        KeepOnOneLine(*Field);
    }
    connect(Ui_->ButtonBox1, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Ui_->ButtonBox1, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Defined here, where the generated Ui class is complete, as unique_ptr needs to delete it.
TMailServerDialog::~TMailServerDialog() = default;

void TMailServerDialog::SetValues(const TMailServerValues& Values) {
    Ui_->CheckBox9->setChecked(Values.On);
    Ui_->Edit6->setText(Values.Host);
    Ui_->SpinEdit2->setValue(Values.Port);
    Ui_->CheckBox8->setChecked(Values.PlainText);
    Ui_->Edit7->setText(Values.Login);
    Ui_->Edit8->setText(Values.Password);
    Ui_->Edit9->setText(Values.CredentialsPath);
    Ui_->Edit10->setText(Values.CaFile);
    // No control shows this path, so it is held aside for Values() to return unchanged.
    PasswordFile_ = Values.PasswordFile;
}

TMailServerValues TMailServerDialog::Values() const {
    TMailServerValues Values;
    Values.PasswordFile = PasswordFile_;
    Values.On = Ui_->CheckBox9->isChecked();
    // Only the host is trimmed; the other texts keep their outer spaces, which may belong to a
    // password.
    Values.Host = Ui_->Edit6->text().trimmed();
    Values.Port = Ui_->SpinEdit2->value();
    Values.PlainText = Ui_->CheckBox8->isChecked();
    Values.Login = Ui_->Edit7->text();
    Values.Password = Ui_->Edit8->text();
    Values.CredentialsPath = Ui_->Edit9->text();
    Values.CaFile = Ui_->Edit10->text();
    return Values;
}

} // namespace brelvanto
