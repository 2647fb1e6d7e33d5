/*
 * The main window of the catalog browser: it builds the tree view, the page pane with its find
 * bar, the menus, the toolbar and the status bar, and hands each user action to the MainWindow
 * logic object (logic_). That object calls back through methods such as ShowMessage, SetBusy,
 * MenusChanged, AskOpenPath and SaveStartupSetting. The tree view and NavTreeModel are kept in
 * step in both directions, and syncingView_ stops a change made for the model from being sent back
 * to the logic as a user action. A filter installed on the whole application handles the mouse's
 * back and forward buttons, Ctrl+wheel zoom and Ctrl+A. The window's place, split, bar visibility
 * and each catalog's zoom are stored in the settings, lengths in twips. The constructor loads
 * them, ShowStored shows the window in its stored state, and closeEvent saves them and the open
 * catalogs before the catalogs and child processes are ended.
 */
#include "app/frmMain.h"

#include "app/AppSettings.h"
#include "app/BlockingRun.h"
#include "app/HelpLauncher.h"
#include "app/NavTreeModel.h"
#include "app/PageFindBar.h"
#include "app/RecentFiles.h"
#include "app/ToolbarIcons.h"
#include "app/Twips.h"
#include "app/browser/BrowserPane.h"
#include "app/frmFind.h"
#include "app/frmSelect.h"
#include "app/frmSplash.h"
#include "app/frmUser.h"
#include "catalog/IsTrue.h"
#include "group/PathNames.h"
#include "platform/ChildProcesses.h"
#include "search/SaxLookup.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDrag>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zv {
namespace {

// What failed without the person being told: QT_LOGGING_RULES="zavizedu.diagnostic=true".
Q_LOGGING_CATEGORY(lcDiagnostic, "zavizedu.diagnostic")

const QString kStartup = QStringLiteral("Startup");

// The page's zoom steps, as browsers offer them.
constexpr double kZoomSteps[] = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                 1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};

// Where Ctrl+A means Select All rather than Save Group As: text fields and the page.
bool EditsText(QWidget* widget) {
    // Spin boxes count as text fields because the user types into them; ApplicationEvent lets
    // Ctrl+A reach any of these widgets instead of Save Group As.
    return qobject_cast<QLineEdit*>(widget) != nullptr ||
           qobject_cast<QTextEdit*>(widget) != nullptr ||
           qobject_cast<QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<QAbstractSpinBox*>(widget) != nullptr;
}

// "Description (*.a)|*.a|Other|*.b" as a Qt file dialog filter.
QString DialogFilter(const std::string& filter) {
    // Parts come in pairs of description and patterns. For example, "Catalogs
    // (*.xml)|*.xml;*.zip|All|*.*" gives "Catalogs (*.xml *.zip);;All (*)". A last description
    // that has no pattern after it is dropped by the loop's bound.
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // The description's own bracketed patterns are cut off so that they are not shown twice
        // next to the ones built from the pattern part.
        int paren = description.indexOf('(');
        if (paren >= 0)
            description = description.left(paren).trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ').replace("*.*", "*");
        filters << description + " (" + patterns + ")";
    }
    return filters.join(";;");
}

// A stored number; anything else fails the window's load.
long StoredNumber(const QVariant& value, const char* name) {
    bool ok = false;
    double number = value.toString().trimmed().toDouble(&ok);
    if (!ok)
        throw std::runtime_error(std::string("the setting ") + name + " is not a number");
    return static_cast<long>(std::nearbyint(number));
}

bool StoredBoolean(const QVariant& value, const char* name) {
    // Any exception from BooleanValue is replaced by one that names the setting, so the failed
    // load says which value was wrong.
    try {
        return BooleanValue(value.toString().toStdString());
    } catch (const std::exception&) {
        throw std::runtime_error(std::string("the setting ") + name + " is not a Boolean");
    }
}

} // namespace

// Order matters: MainWindow needs the page pane that CreateControls makes, the model needs logic_,
// ConnectTree needs the selection model that setModel creates, the toolbar takes its Back and
// Forward icons from the menu actions, and LoadSettings uses the menus and toolbar built before
// it.
frmMain::frmMain(AppSettings& settings, const std::string& tempDir, QWidget* parent)
    : QMainWindow(parent), settings_(settings), tempDir_(tempDir) {
    setObjectName("frmMain");
    help_ = new HelpLauncher(this);
    recent_ = std::make_unique<RecentFiles>(settings_);
    CreateControls();
    logic_ = std::make_unique<MainWindow>(*this, *TbxDetail1_, tempDir_);
    user_ = std::make_unique<frmUser>(
        [this](const std::string& key) { return logic_->Catalogs().Find(key); }, this);
    logic_->UserData().SetUserWindow(user_.get());
    // Failures of the SAX lookup are only logged to the diagnostic category and are never shown to
    // the user.
    logic_->Links().SetSaxLookup(SaxLookupIn(tempDir_, [](const std::string& failure) {
        qCWarning(lcDiagnostic).noquote() << QString::fromStdString(failure);
    }));
    connect(&user_->Pane2(), &BrowserPane::tbxLinkFollowed, this, [this](const QString& url) {
        logic_->Links().BeforeNavigate(url.toStdString(), user_->Pane2());
    });
    model_ = std::make_unique<NavTreeModel>(logic_->Tree(), logic_->Images(), this);
    tv_->setModel(model_.get());
    ConnectTree();
    CreateMenus();
    CreateToolbar();
    // Single shot: each StartMiscTimer call restarts the countdown, and tmrMisc_Timer runs once
    // after the last call.
    tmrMisc_.setSingleShot(true);
    connect(&tmrMisc_, &QTimer::timeout, this, [this] { logic_->Links().tmrMisc_Timer(); });
    connect(TbxDetail1_, &BrowserPane::pageLoaded, this, [this] { ApplyZoom(); });
    // Every event in the program passes through eventFilter first, so that ApplicationEvent can
    // act on it wherever it goes.
    qApp->installEventFilter(this);
    LoadSettings();
}

