#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>
#include <QWidget>

#include <algorithm>
#include <tuple>
#include <vector>

namespace brelvanto::bench {

// Writes one line per widget of Window and its children, depth first, siblings in the order of
// their places: the nearest Qt class, geometry, font, state and caption. The start-up floor and
// the program print the same list when the floor makes exactly the widgets the windows hold;
// bench/run-all.sh compares them. Colours, pictures and validators are left out on purpose:
// those are the program's own additions, which the floor does without.
inline void ListWidgets(const QWidget& Widget, QTextStream& Out, int Depth = 0) {
    const QMetaObject* Class = Widget.metaObject();
    while (Class->superClass() != nullptr && !QByteArray(Class->className()).startsWith('Q')) {
        Class = Class->superClass();
    }
    QString Caption;
    if (Widget.isWindow()) {
        Caption = Widget.windowTitle();
    } else if (const auto* Button = qobject_cast<const QAbstractButton*>(&Widget)) {
        Caption = Button->text() + (Button->isChecked() ? QStringLiteral(" [checked]") : QString());
    } else if (const auto* Label = qobject_cast<const QLabel*>(&Widget)) {
        Caption = Label->text();
    } else if (const auto* Group = qobject_cast<const QGroupBox*>(&Widget)) {
        Caption = Group->title();
    } else if (const auto* Edit = qobject_cast<const QLineEdit*>(&Widget)) {
        Caption = Edit->text();
    } else if (const auto* Tabs = qobject_cast<const QTabWidget*>(&Widget)) {
        for (int I = 0; I < Tabs->count(); ++I) {
            Caption += Tabs->tabText(I) + QLatin1Char('|');
        }
    }
    // Where a window is shown, and how the tab strip divides itself, are not the widgets.
    const bool Strip = qobject_cast<const QTabBar*>(&Widget) != nullptr;
    const QRect Place = Widget.isWindow() || Strip ? QRect() : Widget.geometry();
    const QFont Font = Widget.font();
    Out << QString(Depth * 2, QLatin1Char(' ')) << Class->className() << ' ' << Place.x() << ','
        << Place.y() << ' ' << Place.width() << 'x' << Place.height() << ' ' << Font.family() << ' '
        << Font.pixelSize() << (Font.bold() ? " bold" : "")
        << (Widget.isEnabled() ? "" : " disabled") << (Widget.isVisible() ? "" : " hidden") << " \""
        << Caption << "\"\n";

    if (Strip) {
        return;
    }
    std::vector<const QWidget*> Children;
    for (const QObject* Child : Widget.children()) {
        if (Child->isWidgetType() && !static_cast<const QWidget*>(Child)->isWindow()) {
            Children.push_back(static_cast<const QWidget*>(Child));
        }
    }
    std::stable_sort(Children.begin(), Children.end(), [](const QWidget* A, const QWidget* B) {
        const QRect PA = A->geometry(), PB = B->geometry();
        return std::make_tuple(PA.y(), PA.x(), PA.height(), PA.width()) <
               std::make_tuple(PB.y(), PB.x(), PB.height(), PB.width());
    });
    for (const QWidget* Child : Children) {
        ListWidgets(*Child, Out, Depth + 1);
    }
}

} // namespace brelvanto::bench
