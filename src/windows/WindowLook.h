#pragma once

#include <functional>

class QColor;
class QFont;
class QFrame;
class QPalette;
class QWidget;

namespace brelvanto {

// The windows are laid out at fixed pixel positions, so their text has fixed pixel sizes too:
// the desktop's sans-serif at a size at which every caption fits its control.
inline constexpr int kWindowFontPixels = 9;
inline constexpr int kLargeButtonFontPixels = 11;

QFont WindowFont();
QFont BoldFont(int PixelSize);

// How well text of one colour reads on the other, as WCAG 2 measures it: from 1 (the same
// lightness) to 21 (black on white). Body text wants at least 4.5.
double ContrastRatio(const QColor& First, const QColor& Second);
inline constexpr double kReadableContrast = 4.5;
inline constexpr double kCaptionContrast = 5.5;

// The colour of the captions that the window shows in navy (0, 0, 128). Navy on a light window;
// on a dark one navy cannot be read, and the captions take the palette's own link colour,
// brought towards its text colour as far as it takes to reach kCaptionContrast.
QColor CaptionColour(const QPalette& Palette);

// Gives the caption the colour above, and again whenever the desktop's palette changes while
// the program runs. Only the caption's text: check marks and radio dots keep the palette's
// text colour, which reads on the palette's fields.
void SetNavyText(QWidget& Widget);

// Runs Apply on the widget now and again whenever the desktop's palette changes while the
// program runs: colours a widget was given of its own do not follow the palette by themselves.
void FollowPalette(QWidget& Widget, std::function<void(QWidget&)> Apply);

// Keeps a page's bevel the size of the page, whatever size the tab widget's style gives it.
void FillPage(QWidget& Page, QWidget& Bevel);

// A bevel's lines shaded from the window's own colour, as the style shades its standard
// palette, and again whenever the palette changes: a dark palette that leaves the light
// shades as they were would draw a white frame.
void ShadeFromWindowColour(QFrame& Bevel);

} // namespace brelvanto