// The filter is removed first so that no event reaches a window being destroyed. The model is then
// detached, because model_ is freed with the members before the child view is destroyed by
// QWidget, and the view must not keep pointing at it.
frmMain::~frmMain() {
    qApp->removeEventFilter(this);
    tv_->setModel(nullptr);
}

void frmMain::CreateControls() {
    setWindowTitle(QString::fromUtf8(MainWindow::kTitle));
    // The tree and the page side by side; the page's side holds the find bar below the page.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName("imgsplitter");
    splitter_->setChildrenCollapsible(false);
    // client_ is the widget whose width ClampSplit measures.
    client_ = splitter_;
    setCentralWidget(splitter_);
    tv_ = new QTreeView(splitter_);
    tv_->setObjectName("tv");
    tv_->setHeaderHidden(true);
    tv_->setRootIsDecorated(true);
    tv_->setUniformRowHeights(true);
    tv_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv_->setSelectionMode(QAbstractItemView::SingleSelection);
    tv_->setExpandsOnDoubleClick(true);
    tv_->setAcceptDrops(true);
    tv_->setDragEnabled(false);
    tv_->viewport()->setAcceptDrops(true);
    // Presses, moves and drag events on the tree's rows are handled in eventFilter.
    tv_->viewport()->installEventFilter(this);
    // The selection stays shown when the tree loses the focus.
    QPalette palette = tv_->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    tv_->setPalette(palette);

    auto* detailSide = new QWidget(splitter_);
    auto* detailLayout = new QVBoxLayout(detailSide);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    TbxDetail1_ = new BrowserPane(
        "detail", [this](const std::string& key) { return logic_->Catalogs().Find(key); },
        detailSide);
    TbxDetail1_->setObjectName("TbxDetail1");
    connect(TbxDetail1_, &BrowserPane::tbxLinkFollowed, this, [this](const QString& url) {
        logic_->Links().BeforeNavigate(url.toStdString(), *TbxDetail1_);
    });

    findBar_ = new PageFindBar(TbxDetail1_->page(), detailSide);
    detailLayout->addWidget(TbxDetail1_, 1);
    detailLayout->addWidget(findBar_);
    splitter_->addWidget(tv_);
    splitter_->addWidget(detailSide);
    // A wider window widens the page, not the tree.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // splitPos_ is kept in twips: at 15 twips per pixel, a tree 200 pixels wide is stored as 3000.
    connect(splitter_, &QSplitter::splitterMoved, this,
            [this](int position) { splitPos_ = std::lround(position * TwipsX()); });

    simpleText_ = new QLabel(this);
    simpleText_->setObjectName("simpleText");
    simpleText_->setTextFormat(Qt::PlainText); // status text can come from a catalog
    // Hidden until something shows it; ShowStatus hides it again.
    Progress_ = new QProgressBar(this);
    Progress_->setVisible(false);
    statusBar()->addWidget(simpleText_, 1);
    statusBar()->addPermanentWidget(Progress_);
}

