#pragma once

#include <QTabBar>
#include <QTabWidget>

namespace brelvanto {

// A tab strip whose tabs have one fixed width, except that a tab never gets more than what is
// left of the strip: the last tab of a full strip takes the rest, and no scroll arrows appear.
// The strip draws no base line under the tabs; the page frame beneath it does.
class TTabStrip : public QTabBar {
    Q_OBJECT

public:
    explicit TTabStrip(QWidget* Parent = nullptr);

    // Tabs of TabWidth pixels in a strip of StripWidth pixels.
    void SetTabWidths(int TabWidth, int StripWidth);

protected:
    QSize tabSizeHint(int Index) const override;
    QSize minimumTabSizeHint(int Index) const override;

private:
    int TabWidth_ = 0;
    int StripWidth_ = 0;
};

// A tab widget with a TTabStrip, so that the window's layout can name it directly.
class TPageControl : public QTabWidget {
    Q_OBJECT

public:
    explicit TPageControl(QWidget* Parent = nullptr);

    TTabStrip& Strip() const { return *Strip_; }

private:
    TTabStrip* Strip_;
};

} // namespace brelvanto
