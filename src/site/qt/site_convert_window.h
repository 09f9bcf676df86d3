#pragma once
// 整站转换: the whole-site move to UTF-8 in a window opened from the transcoding tab. The user picks the
// site folder, the database dumps and the output folder; a plan is made and shown before anything is
// written; the run shows its progress and ends with the report and its check. Plan and run work on a thread
// of their own; the window cannot be closed while they do.

#include <QDialog>
#include <filesystem>
#include <memory>
#include <thread>

#include "site/site_convert.h"
#include "ui/tool_page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tavrin::site {

class SiteConvertWindow : public QDialog {
    Q_OBJECT
public:
    SiteConvertWindow(ui::Platform& platform, QWidget* parent = nullptr);
    ~SiteConvertWindow() override;

    void setSiteFolder(const std::filesystem::path& folder);
    void addDumps(const std::vector<std::filesystem::path>& files);
    void setOutputFolder(const std::filesystem::path& folder);
    void setEncoding(SiteEncoding encoding);
    void setScaleLengths(bool on);

    // Reads the site and the dumps and shows what the run would do.
    void makePlan();
    // Runs the plan shown (only after makePlan succeeded, with nothing changed since).
    void start();
    bool busy() const { return m_busy; }
    bool canStart() const;
    QString shownText() const;
    QString status() const;

signals:
    void planShown(bool ok);
    void runFinished(bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void build();
    SiteOptions options() const;
    void inputsChanged();
    void setBusy(bool on);
    void showProgress(const QString& what, double fraction);
    SiteProgress progressReporter();
    void joinWorker();

    ui::Platform& m_platform;
    QComboBox* m_encoding = nullptr;
    QLineEdit* m_site = nullptr;
    QListWidget* m_dumps = nullptr;
    QLineEdit* m_out = nullptr;
    QCheckBox* m_lengths = nullptr;
    QPushButton* m_planButton = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_reportButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPlainTextEdit* m_text = nullptr;
    std::unique_ptr<SitePlan> m_plan;  // the plan shown, while it still matches the inputs
    std::thread m_worker;
    bool m_busy = false;
    bool m_planRun = false;  // the plan shown has been run
    int m_lastPercent = -1;
};

// Adds the 整站转换 button to the transcoding tab; it opens the window.
void setUpSiteConversion(ui::ToolPageContext& ctx);

}  // namespace tavrin::site