void frmMain::CreateMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    mnuOpen_ = file->addAction("&Open Catalog...", this, [this] { logic_->OpenDialog(false); });
    mnuOpen_->setShortcut(QKeySequence("Ctrl+O"));
    file->addSeparator();
    mnuAdd_ = file->addAction("&Add Catalog...", this, [this] { logic_->OpenDialog(true); });
    mnuRemove_ = file->addAction("&Remove Catalog", this, [this] { logic_->RemoveCatalog(); });
    file->addSeparator();
    mnuSave_ = file->addAction("&Save Group", this, [this] { logic_->Groups().SaveGroup(); });
    mnuSave_->setShortcut(QKeySequence("Ctrl+S"));
    mnuSaveAs_ =
        file->addAction("Save &Group As...", this, [this] { logic_->Groups().SaveGroupAs(); });
    // Ctrl+A is also Select All in text fields and the page; ApplicationEvent accepts the shortcut
    // override there, so this action fires only elsewhere.
    mnuSaveAs_->setShortcut(QKeySequence("Ctrl+A"));
    file->addSeparator();
    mnuprint_ =
        file->addAction("&Print", this, [this] { logic_->UserData().IPrint(*TbxDetail1_); });
    mnuprint_->setShortcut(QKeySequence("Ctrl+P"));
    file->addSeparator();
    // The menu text is the last path with each & doubled for display; the doubling is undone to
    // get the path back. SetBusy brackets the load with the wait cursor.
    mnulast_ = file->addAction("", this, [this] {
        SetBusy(true);
        logic_->AddFile(mnulast_->text().replace("&&", "&").toStdString(), true);
        SetBusy(false);
    });
    mnuRecent_ = file->addMenu("Recent &Catalogs");
    mnuReopen_ = file->addAction("Reopen Catalogs at &Start");
    mnuReopen_->setCheckable(true);
    // The check mark starts from the stored choice, and each toggle is written back at once.
    mnuReopen_->setChecked(recent_->ReopenSession());
    connect(mnuReopen_, &QAction::toggled, this,
            [this](bool on) { recent_->SetReopenSession(on); });
    mnulastspc_ = file->addSeparator();
    mnuExit_ = file->addAction("E&xit", this, &QWidget::close);
    mnuExit_->setShortcut(QKeySequence("Ctrl+Q"));

    QMenu* edit = menuBar()->addMenu("&Edit");
    mnuCopy_ = edit->addAction("&Copy");
    mnuCopy_->setShortcut(QKeySequence("Ctrl+C"));
    mnuCopy_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(mnuCopy_, &QAction::triggered, this, [this] { logic_->Copy().CopySelection(); });
    mnuSpecial_ =
        edit->addAction("Copy &Special", this, [this] { logic_->Copy().mnuSpecial_Click(); });
    edit->addSeparator();
    mnuFind_ = edit->addAction("&Find");
    mnuFind_->setShortcut(QKeySequence("Ctrl+F"));
    connect(mnuFind_, &QAction::triggered, this, [this] { Find(); });
    // Ctrl+F is the catalog search; the page has its own find.
    QAction* findInPage = edit->addAction("Find in &Page", this, [this] { findBar_->Open(); });
    findInPage->setShortcut(QKeySequence("Ctrl+Shift+F"));
    QAction* findNext = edit->addAction("Find &Next", this, [this] { findBar_->FindNext(); });
    findNext->setShortcut(QKeySequence(Qt::Key_F3));
    QAction* findPrevious =
        edit->addAction("Find Pre&vious", this, [this] { findBar_->FindPrevious(); });
    findPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));

    QMenu* view = menuBar()->addMenu("&View");
    mntree_ = view->addAction("&Tree", this, [this] { logic_->mntree_Click(); });
    mntree_->setCheckable(true);
    mntree_->setChecked(true);
    mnuTbr_ =
        view->addAction("Tool&bar", this, [this] { Toolbar1_->setVisible(mnuTbr_->isChecked()); });
    mnuTbr_->setCheckable(true);
    mnusbr_ = view->addAction("&Status Bar", this,
                              [this] { statusBar()->setVisible(mnusbr_->isChecked()); });
    mnusbr_->setCheckable(true);
    CreateNavigation(view);
    // Slot 0 is a separator and the others are checkable view entries. All of them start hidden,
    // and MenusChanged shows and labels them from the logic's ViewsMenu.
    for (size_t i = 0; i < mnuviews_.size(); ++i) {
        if (i == 0) {
            mnuviews_[i] = view->addSeparator();
        } else {
            // The menu shows the logic's choice, not the one Qt ticked on the click (a user-data
            // view opens its own window and leaves the choice as it was).
            mnuviews_[i] = view->addAction("", this, [this, i] {
                logic_->mnuviews_Click(i);
                MenusChanged();
            });
            mnuviews_[i]->setCheckable(true);
        }
        mnuviews_[i]->setVisible(false);
    }

    QMenu* help = menuBar()->addMenu("&Help");
    mnuContents_ = help->addAction("&Contents", this, [this] { help_->ShowHelp(); });
    mnuContents_->setShortcut(QKeySequence(Qt::Key_F1));
    mnuCustom_ = help->addAction("&Help", this, [this] { ShowCatalogHelp(); });
    help->addSeparator();
    // The About box is modal and lives on the stack until it is closed.
    mnuAbout_ = help->addAction("&About", this, [this] {
        frmSplash about(frmSplash::Use::About, this);
        about.exec();
    });
}

void frmMain::CreateNavigation(QMenu* view) {
    view->addSeparator();
    mnuBack_ = view->addAction(style()->standardIcon(QStyle::SP_ArrowBack), "&Back", this,
                               [this] { logic_->History().Back(); });
    mnuBack_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    mnuForward_ = view->addAction(style()->standardIcon(QStyle::SP_ArrowForward), "&Forward", this,
                                  [this] { logic_->History().Forward(); });
    mnuForward_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    // The page's own context menu shares these two actions, so their enabled state follows
    // MenusChanged there too.
    TbxDetail1_->SetMenuActions({mnuBack_, mnuForward_});
    view->addSeparator();
    QAction* zoomIn = view->addAction("Zoom &In", this, [this] { Zoom(+1); });
    // Both sequences are bound because on many layouts the plus sign needs Shift, while = is the
    // same key without it.
    zoomIn->setShortcuts({QKeySequence("Ctrl+="), QKeySequence("Ctrl++")});
    QAction* zoomOut = view->addAction("Zoom &Out", this, [this] { Zoom(-1); });
    zoomOut->setShortcut(QKeySequence("Ctrl+-"));
    QAction* zoomReset = view->addAction("&Actual Size", this, [this] { Zoom(0); });
    zoomReset->setShortcut(QKeySequence("Ctrl+0"));
}

// Toolbar buttons take their enabled state only from MenusChanged, which mirrors it from the
// logic's button states.
void frmMain::CreateToolbar() {
    Toolbar1_ = addToolBar("Toolbar");
    Toolbar1_->setObjectName("Toolbar1");
    Toolbar1_->setMovable(false);
    tbBack_ =
        Toolbar1_->addAction(mnuBack_->icon(), "", this, [this] { logic_->History().Back(); });
    tbBack_->setToolTip("Back (Alt+Left)");
    tbForward_ = Toolbar1_->addAction(mnuForward_->icon(), "", this,
                                      [this] { logic_->History().Forward(); });
    tbForward_->setToolTip("Forward (Alt+Right)");
    Toolbar1_->addSeparator();
    tbOpen_ =
        Toolbar1_->addAction(ToolbarIcon("open"), "", this, [this] { logic_->OpenDialog(false); });
    tbOpen_->setToolTip("Open File");
    tbSave_ = Toolbar1_->addAction(ToolbarIcon("save"), "", this,
                                   [this] { logic_->Groups().SaveGroup(); });
    tbSave_->setToolTip("Save Group File");
    tbPrint_ = Toolbar1_->addAction(ToolbarIcon("print"), "", this,
                                    [this] { logic_->UserData().IPrint(*TbxDetail1_); });
    tbPrint_->setToolTip("Print");
    tbFind_ = Toolbar1_->addAction(ToolbarIcon("find"), "");
    tbFind_->setToolTip("Find");
    connect(tbFind_, &QAction::triggered, this, [this] { Find(); });
    tbCopy_ = Toolbar1_->addAction(ToolbarIcon("copy"), "");
    tbCopy_->setToolTip("");
    connect(tbCopy_, &QAction::triggered, this, [this] { logic_->Copy().CopySelection(); });
}

