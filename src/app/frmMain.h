#pragma once

#include "window/MainWindow.h"
#include "window/Shell.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QToolBar;
class QTreeView;

namespace zv {

class AppSettings;
class BrowserPane;
class HelpLauncher;
class NavTreeModel;
class PageFindBar;
class RecentFiles;
class frmFind;
class frmUser;

// The main window: the navigation tree, the splitter and the detail pane, the menus, toolbar
// and status bar. Its logic is MainWindow's; this class is its screen and its person.
class frmMain : public QMainWindow, public Shell {
    Q_OBJECT

  public:
    // Runs the window's load step; throws std::runtime_error when a stored setting cannot be
    // applied.
    frmMain(AppSettings& settings, const std::string& tempDir, QWidget* parent = nullptr);
    ~frmMain() override;

    // Shows the window in the state it was left in.
    void ShowStored();
    // Moves and shrinks the window so that all of it is on its screen.
    void KeepOnScreen();

    MainWindow& Logic() { return *logic_; }
    // A later start of the viewer handed over `path` (empty: nothing to open): the window
    // comes to the front and adds the catalog once no dialog is open.
    void HandOver(const QString& path);
    // Opens the catalogs of the last session when the person asked for that.
    bool ReopenSession();
    PageFindBar& FindBar() { return *findBar_; }
    BrowserPane& Detail() { return *TbxDetail1_; }
    QTreeView& Tree() { return *tv_; }
    long SplitPos() const { return splitPos_; }

    // Shell
    MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons, MessageIcon icon,
                              const std::string& title) override;
    std::optional<std::string> AskOpenPath(const FileDialogRequest& request) override;
    std::optional<std::string> AskSavePath(const FileDialogRequest& request) override;
    void SetBusy(bool busy) override;
    void ShowStatus(const std::string& text) override;
    void ShowCaption(const std::string& text) override;
    void Diagnostic(const std::string& text) override;
    void ProcessEvents() override;
    void SaveStartupSetting(const std::string& name, const std::string& value) override;
    void SetTreeVisible(bool visible) override;
    void MenusChanged() override;
    void StartMiscTimer(int milliseconds) override;
    void ShowPickList(const std::vector<PickEntry>& entries,
                      const std::function<void(size_t)>& choose) override;
    FocusedControl ActiveControl() const override;
    void SetClipboardText(const std::string& text) override;
    void RunBlocking(const std::function<void()>& work) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();
    // Runs the drag of a node out of the tree, offering its text.
    void DragOut(const std::string& text);
    // Help, the current catalog's own help item: a new help window on each click.
    void ShowCatalogHelp();
    void CreateMenus();
    void CreateToolbar();
    void LoadSettings();
    void SaveWindowSettings();
    void ClampSplit();
    // Gives the tree the stored split.
    void ApplySplit();
    void ConnectTree();
    // Catches, for the whole window: the mouse's back and forward buttons, Ctrl+wheel over
    // the page (zoom), and Ctrl+A where the person means Select All.
    bool ApplicationEvent(QObject* watched, QEvent* event);
    void CreateNavigation(QMenu* view);
    void UpdateRecentMenu();
    // The zoom of the page: a step in or out, or 0 for 100 %; kept per catalog.
    void Zoom(int step);
    void ApplyZoom();
    QString ZoomKey() const;
    void TakeHandOvers();
    // Edit, Find: shows the search window, loading it the first time.
    void Find();
    void TreeDragEvent(QEvent* event);
    // Twips per pixel of this screen, horizontally and vertically.
    double TwipsX() const;
    double TwipsY() const;

    AppSettings& settings_;
    std::string tempDir_;
    QWidget* client_ = nullptr;
    QTreeView* tv_ = nullptr;
    QSplitter* splitter_ = nullptr;
    BrowserPane* TbxDetail1_ = nullptr;
    QToolBar* Toolbar1_ = nullptr;
    QLabel* simpleText_ = nullptr;
    QProgressBar* Progress_ = nullptr;
    std::unique_ptr<MainWindow> logic_;
    // Listens to the logic's tree, so it goes before logic_ (members die in reverse order,
    // before Qt deletes the window's children), also when the constructor throws.
    std::unique_ptr<NavTreeModel> model_;
    std::unique_ptr<frmUser> user_;
    QPointer<frmFind> find_; // deletes itself when closed
    QTimer tmrMisc_;

    QAction* mnuOpen_ = nullptr;
    QAction* mnuAdd_ = nullptr;
    QAction* mnuRemove_ = nullptr;
    QAction* mnuSave_ = nullptr;
    QAction* mnuSaveAs_ = nullptr;
    QAction* mnuprint_ = nullptr;
    QAction* mnulast_ = nullptr;
    QAction* mnulastspc_ = nullptr;
    QAction* mnuExit_ = nullptr;
    QAction* mnuCopy_ = nullptr;
    QAction* mnuSpecial_ = nullptr;
    QAction* mnuFind_ = nullptr;
    QAction* mntree_ = nullptr;
    QAction* mnuTbr_ = nullptr;
    QAction* mnusbr_ = nullptr;
    std::array<QAction*, MainWindow::kViewMenuItems> mnuviews_{};
    QAction* mnuContents_ = nullptr;
    QAction* mnuCustom_ = nullptr;
    QAction* mnuAbout_ = nullptr;
    QAction* tbOpen_ = nullptr;
    QAction* tbSave_ = nullptr;
    QAction* tbPrint_ = nullptr;
    QAction* tbFind_ = nullptr;
    QAction* tbCopy_ = nullptr;
    QAction* mnuBack_ = nullptr;
    QAction* mnuForward_ = nullptr;
    QAction* tbBack_ = nullptr;
    QAction* tbForward_ = nullptr;
    QMenu* mnuRecent_ = nullptr;
    QAction* mnuReopen_ = nullptr;
    PageFindBar* findBar_ = nullptr;
    std::unique_ptr<RecentFiles> recent_;
    QStringList handOvers_;

    long splitPos_ = 3000; // twips: the tree pane's width
    QPoint pressPos_;      // where the last press on the tree was
    HelpLauncher* help_ = nullptr;
    int storedState_ = 0;      // 0 normal, 1 minimised, 2 maximised
    bool syncingView_ = false; // the view follows the tree; its signals are not the user's
    int busyDepth_ = 0;
    QString lastDialogPath_;
};

} // namespace zv
