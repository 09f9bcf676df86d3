// One keystroke in a builder field: the builder run, the output box written and read back, the clipboard set.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>

#include "tags/builders.h"
#include "tags/qt/tag_page_widgets.h"
#include "ui/qt_platform.h"

using namespace tavrin;

namespace {

// Names the root before the WidgetForm is built on it; root is declared before form, so it already
// exists when form's initializer runs.
QWidget* namedRoot(QWidget* w) {
    w->setObjectName("page");
    return w;
}

struct HomePage {
    QWidget root;
    ui::WidgetForm form{namedRoot(&root)};
    ui::QtPlatform platform;
    HomePage() {
        // Builds the Home tag page under the root named "page", with metrics of the application
        // font.
        tags::buildTagPage(tags::TagPage::Home, form, "page", QFontMetrics(QApplication::font()), platform);
    }
};

void BM_ArticleListBuilderOnly(benchmark::State& state) {
    tags::ArticleListFields f;
    f.typeId = "5";
    f.row = "10";
    f.date = 3;
    f.imageLink = true;
    // The builder alone, with no widgets, is the reference for the keystroke figure.
    for (auto _ : state) benchmark::DoNotOptimize(tags::buildArticleList(f, false));
}
BENCHMARK(BM_ArticleListBuilderOnly);

void BM_KeystrokeInArticleListField(benchmark::State& state) {
    HomePage page;
    int n = 0;
    // The text cycles 1, 2, … 99, 0, so each setText differs from the previous one and the builder
    // runs on every keystroke.
    for (auto _ : state) page.form.setText("调用条数数量", std::to_string(++n % 100));
}
BENCHMARK(BM_KeystrokeInArticleListField)->Unit(benchmark::kMicrosecond);

void BM_CatalogueClick(benchmark::State& state) {
    HomePage page;
    for (auto _ : state) page.form.click("友情连接");
}
BENCHMARK(BM_CatalogueClick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Offscreen is set only when no platform is given, so a real display can still be chosen
    // through the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
