/*
 * The Qt face of the search window: it builds the controls in twips converted to pixels, forwards
 * each control signal to the toolkit-free SearchWindow it owns, and implements FindHost so that
 * the search logic draws rows, switches cursors, plays the animation and reports errors through
 * it. Closing during a running search only marks the window; the Find Now handler deletes it after
 * cmdSearch_Click returns.
 */
#include "search/frmFind.h"

#include "app/SysAnimate32.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace zv {

// The controls must exist before Form_Load, which fills them from the logic's lists and places the
// animation.
frmFind::frmFind(MainWindow& main, QWidget* owner)
    : QWidget(owner, Qt::Dialog), main_(main), logic_(main.Catalogs(), *this) {
    setWindowTitle("Find");
    CreateControls();
    Form_Load();
}

frmFind::~frmFind() {
    // Unloading destroys the animation; a pointer left as the hourglass goes back.
    SetScreenBusy(false);
}

// Twips per pixel: an inch is 1440 twips, so at 96 dots per inch one pixel is 15 twips; without a
// screen, 96 is assumed.
double frmFind::TwipsX() const {
    QScreen* s = screen();
    return 1440.0 / (s != nullptr ? s->logicalDotsPerInchX() : 96.0);
}

double frmFind::TwipsY() const {
    QScreen* s = screen();
    return 1440.0 / (s != nullptr ? s->logicalDotsPerInchY() : 96.0);
}

// Design rectangles are in twips; each edge is divided by twips per pixel and rounded, so at 15
// twips per pixel a left of 120 twips lands on pixel 8.
void frmFind::Place(QWidget* widget, const TwipsRect& rect) {
    widget->setGeometry(static_cast<int>(std::lround(rect.left / TwipsX())),
                        static_cast<int>(std::lround(rect.top / TwipsY())),
                        static_cast<int>(std::lround(rect.width / TwipsX())),
                        static_cast<int>(std::lround(rect.height / TwipsY())));
}