void frmMain::ConnectTree() {
    // Model to view: the logic's expansion is copied to the view under syncingView_, so the view's
    // expanded and collapsed handlers do not call back into the logic.
    connect(model_.get(), &NavTreeModel::expansionChanged, this,
            [this](const QModelIndex& index, bool expanded) {
                // Nothing is done when the view already matches, which keeps a redundant change
                // from being made.
                if (tv_->isExpanded(index) == expanded)
                    return;
                syncingView_ = true;
                tv_->setExpanded(index, expanded);
                syncingView_ = false;
            });
    // The current row follows the logic's selection and is scrolled into view. An invalid index
    // clears the current row without scrolling.
    connect(model_.get(), &NavTreeModel::selectionChanged, this, [this](const QModelIndex& index) {
        syncingView_ = true;
        tv_->setCurrentIndex(index);
        if (index.isValid())
            tv_->scrollTo(index);
        syncingView_ = false;
    });
    connect(tv_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (syncingView_)
            return;
        // The node is read again from the index after ExpandNode. If it is not marked expanded,
        // the view's expansion is undone under the guard, so no CollapseNode follows.
        if (TreeNode* node = NavTreeModel::NodeAt(index)) {
            logic_->Navigation().ExpandNode(node);
            // A node that turned out to have nothing below it stays closed.
            TreeNode* again = NavTreeModel::NodeAt(index);
            if (again != nullptr && !again->Expanded()) {
                syncingView_ = true;
                tv_->collapse(index);
                syncingView_ = false;
            }
        }
    });
    connect(tv_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (syncingView_)
            return;
        if (TreeNode* node = NavTreeModel::NodeAt(index))
            logic_->Navigation().CollapseNode(node);
    });
    // Moving the current row by keyboard or mouse counts as a click for the logic. An index with
    // no node behind it is ignored.
    connect(tv_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (syncingView_)
                    return;
                TreeNode* node = NavTreeModel::NodeAt(current);
                if (node == nullptr)
                    return;
                logic_->Navigation().ClickNode(node);
            });
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // The same filter serves the whole application and the tree's viewport, so the
    // application-wide cases are checked first for every object.
    if (ApplicationEvent(watched, event))
        return true;
    if (watched == tv_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            pressPos_ = mouse->pos();
            // The press is passed on even where there is no row (a null node), so the copy logic
            // knows the press missed every node.
            logic_->Copy().MouseDown(NavTreeModel::NodeAt(tv_->indexAt(mouse->pos())));
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A press that wanders a pixel is still a click.
            if ((mouse->pos() - pressPos_).manhattanLength() < QApplication::startDragDistance())
                break;
            // DragOut returns true when it starts a drag. The move is then consumed so the view
            // does not also start a selection drag.
            if (logic_->Copy().DragOut((mouse->buttons() & Qt::LeftButton) != 0,
                                       (mouse->modifiers() & Qt::ControlModifier) != 0,
                                       [this](const std::string& text) { DragOut(text); }))
                return true;
            break;
        }
        // All drag events on the tree are consumed here, so the view's own drop handling never
        // runs; TreeDragEvent decides what is accepted.
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            TreeDragEvent(event);
            return true;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool frmMain::ApplicationEvent(QObject*, QEvent* event) {
    // The object an event goes to may be the browser engine's own, built without type
    // information: nothing here calls into it. Where the event happens is told by the position
    // and the focus, through this window's own widgets.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The window's history, not the page's own.
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::MouseButton button = mouse->button();
        // Only the back and forward buttons are taken. Every other press goes on to its target.
        if (button != Qt::BackButton && button != Qt::ForwardButton)
            return false;
        // Buttons pressed over another top-level window, such as the Find or user window, are left
        // to that window.
        if (QApplication::topLevelAt(mouse->globalPosition().toPoint()) != this)
            return false;
        if (button == Qt::BackButton)
            logic_->History().Back();
        else
            logic_->History().Forward();
        return true;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if ((wheel->modifiers() & Qt::ControlModifier) == 0)
            return false;
        const QPoint global = wheel->globalPosition().toPoint();
        // Ctrl+wheel zooms only while the pointer is over the visible page inside this window.
        // Each event moves one step, however large its delta.
        if (!TbxDetail1_->isVisible() ||
            !TbxDetail1_->rect().contains(TbxDetail1_->mapFromGlobal(global)) ||
            QApplication::topLevelAt(global) != this)
            return false;
        const int delta = wheel->angleDelta().y();
        if (delta != 0)
            Zoom(delta > 0 ? +1 : -1);
        // A horizontal Ctrl+wheel (delta 0) is also consumed without zooming, so the page does not
        // act on it.
        return true;
    }
    case QEvent::ShortcutOverride: {
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll))
            return false;
        QWidget* focus = QApplication::focusWidget();
        // Only focus inside this window counts; other windows keep their own Ctrl+A.
        if (focus == nullptr || !isAncestorOf(focus))
            return false;
        const bool inPage = focus == TbxDetail1_ || TbxDetail1_->isAncestorOf(focus);
        if (!inPage && !EditsText(focus))
            return false;
        event->accept(); // the page or the field selects all; no Save Group As
        return true;
    }
    default:
        return false;
    }
}

