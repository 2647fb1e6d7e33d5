// The viewer started without a screen, as `make run` starts it: the screenshot it leaves shows
// the sample's first page in the pane, not an empty pane.
#include "platform/PrivateTempDir.h"

#include <QImage>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(ScreenshotTest, ShowsThePageInThePane) {
    // Settings and runtime folders of its own: no stored window, no running viewer's lock.
    PrivateTempDir home;
    const QString folder = QString::fromStdString(home.Path());
    const QString shot = folder + "/shot.png";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", folder);
    environment.insert("XDG_CONFIG_HOME", folder + "/config");
    environment.insert("XDG_RUNTIME_DIR", folder);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ZAVIZEDU_SCREENSHOT", shot);
    QProcess viewer;
    viewer.setProcessEnvironment(environment);
    viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewer.start(VIEWER_PROGRAM, {SAMPLE_CATALOG});
    ASSERT_TRUE(viewer.waitForFinished(60000));
    EXPECT_EQ(viewer.exitCode(), 0);
    EXPECT_TRUE(viewer.readAllStandardOutput().contains("screenshot left at"));

    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    // The middle of the window's right part lies in the pane whatever the window's size.
    const QRect pane(image.width() / 2, image.height() / 4, image.width() * 2 / 5,
                     image.height() / 2);
    QSet<QRgb> colours;
    for (int y = pane.top(); y <= pane.bottom(); ++y)
        for (int x = pane.left(); x <= pane.right(); ++x)
            colours.insert(image.pixel(x, y));
    // The page's text in several colours with its smoothed edges.
    EXPECT_GT(colours.size(), 20) << "the pane shows " << colours.size() << " colours";
}

} // namespace
} // namespace zv
