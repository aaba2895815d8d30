#pragma once

class QFont;
class QWidget;

namespace brelvanto {

// The windows are laid out at fixed pixel positions, so their text has fixed pixel sizes too:
// the desktop's sans-serif at a size at which every caption fits its control.
inline constexpr int kWindowFontPixels = 9;
inline constexpr int kLargeButtonFontPixels = 11;

QFont WindowFont();
QFont BoldFont(int PixelSize);

// Navy (0, 0, 128) text for the captions that call for it.
void SetNavyText(QWidget& Widget);

// Keeps a page's bevel the size of the page, whatever size the tab widget's style gives it.
void FillPage(QWidget& Page, QWidget& Bevel);

} // namespace brelvanto