// Step +1 picks the first zoom step above the current factor, capped at 5.0; -1 picks the last one
// below, floored at 0.25; 0 resets to 1.0. The 0.001 margin absorbs a factor the engine returns
// not exactly equal to a step. For example, from 1.0 up gives 1.1 and down gives 0.9; from 0.95 up
// gives 1.0 and down gives 0.9.
void frmMain::Zoom(int step) {
    const double current = TbxDetail1_->zoomFactor();
    double factor = 1.0;
    if (step > 0) {
        factor = kZoomSteps[std::size(kZoomSteps) - 1];
        for (double candidate : kZoomSteps) {
            if (candidate > current + 0.001) {
                factor = candidate;
                break;
            }
        }
    } else if (step < 0) {
        factor = kZoomSteps[0];
        for (double candidate : kZoomSteps) {
            if (candidate < current - 0.001)
                factor = candidate;
        }
    }
    TbxDetail1_->setZoomFactor(factor);
    const QString key = ZoomKey();
    // Whole percents: the settings store keeps numbers as whole numbers.
    if (!key.isEmpty())
        settings_.Save("Zoom", key, QString::number(std::lround(factor * 100)));
}

// Runs after each page load. It reads the stored percent and divides by 100, so 33 gives 0.33. An
// unreadable value, a value outside the step range, or no key gives 1.0.
void frmMain::ApplyZoom() {
    const QString key = ZoomKey();
    double factor = 1.0;
    if (!key.isEmpty()) {
        bool ok = false;
        const double stored = settings_.Get("Zoom", key, "100").toString().toDouble(&ok) / 100;
        if (ok && stored >= kZoomSteps[0] && stored <= kZoomSteps[std::size(kZoomSteps) - 1])
            factor = stored;
    }
    // The factor is set only when it differs, so a page load at the right zoom changes nothing.
    if (std::abs(TbxDetail1_->zoomFactor() - factor) > 0.001)
        TbxDetail1_->setZoomFactor(factor);
}

QString frmMain::ZoomKey() const {
    // The key belongs to the catalog last displayed. No catalog, or one with an empty path, gives
    // an empty key, which the callers treat as "do not store".
    const CExplorerPricelist* catalog = logic_->Catalogs().Find(logic_->Display().LastCatalogKey());
    if (catalog == nullptr || catalog->Path().empty())
        return {};
    // A name that any path can have in the settings.
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(catalog->Path()),
                                                        QCryptographicHash::Sha1)
                                   .toHex()
                                   .left(16));
}

void frmMain::UpdateRecentMenu() {
    mnuRecent_->clear();
    const QStringList paths = recent_->Paths();
    for (const QString& path : paths) {
        QString text = path;
        // The & is doubled only in the shown text; the lambda keeps the real path to open.
        QAction* action = mnuRecent_->addAction(text.replace("&", "&&"), this, [this, path] {
            SetBusy(true);
            logic_->AddFile(path.toStdString(), false);
            SetBusy(false);
        });
        // A file that has gone stays listed, greyed, until newer ones push it out.
        action->setEnabled(QFileInfo::exists(path));
    }
    mnuRecent_->setEnabled(!paths.isEmpty());
}

// The window is brought forward even for an empty path, which only raises it.
void frmMain::HandOver(const QString& path) {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (!path.isEmpty())
        handOvers_ << path;
    TakeHandOvers();
}

void frmMain::TakeHandOvers() {
    if (handOvers_.isEmpty())
        return;
    // A dialog or a wait is using the catalogs: the catalog is added once it is over.
    if (logic_->InNestedLoop()) {
        // The check is retried every 300 ms until the nested loop has ended; queued paths wait
        // meanwhile.
        QTimer::singleShot(300, this, [this] { TakeHandOvers(); });
        return;
    }
    // The queue is emptied before the files are added, so paths handed over during the loads start
    // a new list and are not added twice.
    const QStringList paths = std::exchange(handOvers_, {});
    SetBusy(true);
    for (const QString& path : paths)
        logic_->AddFile(path.toStdString(), false);
    SetBusy(false);
}

bool frmMain::ReopenSession() {
    // Returns false when reopening is switched off or no catalogs were kept, and in that case
    // leaves the logic untouched.
    if (!recent_->ReopenSession())
        return false;
    const QStringList paths = recent_->Session();
    if (paths.isEmpty())
        return false;
    // The logic is reset before the kept catalogs are added one by one under a single busy
    // bracket.
    logic_->Reset();
    SetBusy(true);
    for (const QString& path : paths)
        logic_->AddFile(path.toStdString(), false);
    SetBusy(false);
    return true;
}

void frmMain::DragOut(const std::string& text) {
    auto* drag = new QDrag(tv_);
    // setMimeData gives the drag ownership of the data. exec returns only when the drop is over.
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

FocusedControl frmMain::ActiveControl() const {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr)
        return FocusedControl::Other;
    if (focus == tv_ || tv_->isAncestorOf(focus))
        return FocusedControl::Tree;
    // The page's focus proxy is also counted, since it can hold the focus without being the page's
    // child.
    if (focus == TbxDetail1_ || TbxDetail1_->isAncestorOf(focus) ||
        focus == TbxDetail1_->focusProxy())
        return FocusedControl::Detail;
    return FocusedControl::Other;
}

