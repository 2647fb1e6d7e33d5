#include "app/Twips.h"

#include <QScreen>
#include <QWidget>

namespace zv {
namespace {

constexpr double kTwipsPerInch = 1440.0;
// What a widget not yet on a screen is measured by.
constexpr double kDefaultDotsPerInch = 96.0;

} // namespace

double TwipsPerPixelX(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    return kTwipsPerInch /
           (screen != nullptr ? screen->logicalDotsPerInchX() : kDefaultDotsPerInch);
}

double TwipsPerPixelY(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    return kTwipsPerInch /
           (screen != nullptr ? screen->logicalDotsPerInchY() : kDefaultDotsPerInch);
}

} // namespace zv
