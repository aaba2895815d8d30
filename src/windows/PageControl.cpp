#include "PageControl.h"

#include <algorithm>

namespace brelvanto {

TTabStrip::TTabStrip(QWidget* Parent) : QTabBar(Parent) {
    setDrawBase(false);
}

void TTabStrip::SetTabWidths(int TabWidth, int StripWidth) {
    TabWidth_ = TabWidth;
    StripWidth_ = StripWidth;
    // The strip lays its tabs out again, and the tab widget makes room for the new strip.
    setIconSize(iconSize());
    updateGeometry();
}

QSize TTabStrip::tabSizeHint(int Index) const {
    QSize Size = QTabBar::tabSizeHint(Index);
    if (TabWidth_ > 0) {
        const int Left = std::max(0, StripWidth_ - Index * TabWidth_);
        Size.setWidth(std::min(TabWidth_, Left));
    }
    return Size;
}

QSize TTabStrip::minimumTabSizeHint(int Index) const {
    return tabSizeHint(Index);
}

TPageControl::TPageControl(QWidget* Parent) : QTabWidget(Parent), Strip_(new TTabStrip(this)) {
    setTabBar(Strip_);
}

} // namespace brelvanto
