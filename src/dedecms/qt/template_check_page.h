#pragma once
// Page 8 of `vipjj`: the template checker. Files and folders dropped or chosen are checked on a thread of
// their own (with progress, cancellable); a pasted snippet is checked as it is typed. Selecting a finding
// shows the lines around it with the spot marked.

#include <QObject>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "dedecms/template_files.h"
#include "ui/tool_page.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrin::dedecms {

class TemplateCheckPage : public QObject {
    Q_OBJECT
public:
    static constexpr ui::ToolPage kPage = ui::ToolPage::TemplateCheck;

    explicit TemplateCheckPage(ui::ToolPageContext& ctx);
    ~TemplateCheckPage() override;

    // Checks the template files these paths stand for, replacing the list; a running check is cancelled.
    void checkPaths(const std::vector<std::filesystem::path>& paths);
    void chooseFiles();
    void chooseFolder();
    void cancel();
    bool running() const { return m_running; }

    QTreeWidget* findings() const { return m_list; }
    QTreeWidget* snippetFindings() const { return m_snippetList; }
    QPlainTextEdit* pasteBox() const { return m_paste; }
    QPlainTextEdit* context() const { return m_context; }
    QString status() const;

signals:
    void checkFinished();

private:
    struct Run {
        std::atomic<bool> cancelled{false};
    };

    void build();
    void stopThread();
    void addReport(const FileReport& report);
    void showProgress(std::size_t done, std::size_t total);
    void finish(bool cancelled, std::size_t missing);
    void checkSnippet();
    void showFileContext(QTreeWidgetItem* item);
    void showSnippetContext(QTreeWidgetItem* item);
    void showContext(const std::string& bytes, Encoding enc, const Finding& f);
    void updateStatus();
    CheckOptions options() const;
    void chooseVersion(int index);

    ui::WidgetForm& m_form;
    std::filesystem::path m_programFolder;
    ui::Platform& m_platform;
    QWidget* m_pageWidget = nullptr;
    QTreeWidget* m_list = nullptr;
    QTreeWidget* m_snippetList = nullptr;
    QPlainTextEdit* m_paste = nullptr;
    QPlainTextEdit* m_context = nullptr;
    QComboBox* m_encoding = nullptr;
    QComboBox* m_version = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_status = nullptr;
    std::vector<Finding> m_snippet;
    std::vector<FileReport> m_reports;
    std::shared_ptr<Run> m_run;
    std::thread m_thread;
    bool m_running = false;
    std::size_t m_fileCount = 0;
    QString m_runNote;
    std::vector<std::filesystem::path> m_inputs;
};

// Builds the page into ctx's form and wires it; the page object lives as long as the page widget.
TemplateCheckPage* setUpTemplateCheckPage(ui::ToolPageContext& ctx);

}  // namespace tavrin::dedecms