void frmMain::RunBlocking(const std::function<void()>& work) {
    zv::RunBlocking(this, work, [this](bool hold) { TbxDetail1_->HoldDocuments(hold); });
}

void frmMain::SetClipboardText(const std::string& text) {
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

// Only local files are taken from the URLs, so a drag of anything else yields an empty list.
void frmMain::TreeDragEvent(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    std::vector<std::string> files;
    if (drop->mimeData()->hasUrls()) {
        for (const QUrl& url : drop->mimeData()->urls()) {
            if (url.isLocalFile())
                files.push_back(url.toLocalFile().toStdString());
        }
    }
    // While the drag enters or moves, the drop is offered only for files that
    // CopyAndDrag::AcceptsDrop approves; a refused move means no Drop arrives.
    if (event->type() != QEvent::Drop) {
        // Only a drag that carries a catalog or a group file may drop here.
        if (CopyAndDrag::AcceptsDrop(files))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return;
    }
    // A Drop always hands its list to DropFiles, which decides what to open.
    drop->acceptProposedAction();
    logic_->Copy().DropFiles(files);
}

double frmMain::TwipsX() const {
    // Twips per pixel: pixels times this give twips, and twips divided by it give pixels.
    return TwipsPerPixelX(*this);
}

double frmMain::TwipsY() const {
    return TwipsPerPixelY(*this);
}

void frmMain::LoadSettings() {
    mntree_->setChecked(true);
    TbxDetail1_->Navigate("about:blank", nullptr);
    setWindowTitle(QString::fromUtf8(MainWindow::kTitle));
    // The split defaults to 3000 twips; a stored value under 200 is replaced by 2200.
    splitPos_ = StoredNumber(settings_.Get(kStartup, "Split", "3000"), "Split");
    if (splitPos_ < 200)
        splitPos_ = 2200;
    // Each value that cannot be applied is skipped; the window keeps its size for it.
    auto pixels = [this](const char* name, const char* fallback, bool vertical) -> int {
        bool ok = false;
        double twips = settings_.Get(kStartup, name, fallback).toString().toDouble(&ok);
        if (!ok || twips < -1e7 || twips > 1e7)
            return -1;
        return static_cast<int>(std::lround(twips / (vertical ? TwipsY() : TwipsX())));
    };
    // At 15 twips per pixel, the defaults 9630 by 7395 give 642 by 493, the same sizes used below
    // for an unusable width or height.
    int width = pixels("MainWidth", "9630", false);
    int height = pixels("MainHeight", "7395", true);
    int top = pixels("MainTop", "0", true);
    int left = pixels("MainLeft", "2415", false);
    width = width > 0 ? width : 642;
    height = height > 0 ? height : 493;
    // The window comes back where it was, and whole on the screen it opens on (a stored
    // place may be off a screen that is gone or smaller now).
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        width = std::min(width, available.width());
        height = std::min(height, available.height());
        // A negative top or left, whether stored or unreadable, means no stored place: the window
        // is neither clamped nor moved. Width is already within the screen, so the clamp's range
        // is never empty; on a screen 1920 wide from x 0, a width of 642 keeps left at or below
        // 1278.
        if (top >= 0 && left >= 0) {
            left = std::clamp(left, available.left(), available.right() - width + 1);
            top = std::clamp(top, available.top(), available.bottom() - height + 1);
        }
    }
    resize(width, height);
    if (top >= 0 && left >= 0)
        move(left, top);
    // Kept for ShowStored: 1 minimized, 2 maximized, anything else normal.
    storedState_ = static_cast<int>(
        StoredNumber(settings_.Get(kStartup, "MWindowState", "0"), "MWindowState"));
    logic_->SetLastPath(settings_.Get(kStartup, "LastPath", "").toString().toStdString());
    // ToolbarVis and StatusVis are saved as "-1" or "0" by SaveWindowSettings and read back as
    // Booleans here.
    bool toolbar = StoredBoolean(settings_.Get(kStartup, "ToolbarVis", "1"), "ToolbarVis");
    mnuTbr_->setChecked(toolbar);
    Toolbar1_->setVisible(toolbar);
    bool status = StoredBoolean(settings_.Get(kStartup, "StatusVis", "1"), "StatusVis");
    mnusbr_->setChecked(status);
    statusBar()->setVisible(status);
    UpdateRecentMenu();
    // Menus and buttons take their first states only after everything above is in place.
    logic_->EnableButtons();
    logic_->UpdateViewsMenu(nullptr, true);
}

void frmMain::ShowStored() {
    switch (storedState_) {
    case 1:
        showMinimized();
        break;
    case 2:
        showMaximized();
        break;
    default:
        show();
        // KeepOnScreen runs twice: once now, and again when the frame is known, unless the user
        // has minimized or maximized the window meanwhile.
        KeepOnScreen();
        // A window manager adds its frame a moment after the window appears.
        QTimer::singleShot(300, this, [this] {
            if (!isMinimized() && !isMaximized())
                KeepOnScreen();
        });
    }
}

