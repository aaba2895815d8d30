#include "MultiEmails.h"

#include "Application.h"
#include "Dialogs.h"
#include "Main.h"
#include "SingleLine.h"
#include "WindowLook.h"
#include "ui_MultiEmails.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace brelvanto {

namespace {

// Only names are edited in place; an address is fixed once its entry was added.
class TReadOnlyColumn : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        return nullptr;
    }
};

QPixmap ButtonPicture(bool Adding) {
    QPixmap Picture(16, 16);
    Picture.fill(Qt::transparent);
    QPainter Painter(&Picture);
    Painter.setRenderHint(QPainter::Antialiasing);
    // An envelope, with a green plus to add or a red cross to delete.
    Painter.setPen(QPen(QColor(70, 70, 110), 1));
    Painter.setBrush(QColor(250, 250, 240));
    Painter.drawRect(QRectF(0.5, 2.5, 12, 9));
    Painter.drawPolyline(QPolygonF({{0.5, 2.5}, {6.5, 7.5}, {12.5, 2.5}}));
    if (Adding) {
        Painter.setPen(QPen(QColor(0, 140, 0), 2.2));
        Painter.drawLine(QPointF(12, 8.5), QPointF(12, 15.5));
        Painter.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
    } else {
        Painter.setPen(QPen(QColor(200, 0, 0), 2.2));
        Painter.drawLine(QPointF(9, 9), QPointF(15, 15));
        Painter.drawLine(QPointF(15, 9), QPointF(9, 15));
    }
    return Picture;
}

// A name edited in place stays on one line, as it does in the input box.
class TNameColumn : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override {
        QWidget* Editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        if (auto* Field = qobject_cast<QLineEdit*>(Editor)) {
            KeepOnOneLine(*Field);
        }
        return Editor;
    }
};

} // namespace

TForm2::TForm2(TForm1& Form1, TDialogs& Dialogs)
    // The window kind and font are set before the controls exist: setting either afterwards
    // goes over every control again. The window has no parent: one owned by the main window
    // would always stay in front of it and cover its controls.
    : QWidget(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Ui_(std::make_unique<Ui::TForm2>()), Form1_(Form1), Dialogs_(Dialogs) {
    setFont(WindowFont());
    Ui_->setupUi(this);
    setFixedSize(311, 231);
    // Closing the main window ends the program, whether or not this window is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    move(477, 438);

    QHeaderView* Header = Ui_->ListView1->header();
    Header->setSectionsClickable(false);
    Header->setStretchLastSection(false);
    Header->resizeSection(0, 110);
    Header->resizeSection(1, 160);
    // The chosen entry is shown only while the list has the focus, which it has whenever this
    // window is active: in an inactive window the selection is drawn as the background.
    FollowPalette(*Ui_->ListView1, [](QWidget& List) {
        QPalette Colours = QApplication::palette(&List);
        Colours.setColor(QPalette::Inactive, QPalette::Highlight,
                         Colours.color(QPalette::Inactive, QPalette::Base));
        Colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         Colours.color(QPalette::Inactive, QPalette::Text));
        List.setPalette(Colours);
    });
    Ui_->ListView1->setItemDelegateForColumn(0, new TNameColumn(Ui_->ListView1));
    Ui_->ListView1->setItemDelegateForColumn(1, new TReadOnlyColumn(Ui_->ListView1));

    ShadeFromWindowColour(*Ui_->Bevel1);
    Ui_->SpeedButton1->setIcon(ButtonPicture(true));
    Ui_->SpeedButton2->setIcon(ButtonPicture(false));

    const auto Handle = [this](void (TForm2::*Handler)()) {
        return [this, Handler] { RunHandler(Dialogs_, [this, Handler] { (this->*Handler)(); }); };
    };
    connect(Ui_->SpeedButton1, &QToolButton::clicked, this, Handle(&TForm2::SpeedButton1Click));
    connect(Ui_->SpeedButton2, &QToolButton::clicked, this, Handle(&TForm2::SpeedButton2Click));
    connect(Ui_->SpeedButton3, &QToolButton::clicked, this, Handle(&TForm2::SpeedButton3Click));
}

TForm2::~TForm2() = default;

