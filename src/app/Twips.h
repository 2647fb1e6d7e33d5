#pragma once

class QWidget;

namespace zv {

// Twips (1/1440 inch) per pixel of the screen the widget is on, across and down; stored sizes
// and positions are kept in twips so that they mean the same on every screen.
double TwipsPerPixelX(const QWidget& widget);
double TwipsPerPixelY(const QWidget& widget);

} // namespace zv