void frmMain::KeepOnScreen() {
    QScreen* shown = screen();
    if (shown == nullptr)
        return;
    // Now that the frame is known, the whole window, frame and all, fits the screen.
    const QRect available = shown->availableGeometry();
    const QRect frame = frameGeometry();
    if (available.contains(frame))
        return;
    // margins is the frame's extra size over the inside; the inside is shrunk so that frame and
    // inside fit together. For example, with 1920 by 1040 available and an inside of 1280 by 1070
    // in a frame of 1300 by 1100, margins are 20 by 30, the inside becomes 1280 by 1010, and the
    // frame's top is clamped to 0.
    const QSize margins = frame.size() - size();
    const QSize inner = size().boundedTo(available.size() - margins);
    resize(inner);
    const int width = inner.width() + margins.width();
    const int height = inner.height() + margins.height();
    move(std::clamp(frame.x(), available.left(), available.right() - width + 1),
         std::clamp(frame.y(), available.top(), available.bottom() - height + 1));
}

void frmMain::SaveWindowSettings() {
    // Place and size are saved only for a normal window, so after minimizing or maximizing the
    // last normal geometry is what comes back.
    int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    settings_.Save(kStartup, "MWindowState", QString::number(state));
    settings_.Save(kStartup, "Split", QString::number(splitPos_));
    if (state == 0) {
        // Stored as they are restored: the place of the frame (what move() sets) and the
        // size of the inside (what resize() sets); anything else creeps on every start.
        const QPoint place = frameGeometry().topLeft();
        const QSize size = geometry().size();
        settings_.Save(kStartup, "MainTop", QString::number(std::lround(place.y() * TwipsY())));
        settings_.Save(kStartup, "MainLeft", QString::number(std::lround(place.x() * TwipsX())));
        settings_.Save(kStartup, "MainWidth",
                       QString::number(std::lround(size.width() * TwipsX())));
        settings_.Save(kStartup, "MainHeight",
                       QString::number(std::lround(size.height() * TwipsY())));
    }
    settings_.Save(kStartup, "StatusVis", statusBar()->isVisible() ? "-1" : "0");
    settings_.Save(kStartup, "ToolbarVis", Toolbar1_->isVisible() ? "-1" : "0");
}

// Keeps the tree and the page each at least 100 twips wide. In a narrower window, a split outside
// 0 to the width falls back to half the width. For example, with an inside of 9000 twips, a split
// of 8950 becomes 8900.
void frmMain::ClampSplit() {
    const long inner = std::lround(client_->width() * TwipsX());
    if (splitPos_ < 100)
        splitPos_ = 100;
    if (inner - splitPos_ < 100)
        splitPos_ = inner - 100;
    if (splitPos_ < 0 || splitPos_ > inner)
        splitPos_ = std::lround(inner / 2.0);
}

void frmMain::ApplySplit() {
    // Minimized or with the tree hidden, the widths mean nothing, and the stored split is left as
    // it is.
    if (isMinimized() || tv_->isHidden())
        return;
    ClampSplit();
    // Twips become pixels for the tree, and the page gets the rest, at least 1 pixel; at 15 twips
    // per pixel, 3000 twips give a 200-pixel tree.
    const int tree = static_cast<int>(std::lround(splitPos_ / TwipsX()));
    splitter_->setSizes({tree, std::max(1, splitter_->width() - tree)});
}

void frmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The splitter has its real width only now.
    ApplySplit();
}

// The Find window is created on first use, parented to this window, and then reused and brought
// forward on each later call. Nothing happens when the logic allows no search.
void frmMain::Find() {
    if (!logic_->CanFind())
        return;
    if (!find_)
        find_ = new frmFind(*logic_, this);
    find_->show();
    find_->raise();
    find_->activateWindow();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Nothing here asks a question or fails the close; every step goes on after an error.
    try {
        SaveWindowSettings();
    } catch (const std::exception& e) {
        qCWarning(lcDiagnostic) << "saving the window settings:" << e.what();
    }
    try {
        QStringList session;
        // Catalogs are counted from 1, so the loop runs from 1 to Count inclusive.
        for (size_t i = 1; i <= logic_->Catalogs().Count(); ++i)
            session << QString::fromStdString(logic_->Catalogs().Item(i).Path());
        recent_->SetSession(session);
    } catch (const std::exception& e) {
        qCWarning(lcDiagnostic) << "keeping the open catalogs for the next start:" << e.what();
    }
    user_->close();
    if (find_)
        find_->close(); // a running search is told to stop before the catalogs go
    // The window is hidden before the slower clean-up, so the user does not see it linger while
    // catalogs and processes end.
    hide();
    logic_->ClearPricelists(); // each catalog deletes its support directory
    help_->CloseHelp();
    TbxDetail1_->stop();
    // Help windows and anything else started from here end with the program; the browser
    // engine's own helper processes are ended by the engine itself.
    KillChildProcesses(::getpid(), 1500, {"QtWebEngineProc"});
    event->accept();
}

void frmMain::ShowCatalogHelp() {
    // Nothing is shown when no catalog is open or the current one names no help file. A catalog
    // path with no folder uses the current directory ".".
    const CExplorerPricelist* catalog =
        logic_->Catalogs().Count() > 0 ? logic_->CurrentCatalog() : nullptr;
    if (catalog == nullptr || catalog->HelpFile().empty())
        return;
    const std::string folder = DirectoryOfPath(catalog->Path());
    help_->ShowCatalogHelp(QString::fromStdString(folder.empty() ? "." : folder),
                           QString::fromStdString(catalog->HelpFile()));
}

