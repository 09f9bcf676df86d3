#pragma once
// Page 5 of `vipjj`: the batch file renamer. Rule pages above, the file list with its toolbar and status bar
// below. The rules and the runs on disk are plain logic; this page feeds them from its controls and shows
// their results row by row.

#include <QObject>
#include <array>
#include <filesystem>
#include <vector>

#include "renamer/rename_run.h"
#include "renamer/renamer_settings.h"
#include "ui/tool_page.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrin::ui {
class StatusPanes;
}

namespace tavrin::renamer {

class RenamerPage : public QObject {
    Q_OBJECT
public:
    enum Tool { SelectFolder = 0, AddFiles = 1, Undo = 3, Preview = 4, StartRename = 5, Help = 7 };
    static constexpr int kToolCount = 8;

    explicit RenamerPage(ui::ToolPageContext& ctx);

    // Runs on every change of the current tools page; works only for this page.
    void setUpPage(int vipjjPage);

    void addFiles();
    void addFolder(const std::filesystem::path& folder = {});  // empty: ask for one
    void dropPaths(const std::vector<std::filesystem::path>& paths);
    void deleteSelectedRows();
    void clearList();
    void selectAll();
    void refreshPreview(bool allRows);
    void toolClicked(int index);
    void renameRun();
    void undoRun();

    // Sets the enabled states of the context menu as for a right click; returns it.
    QMenu* prepareContextMenu();

    const std::vector<FileRow>& rows() const { return m_rows; }
    QTreeWidget* list() const { return m_list; }
    QAction* tool(int index) const { return m_tools[static_cast<std::size_t>(index)]; }
    QString paneText(int pane) const;
    RuleSettings currentSettings() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildRulePages();
    void buildList();
    void wireRules();
    void updateGeneralStates();
    void updateInsertStates();
    void appendRows(std::vector<FileRow> rows);
    void clearStatusCells();
    // `why`: the reason a row failed, shown as the status cell's tool tip.
    void setStatus(QTreeWidgetItem* item, const char* text, bool ok, const std::string& why = {});
    void refreshStatus();
    void markConflicts();
    void setRunButtons(bool preview, bool start);
    void showProgress(std::size_t done, std::size_t total);
    void applySettingsToList();
    void updateUndo();
    // Once per session: an interrupted batch found in the journal is named, and finished or rolled back as
    // the user chooses.
    void offerRecovery();

    ui::WidgetForm& m_form;
    ui::Platform& m_platform;
    std::filesystem::path m_programFolder;
    RenamerSettings m_settings;
    std::vector<FileRow> m_rows;
    QWidget* m_pageWidget = nullptr;  // the Form may be gone while the page's widgets are destroyed
    QTreeWidget* m_list = nullptr;
    QToolBar* m_toolBar = nullptr;
    ui::StatusPanes* m_status = nullptr;
    QMenu* m_menu = nullptr;
    std::array<QAction*, kToolCount> m_tools{};
    QAction* m_menuPreview = nullptr;
    QAction* m_menuAddFolder = nullptr;
    QAction* m_menuAddFiles = nullptr;
    QAction* m_menuFilter = nullptr;
    QAction* m_menuDelete = nullptr;
    QAction* m_menuClear = nullptr;
    QAction* m_menuSelectAll = nullptr;
    int m_lastProgressBlocks = -1;
    std::size_t m_conflicts = 0;  // rows marked 名称冲突
    bool m_recoveryOffered = false;
};

// Builds the page into ctx's form and wires it; the page object lives as long as the page widget.
RenamerPage* setUpRenamerPage(ui::ToolPageContext& ctx);

}  // namespace tavrin::renamer
