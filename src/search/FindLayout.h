#pragma once

namespace zv {

// A control's place in twips.
struct TwipsRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// The search window's controls in twips, and the animation's position in pixels.
struct FindGeometry {
    static constexpr double kClientWidth = 6285;
    static constexpr double kClientHeight = 4230;
    static constexpr int kAnimWidth = 48;
    static constexpr int kAnimHeight = 50;

    TwipsRect label1{120, 195, 975, 195};
    TwipsRect cmbAttribute{1200, 135, 3615, 315};
    TwipsRect label2{120, 660, 975, 195};
    TwipsRect cmbComparison{1200, 600, 3615, 315};
    TwipsRect label3{120, 1125, 975, 195};
    TwipsRect txtSearchText{1200, 1080, 3615, 285};
    TwipsRect cmdSearch{4920, 120, 1215, 345};
    TwipsRect CmdStop{4920, 600, 1215, 345};
    TwipsRect ListView1{120, 1680, 6015, 2175};
    TwipsRect StatusBar1{0, 3855, 6285, 375};
    double animLeftPixels = 0;
    double animTopPixels = 0;
};

// Ten pixels in twips.
inline double MarginTwips(double twipsPerPixelY) {
    return 10 * twipsPerPixelY;
}

// The animation centred below the Stop button (pixels).
void PlaceAnimation(FindGeometry& g, double twipsPerPixelX, double twipsPerPixelY);

// The resize rule for a client area of `width` x `height` twips. A size that would come out
// negative is not applied: that control keeps its previous size.
void LayoutFind(FindGeometry& g, double width, double height, double twipsPerPixelX,
                double twipsPerPixelY);

} // namespace zv
