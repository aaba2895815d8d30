#include "WindowLook.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace brelvanto {

QFont WindowFont() {
    QFont Font(QStringLiteral("Sans Serif"));
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(kWindowFontPixels);
    return Font;
}

QFont BoldFont(int PixelSize) {
    QFont Font = WindowFont();
    Font.setPixelSize(PixelSize);
    Font.setBold(true);
    return Font;
}

void SetNavyText(QWidget& Widget) {
    QPalette Palette = Widget.palette();
    const QColor Navy(0, 0, 128);
    Palette.setColor(QPalette::Active, QPalette::WindowText, Navy);
    Palette.setColor(QPalette::Inactive, QPalette::WindowText, Navy);
    Palette.setColor(QPalette::Active, QPalette::ButtonText, Navy);
    Palette.setColor(QPalette::Inactive, QPalette::ButtonText, Navy);
    Palette.setColor(QPalette::Active, QPalette::Text, Navy);
    Palette.setColor(QPalette::Inactive, QPalette::Text, Navy);
    Widget.setPalette(Palette);
}

void FillPage(QWidget& Page, QWidget& Bevel) {
    // A layout of the bevel alone: the page's other controls keep their fixed places.
    auto* Fill = new QVBoxLayout(&Page);
    Fill->setContentsMargins(0, 0, 0, 0);
    Fill->addWidget(&Bevel);
}

} // namespace brelvanto