MessageAnswer frmMain::ShowMessage(const std::string& text, MessageButtons buttons,
                                   MessageIcon icon, const std::string& title) {
    QMessageBox box(this);
    box.setWindowTitle(QString::fromStdString(title));
    // Messages carry paths and text from catalogs and group files, shown as they are.
    box.setTextFormat(Qt::PlainText);
    // Windows line ends are turned into single line breaks, so no stray characters show in the
    // box.
    box.setText(QString::fromStdString(text).replace("\r\n", "\n"));
    switch (icon) {
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // No is the default, so Enter alone never confirms.
        box.setDefaultButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // The pointer is an arrow while a person answers.
    if (busyDepth_ > 0)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    int answer = box.exec();
    if (busyDepth_ > 0)
        QApplication::restoreOverrideCursor();
    // An Ok box always answers Ok. For Yes/No, anything but Yes, closing the box included, answers
    // No.
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

std::optional<std::string> frmMain::AskOpenPath(const FileDialogRequest& request) {
    // The dialog opens at the last chosen file. A cancelled dialog returns nothing and keeps that
    // file.
    QString path = QFileDialog::getOpenFileName(this, QString::fromStdString(request.title),
                                                lastDialogPath_, DialogFilter(request.filter));
    if (path.isEmpty())
        return std::nullopt;
    lastDialogPath_ = path;
    return path.toStdString();
}

std::optional<std::string> frmMain::AskSavePath(const FileDialogRequest& request) {
    QString start = QString::fromStdString(request.initialDir);
    if (!request.fileName.empty())
        start += "/" + QString::fromStdString(request.fileName);
    // The program asks about replacing files itself.
    QString path = QFileDialog::getSaveFileName(this, QString::fromStdString(request.title), start,
                                                DialogFilter(request.filter), nullptr,
                                                QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

// Calls nest: only the first true sets the wait cursor and only the matching last false restores
// it. For example, true, true, false keeps the wait cursor, and the next false restores it; a
// false with no open bracket is ignored.
void frmMain::SetBusy(bool busy) {
    if (busy) {
        if (busyDepth_++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyDepth_ > 0 && --busyDepth_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

void frmMain::ShowStatus(const std::string& text) {
    // A plain status message replaces any progress shown.
    Progress_->setVisible(false);
    simpleText_->setText(QString::fromStdString(text));
}

void frmMain::ShowCaption(const std::string& text) {
    setWindowTitle(QString::fromStdString(text));
}

void frmMain::Diagnostic(const std::string& text) {
    qCWarning(lcDiagnostic).noquote() << QString::fromStdString(text);
}

void frmMain::ProcessEvents() {
    // Painting and timers run; input waits, so that nothing is clicked half way through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmMain::SaveStartupSetting(const std::string& name, const std::string& value) {
    settings_.Save(kStartup, QString::fromStdString(name), QString::fromStdString(value));
    // Each catalog or group opened becomes the newest recent entry.
    if (name == "LastPath") {
        // The menu is rebuilt so the new path shows at once.
        recent_->Add(QString::fromStdString(value));
        UpdateRecentMenu();
    }
}

void frmMain::SetTreeVisible(bool visible) {
    // When the tree is shown again, the stored split is applied, since ApplySplit skipped it while
    // the tree was hidden.
    tv_->setVisible(visible);
    mntree_->setChecked(visible);
    if (visible)
        ApplySplit();
}

void frmMain::MenusChanged() {
    if (mnuSave_ == nullptr)
        return; // still building the window
    // All enabled and visible states come from the logic's one Buttons record; menu items and
    // toolbar buttons that match read the same field.
    const MainWindow::Buttons& b = logic_->ButtonStates();
    mnuSave_->setEnabled(b.save);
    mnuSaveAs_->setEnabled(b.saveAs);
    mnuprint_->setEnabled(b.print);
    mnuRemove_->setEnabled(b.remove);
    mnuCopy_->setEnabled(b.copy);
    mnuSpecial_->setEnabled(b.copySpecial);
    mnuFind_->setEnabled(b.find);
    QString last = QString::fromStdString(logic_->LastPath());
    mnulast_->setText(last.replace("&", "&&"));
    mnulast_->setVisible(b.lastPathVisible);
    mnulastspc_->setVisible(b.lastPathVisible);
    mnuCustom_->setVisible(b.customHelpVisible);
    mnuCustom_->setText(QString::fromStdString(b.customHelpCaption));
    tbOpen_->setEnabled(mnuOpen_->isEnabled());
    tbSave_->setEnabled(b.save);
    tbCopy_->setEnabled(b.copy);
    tbPrint_->setEnabled(b.print);
    tbFind_->setEnabled(b.find);
    mnuBack_->setEnabled(b.back);
    mnuForward_->setEnabled(b.forward);
    tbBack_->setEnabled(b.back);
    tbForward_->setEnabled(b.forward);
    const auto& menu = logic_->ViewsMenu();
    // Index 0 is the separator, so only its visibility is set; the other entries also take their
    // caption, with & doubled, and their check mark from the logic.
    for (size_t i = 0; i < menu.size(); ++i) {
        if (i > 0) {
            mnuviews_[i]->setText(QString::fromStdString(menu[i].caption).replace("&", "&&"));
            mnuviews_[i]->setChecked(menu[i].checked);
        }
        mnuviews_[i]->setVisible(menu[i].visible);
    }
}

void frmMain::StartMiscTimer(int milliseconds) {
    // Restarts the single-shot timer; a pending timeout is dropped.
    tmrMisc_.start(milliseconds);
}

void frmMain::ShowPickList(const std::vector<PickEntry>& entries,
                           const std::function<void(size_t)>& choose) {
    // The list is modal; the dialog calls choose with the index of the entry picked.
    frmSelect dialog(entries, choose, this);
    dialog.exec();
}

} // namespace zv
