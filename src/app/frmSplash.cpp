/*
 * Builds a frameless window with a logo painted in code and the version text, used either as the
 * start-up splash or as a modal About box. The constructor stacks the picture and the text in one
 * grid, sizes the window to fit them and centres it on the primary screen. A mouse press closes it
 * only once a top-level widget named frmMain exists. Any key closes it at once and then shows that
 * main window.
 */
#include "app/frmSplash.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace zv {
namespace {

constexpr int kLogoWidth = 400;
constexpr int kLogoHeight = 220;

} // namespace

QString frmSplash::VersionText() {
    return QString("Version %1.%2\nNovember 2005\nCopyright (C) Tabulon Software Inc. 2005-%3")
        .arg(ZAVIZEDU_VERSION_MAJOR)
        .arg(ZAVIZEDU_VERSION_MINOR)
        .arg(QDate::currentDate().year());
}

// Painted afresh on each call; the gradient fill covers the whole pixmap, so no unpainted pixel
// shows.
QPixmap frmSplash::Logo() {
    QPixmap logo(kLogoWidth, kLogoHeight);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kLogoHeight);
    sky.setColorAt(0, QColor(18, 52, 110));
    sky.setColorAt(1, QColor(58, 120, 190));
    p.fillRect(logo.rect(), sky);
    // An open book of price lists: two pages and a spine.
    p.setPen(QPen(QColor(230, 235, 245), 2));
    p.setBrush(QColor(250, 250, 252));
    p.drawPolygon(QPolygonF({{40, 60}, {100, 50}, {100, 160}, {40, 170}}));
    p.drawPolygon(QPolygonF({{100, 50}, {160, 60}, {160, 170}, {100, 160}}));
    p.setPen(QPen(QColor(120, 140, 170), 2));
    for (int line = 0; line < 6; ++line) {
        p.drawLine(QPointF(50, 75 + line * 14), QPointF(92, 68 + line * 14));
        p.drawLine(QPointF(108, 68 + line * 14), QPointF(150, 75 + line * 14));
    }
    p.setPen(Qt::white);
    QFont title("Sans", 26, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(175, 40, 220, 45), Qt::AlignLeft | Qt::AlignVCenter, "ORX");
    p.setFont(QFont("Sans", 20));
    p.drawText(QRect(175, 80, 220, 35), Qt::AlignLeft | Qt::AlignVCenter, "Zavizedu");
    p.setPen(QPen(QColor(255, 200, 60), 3));
    p.drawLine(QPointF(175, 120), QPointF(380, 120));
    return logo;
}

// As a splash the window is not modal, so start-up goes on behind it; as About it is modal.
frmSplash::frmSplash(Use use, QWidget* parent) : QDialog(parent) {
    setObjectName("frmSplash");
    setWindowFlags(use == Use::Splash ? Qt::SplashScreen | Qt::FramelessWindowHint
                                      : Qt::Dialog | Qt::FramelessWindowHint);
    setModal(use == Use::About);
    auto* image = new QLabel(this);
    image->setObjectName("Image1");
    image->setPixmap(Logo());
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* label = new QLabel(VersionText(), this);
    label->setObjectName("Label1");
    label->setTextFormat(Qt::PlainText);
    QFont small = label->font();
    small.setPointSize(7);
    label->setFont(small);
    label->setStyleSheet("color: white; background: transparent;");
    // The text sits under the name, right of the book, and the window grows with the font
    // rather than letting the text run over the picture.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window takes the layout's size hint and cannot be resized, so a larger font makes the
    // window larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The picture fills all four cells; the minimum sizes of row 0 (128) and column 0 (172) put
    // the label's cell below the gold line at y 120 and right of the book's edge at x 160.
    layout->addWidget(image, 0, 0, 2, 2);
    layout->setRowMinimumHeight(0, 128);
    layout->setColumnMinimumWidth(0, 172);
    layout->addWidget(label, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    setStyleSheet("QDialog { background: rgb(58, 120, 190); }");
    // Clicks on the picture close the window as clicks on the window do.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Sized before centring, so width() and height() are final.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

bool frmSplash::MainWindowLoaded() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Matched without regard to case, while keyPressEvent needs the exact name.
        if (widget->objectName().compare("frmMain", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void frmSplash::mousePressEvent(QMouseEvent*) {
    // Early in start-up, before the main window exists, a click does nothing.
    if (MainWindowLoaded())
        done(Accepted);
}

void frmSplash::keyPressEvent(QKeyEvent*) {
    // A key closes the window even before the main window exists.
    done(Accepted);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "frmMain")
            widget->show();
    }
}

} // namespace zv