void frmFind::CreateControls() {
    Label1_ = new QLabel("&Attribute:", this);
    cmbAttribute_ = new QComboBox(this);
    Label1_->setBuddy(cmbAttribute_);
    Label2_ = new QLabel("&Comparison:", this);
    cmbComparison_ = new QComboBox(this);
    Label2_->setBuddy(cmbComparison_);
    Label3_ = new QLabel("Find &Text:", this);
    txtSearchText_ = new QLineEdit(this);
    Label3_->setBuddy(txtSearchText_);
    cmdSearch_ = new QPushButton("&Find Now", this);
    CmdStop_ = new QPushButton("&Stop", this);
    ListView1_ = new QTreeWidget(this);
    StatusBar1_ = new QStatusBar(this);
    StatusBar1_->setSizeGripEnabled(false);

    ListView1_->setRootIsDecorated(false);
    ListView1_->setUniformRowHeights(true);
    ListView1_->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1_->header()->setSectionsClickable(true);
    ListView1_->header()->setSortIndicatorShown(false);
    // The selection stays visible when the list loses the focus.
    QPalette palette = ListView1_->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    ListView1_->setPalette(palette);
    // Presses and double clicks on rows reach the logic through eventFilter, not through the item
    // signals.
    ListView1_->viewport()->installEventFilter(this);

    const FindGeometry design;
    Place(Label1_, design.label1);
    Place(cmbAttribute_, design.cmbAttribute);
    Place(Label2_, design.label2);
    Place(cmbComparison_, design.cmbComparison);
    Place(Label3_, design.label3);
    Place(txtSearchText_, design.txtSearchText);
    Place(cmdSearch_, design.cmdSearch);
    Place(CmdStop_, design.CmdStop);
    Place(ListView1_, design.ListView1);
    Place(StatusBar1_, design.StatusBar1);
    // The starting size comes from the design's client size in twips, converted like each control.
    resize(static_cast<int>(std::lround(FindGeometry::kClientWidth / TwipsX())),
           static_cast<int>(std::lround(FindGeometry::kClientHeight / TwipsY())));

    connect(cmbAttribute_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // loading_ stops the signals fired while Form_Load clears and fills the box from
        // overwriting the logic's own selection.
        if (!loading_)
            logic_.SelectAttribute(text.toStdString());
    });
    connect(cmbComparison_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!loading_)
            logic_.SelectComparison(text.toStdString());
    });
    connect(txtSearchText_, &QLineEdit::textChanged, this,
            [this](const QString& text) { logic_.SetSearchText(text.toStdString()); });
    connect(cmdSearch_, &QPushButton::clicked, this, [this] {
        // The whole search runs inside this call, with events processed in it, so a close can
        // arrive before it returns.
        logic_.cmdSearch_Click();
        // Closed while it ran: the window goes now that nothing of it is on the stack.
        if (unloadPending_)
            deleteLater();
    });
    connect(CmdStop_, &QPushButton::clicked, this, [this] { logic_.CmdStop_Click(); });
    connect(ListView1_->header(), &QHeaderView::sectionClicked, this, [this](int index) {
        logic_.ColumnClick(index);
        // The indicator stays hidden until the first header click, then follows the logic's order:
        // 0 is ascending, anything else descending.
        ListView1_->header()->setSortIndicatorShown(true);
        ListView1_->header()->setSortIndicator(
            index, logic_.SortOrder() == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
}

// The logic's lists must be loaded before the combo boxes and header copy them. loading_ stays set
// across all of it, so the change signals from clear, addItem and setCurrentIndex never call back
// into the logic.
void frmFind::Form_Load() {
    loading_ = true;
    logic_.Load();
    PlaceAnimation(geometry_, TwipsX(), TwipsY());
    animation_ = new SysAnimate32(this);
    animation_->move(static_cast<int>(geometry_.animLeftPixels),
                     static_cast<int>(geometry_.animTopPixels));

    cmbAttribute_->clear();
    for (const std::string& label : logic_.Attributes())
        cmbAttribute_->addItem(QString::fromStdString(label));
    // SelectedAttribute gives -1 when nothing is selected, which leaves the box blank.
    cmbAttribute_->setCurrentIndex(logic_.SelectedAttribute());

    ListView1_->clear();
    QStringList headers;
    for (const std::string& column : logic_.Columns())
        headers << QString::fromStdString(column);
    ListView1_->setColumnCount(headers.size());
    ListView1_->setHeaderLabels(headers);

    cmbComparison_->clear();
    for (const char* comparison : kComparisons)
        cmbComparison_->addItem(comparison);
    cmbComparison_->setCurrentIndex(0);
    txtSearchText_->clear();
    loading_ = false;
    // The buttons and status text take the logic's state only here, after loading.
    StateChanged();
}

void frmFind::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmFind::Form_Resize() {
    // LayoutFind gets the client size in twips and fills geometry_ with the new rectangles; the
    // labels keep their design places, and the animation takes the pixel position the layout
    // computed.
    LayoutFind(geometry_, width() * TwipsX(), height() * TwipsY(), TwipsX(), TwipsY());
    Place(cmdSearch_, geometry_.cmdSearch);
    Place(CmdStop_, geometry_.CmdStop);
    Place(cmbAttribute_, geometry_.cmbAttribute);
    Place(cmbComparison_, geometry_.cmbComparison);
    Place(txtSearchText_, geometry_.txtSearchText);
    Place(ListView1_, geometry_.ListView1);
    Place(StatusBar1_, geometry_.StatusBar1);
    // animation_ is null until Form_Load creates it.
    if (animation_ != nullptr)
        animation_->move(static_cast<int>(geometry_.animLeftPixels),
                         static_cast<int>(geometry_.animTopPixels));
}

void frmFind::closeEvent(QCloseEvent* event) {
    event->accept();
    // Deleting at once while a search runs would free logic_ under the search loop still on the
    // stack below processEvents, so the window is only marked here.
    if (logic_.Searching()) {
        // The search ends at its next check; it draws nothing more on the closed window.
        logic_.Unloading();
        unloadPending_ = true;
        return;
    }
    logic_.Unloading();
    deleteLater();
}

bool frmFind::eventFilter(QObject* watched, QEvent* event) {
    // A press goes on to the view after the logic sees it, so the row is still selected in the
    // usual way; a double click is swallowed by returning true, whether or not the window closes.
    if (watched == ListView1_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (QTreeWidgetItem* item = ListView1_->itemAt(mouse->position().toPoint())) {
                // View positions match the logic's display order, because rows are inserted at the
                // position the logic reports.
                int position = ListView1_->indexOfTopLevelItem(item);
                if (position >= 0)
                    logic_.RowMouseDown(static_cast<size_t>(position));
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            if (logic_.ListDoubleClick())
                close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmFind::ProcessEvents() {
    // Everything runs, input included: that is how Stop and the rows can be clicked.
    QCoreApplication::processEvents();
}

void frmFind::ShowError(const std::string& text) {
    // The reason may quote a catalog's search schema; it shows as it is.
    QMessageBox box(QMessageBox::Critical, MainWindow::kTitle, QString::fromStdString(text),
                    QMessageBox::Ok, this);
    // Plain text keeps Qt from rendering a message that looks like markup as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void frmFind::SetWindowBusy(bool busy) {
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void frmFind::SetScreenBusy(bool busy) {
    // Application override cursors stack, so screenBusy_ pairs each set with exactly one restore;
    // a repeated call changes nothing.
    if (busy == screenBusy_)
        return;
    screenBusy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmFind::SetAnimationPlaying(bool playing) {
    if (playing)
        animation_->pPlay();
    else
        animation_->pStop();
}

void frmFind::SuspendListDrawing(bool suspended) {
    ListView1_->setUpdatesEnabled(!suspended);
}

void frmFind::RowsCleared() {
    ListView1_->clear();
}

void frmFind::RowInserted(size_t position, const SearchRow& row) {
    QStringList texts;
    // A row can carry more values than the list has columns; only the first columnCount values are
    // shown.
    const size_t shown =
        std::min(row.columns.size(), static_cast<size_t>(ListView1_->columnCount()));
    for (size_t i = 0; i < shown; ++i)
        texts << QString::fromStdString(row.columns[i]);
    ListView1_->insertTopLevelItem(static_cast<int>(position), new QTreeWidgetItem(texts));
}

void frmFind::RowsReordered() {
    // The list is rebuilt in the new display order with drawing off, so it is painted once at the
    // end.
    SuspendListDrawing(true);
    ListView1_->clear();
    for (size_t position = 0; position < logic_.RowCount(); ++position)
        RowInserted(position, logic_.DisplayRow(position));
    SuspendListDrawing(false);
}

void frmFind::RowSelected(size_t position) {
    ListView1_->setCurrentItem(ListView1_->topLevelItem(static_cast<int>(position)));
    // repaint draws the selection now, rather than at the next pass of the event loop.
    ListView1_->repaint();
}

void frmFind::StateChanged() {
    // Copies the logic's flags and status; the logic calls this when they change, and Form_Load
    // once after loading.
    cmdSearch_->setEnabled(logic_.FindNowEnabled());
    CmdStop_->setEnabled(logic_.StopEnabled());
    StatusBar1_->showMessage(QString::fromStdString(logic_.Status()));
}

void frmFind::SyncTreeDom(CExplorerPricelist& catalog, xmlNodePtr element,
                          const std::string& paramText) {
    main_.SyncTreeDom(catalog, element, paramText);
}

} // namespace zv