std::vector<TRecipient> TForm2::ReadRecipients() const {
    std::vector<TRecipient> Recipients;
    const int Count = Ui_->ListView1->topLevelItemCount();
    Recipients.reserve(static_cast<size_t>(Count));
    for (int Index = 0; Index < Count; ++Index) {
        const QTreeWidgetItem* Item = Ui_->ListView1->topLevelItem(Index);
        Recipients.push_back({Item->text(0).toStdString(), Item->text(1).toStdString()});
    }
    return Recipients;
}

void TForm2::WriteRecipients(const std::vector<TRecipient>& Recipients) {
    Ui_->ListView1->clear();
    QList<QTreeWidgetItem*> Items;
    Items.reserve(qsizetype(Recipients.size()));
    for (const TRecipient& Recipient : Recipients) {
        auto* Item = new QTreeWidgetItem(
            {QString::fromStdString(Recipient.Name), QString::fromStdString(Recipient.Address)});
        Item->setFlags(Item->flags() | Qt::ItemIsEditable);
        Items.append(Item);
    }
    Ui_->ListView1->addTopLevelItems(Items);
}

void TForm2::ShowWindow() {
    // A window the operator minimised comes back too: show() alone leaves it minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TForm2::SpeedButton1Click() {
    // Both boxes are asked in every case; only then are the answers judged. After each box
    // this window takes the focus back: the boxes belong to no window, and once one closes the
    // window manager gives the focus to the program's main window.
    const QString Name = Dialogs_.InputBox(QStringLiteral("Adding new email 1/2"),
                                           QStringLiteral("Name/Description"), QString());
    activateWindow();
    const QString Address = Dialogs_.InputBox(QStringLiteral("Adding new email 2/2"),
                                              QStringLiteral("Email address"), QString());
    activateWindow();
    if (Name.isEmpty() || Address.isEmpty()) {
        Dialogs_.ShowErrorMessage(kBlankFieldMessage);
        activateWindow();
        return;
    }
    auto* Item = new QTreeWidgetItem({Name, Address});
    Item->setFlags(Item->flags() | Qt::ItemIsEditable);
    Ui_->ListView1->addTopLevelItem(Item);
}

void TForm2::SpeedButton2Click() {
    const QList<QTreeWidgetItem*> Selected = Ui_->ListView1->selectedItems();
    if (Selected.isEmpty()) {
        return;
    }
    delete Selected.constFirst();
    // The view moves the choice to a neighbouring entry when the chosen one goes; nothing is
    // chosen after a delete, so a second press cannot delete an entry the operator never chose.
    Ui_->ListView1->selectionModel()->clear();
}

void TForm2::SpeedButton3Click() {
    close();
}

void TForm2::FormClose() {
    const std::vector<TRecipient> Recipients = ReadRecipients();
    if (!Recipients.empty()) {
        Form1_.SetRecipientSummary(FormatRecipientSummary(Recipients));
    }
}

void TForm2::closeEvent(QCloseEvent* Event) {
    // A name still being edited in place is taken as typed before the summary is made.
    const QWidget* Focus = QApplication::focusWidget();
    if (Focus != nullptr && Focus != Ui_->ListView1 && Ui_->ListView1->isAncestorOf(Focus)) {
        Ui_->ListView1->setFocus(Qt::OtherFocusReason);
    }
    // Once the main window has closed the program is ending, and Qt closes the other windows
    // on its way out; that is no close of this window by the operator.
    if (Form1_.isVisible()) {
        RunHandler(Dialogs_, [this] { FormClose(); });
    }
    Event->accept();
}

void TForm2::keyPressEvent(QKeyEvent* Event) {
    if (Event->modifiers() == Qt::NoModifier || Event->modifiers() == Qt::KeypadModifier) {
        if (Event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        if (Event->key() == Qt::Key_Delete) {
            RunHandler(Dialogs_, [this] { SpeedButton2Click(); });
            return;
        }
    }
    QWidget::keyPressEvent(Event);
}

QString FormatRecipientSummary(const std::vector<TRecipient>& Recipients) {
    QString Summary;
    for (const TRecipient& Recipient : Recipients) {
        Summary += QString::fromStdString(Recipient.Name) + QLatin1Char('<') +
                   QString::fromStdString(Recipient.Address) + QStringLiteral("> ");
    }
    return Summary;
}

} // namespace brelvanto
