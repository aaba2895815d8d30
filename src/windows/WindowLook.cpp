#include "WindowLook.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <functional>
#include <utility>

namespace brelvanto {

namespace {

double Luminance(const QColor& Colour) {
    const auto Linear = [](double Channel) {
        return Channel <= 0.04045 ? Channel / 12.92 : std::pow((Channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Linear(Colour.redF()) + 0.7152 * Linear(Colour.greenF()) +
           0.0722 * Linear(Colour.blueF());
}

QColor Mixed(const QColor& From, const QColor& To, double Share) {
    const auto Channel = [Share](int A, int B) {
        return static_cast<int>(std::lround(A + (B - A) * Share));
    };
    return QColor(Channel(From.red(), To.red()), Channel(From.green(), To.green()),
                  Channel(From.blue(), To.blue()));
}

// Applies a widget's colours now and again after every change of the application's palette,
// each time from the palette the widget would have without them. The change reaches the
// window, which takes the new palette; a widget with colours of its own is not told.
class TFollowPalette : public QObject {
public:
    TFollowPalette(QWidget& Widget, std::function<void(QWidget&)> Apply)
        : QObject(&Widget), Widget_(Widget), Apply_(std::move(Apply)) {
        Apply_(Widget_);
        Widget_.window()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == Widget_.window() && Event->type() == QEvent::ApplicationPaletteChange) {
            Apply_(Widget_);
        }
        return false;
    }

private:
    QWidget& Widget_;
    std::function<void(QWidget&)> Apply_;
};

} // namespace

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

double ContrastRatio(const QColor& First, const QColor& Second) {
    const double A = Luminance(First);
    const double B = Luminance(Second);
    return (std::max(A, B) + 0.05) / (std::min(A, B) + 0.05);
}

QColor CaptionColour(const QPalette& Palette) {
    // The captions stand on the window's colour or on the group boxes of a page, which the
    // style draws a shade lighter than the buttons' colour. They are small and drawn with soft
    // edges, which take a tenth or so from their contrast, so they are held to more than the
    // 4.5:1 that text needs.
    const QColor Backgrounds[] = {Palette.color(QPalette::Window),
                                  Palette.color(QPalette::Button).lighter(125)};
    const auto Reads = [&Backgrounds](const QColor& Colour) {
        for (const QColor& Background : Backgrounds) {
            if (ContrastRatio(Colour, Background) < kCaptionContrast) {
                return false;
            }
        }
        return true;
    };
    const QColor Navy(0, 0, 128);
    if (Reads(Navy)) {
        return Navy;
    }
    const QColor Link = Palette.color(QPalette::Link);
    const QColor Text = Palette.color(QPalette::WindowText);
    for (int Step = 0; Step < 10; ++Step) {
        const QColor Candidate = Mixed(Link, Text, Step / 10.0);
        if (Reads(Candidate)) {
            return Candidate;
        }
    }
    return Text;
}

void FollowPalette(QWidget& Widget, std::function<void(QWidget&)> Apply) {
    new TFollowPalette(Widget, std::move(Apply));
}

void SetNavyText(QWidget& Widget) {
    FollowPalette(Widget, [](QWidget& Caption) {
        QPalette Palette = QApplication::palette(&Caption);
        const QColor Colour = CaptionColour(Palette);
        for (const QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive}) {
            Palette.setColor(Group, QPalette::WindowText, Colour);
            Palette.setColor(Group, QPalette::ButtonText, Colour);
        }
        Caption.setPalette(Palette);
    });
}

void FillPage(QWidget& Page, QWidget& Bevel) {
    // A layout of the bevel alone: the page's other controls keep their fixed places.
    auto* Fill = new QVBoxLayout(&Page);
    Fill->setContentsMargins(0, 0, 0, 0);
    Fill->addWidget(&Bevel);
}

void ShadeFromWindowColour(QFrame& Bevel) {
    FollowPalette(Bevel, [](QWidget& Frame) {
        QPalette Palette = QApplication::palette(&Frame);
        for (const QPalette::ColorGroup Group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor Window = Palette.color(Group, QPalette::Window);
            Palette.setColor(Group, QPalette::Light, Window.lighter(150));
            Palette.setColor(Group, QPalette::Midlight, Window.lighter(125));
            Palette.setColor(Group, QPalette::Mid, Window.darker(130));
            Palette.setColor(Group, QPalette::Dark, Window.darker(150));
        }
        Frame.setPalette(Palette);
    });
}

} // namespace brelvanto
