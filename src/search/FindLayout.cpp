/*
 * Recomputes the search window's control rectangles in twips for a new client size, then places
 * the animation in pixels. LayoutFind calls PlaceAnimation last because it reads CmdStop after
 * CmdStop.left has moved.
 */
#include "search/FindLayout.h"

namespace zv {

void PlaceAnimation(FindGeometry& g, double twipsPerPixelX, double twipsPerPixelY) {
    const TwipsRect& stop = g.CmdStop;
    // At 15 twips a pixel with the stop button at left 4920 and width 1215: ((1215 - 720) / 2 +
    // 4920) / 15 = 344.5 pixels from the left, and (600 + 345) / 15 = 63 pixels from the top.
    g.animLeftPixels =
        ((stop.width - FindGeometry::kAnimWidth * twipsPerPixelX) / 2 + stop.left) / twipsPerPixelX;
    g.animTopPixels = (stop.top + stop.height) / twipsPerPixelY;
}

void LayoutFind(FindGeometry& g, double width, double height, double twipsPerPixelX,
                double twipsPerPixelY) {
    const double m = MarginTwips(twipsPerPixelY);
    // The status bar keeps to the bottom edge, as a bottom-aligned bar does by itself.
    g.StatusBar1.top = height - g.StatusBar1.height;
    g.StatusBar1.width = width;

    // At the default width 6285 and 15 twips a pixel, m is 150, so the left edge is 6285 - 1215 -
    // 150 = 4920, the starting value.
    g.cmdSearch.left = width - g.cmdSearch.width - m;
    g.CmdStop.left = width - g.CmdStop.width - m;

    // At the default size this is 4920 - 1200 - 150 - 15 = 3555.
    const double fieldWidth = g.cmdSearch.left - g.cmbAttribute.left - m - twipsPerPixelX;
    if (fieldWidth >= 0) {
        g.cmbAttribute.width = fieldWidth;
        g.cmbComparison.width = fieldWidth;
        g.txtSearchText.width = fieldWidth;
    }

    g.ListView1.left = 0;
    g.ListView1.top = g.CmdStop.top + g.CmdStop.height + 50 * twipsPerPixelY;
    g.ListView1.width = width;
    const double listHeight =
        height - (g.txtSearchText.top + g.txtSearchText.height + m) - g.StatusBar1.height - m;
    if (listHeight >= 0)
        g.ListView1.height = listHeight;

    PlaceAnimation(g, twipsPerPixelX, twipsPerPixelY);
}

} // namespace zv
