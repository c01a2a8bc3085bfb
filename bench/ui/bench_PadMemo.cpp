// Speed of the editor on a 200,000-line page: loading, typing at the end,
// moving the caret to the middle, reading the text for a save and repainting
// with line numbers on. Run by hand: build/bench/ui/bench_PadMemo.
#include "PageText.h"
#include "controls/PadMemo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

constexpr int PageLines = 200000;

const QString &Page()
{
    static const QString text = MakePageText(PageLines);
    return text;
}

// A memo as a page shows it: window-sized, wrapping, with line numbers.
void ShowLikeAPage(TPadMemo &memo)
{
    memo.resize(900, 700);
    memo.SetMemoWordWrap(true);
    memo.SetShowLineNumbers(true);
    memo.show();
}

// One shown memo, loaded once, shared by the measurements that need a page.
TPadMemo &LoadedMemo()
{
    static TPadMemo *memo = [] {
        auto *m = new TPadMemo;
        ShowLikeAPage(*m);
        m->SetText(Page());
        QApplication::processEvents();
        return m;
    }();
    return *memo;
}

void BM_LoadPage(benchmark::State &state)
{
    const QString &text = Page();
    TPadMemo memo;
    ShowLikeAPage(memo);
    for (auto _ : state) {
        memo.SetText(text);
        memo.repaint();
    }
    state.counters["chars"] = text.size();
}

// The UI thread's share when the document is built on a worker thread.
void BM_AdoptBuiltPage(benchmark::State &state)
{
    const QString &text = Page();
    TPadMemo memo;
    ShowLikeAPage(memo);
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = TPadMemo::BuildDocument(text, memo.font());
        state.ResumeTiming();
        memo.AdoptDocument(std::move(doc));
        memo.repaint();
    }
}

void BM_TypeAtEnd(benchmark::State &state)
{
    TPadMemo &memo = LoadedMemo();
    memo.SetSelStart(memo.GetTextLen());
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&memo, &press);
        memo.repaint();
        memo.viewport()->repaint();
    }
}

void BM_CaretToMiddleAndSelStart(benchmark::State &state)
{
    TPadMemo &memo = LoadedMemo();
    const int middle = memo.GetTextLen() / 2;
    int flip = 0;
    for (auto _ : state) {
        memo.SetSelStart(middle + (flip++ & 1) * 31);
        benchmark::DoNotOptimize(memo.SelStart());
        memo.viewport()->repaint();
    }
}

void BM_CaretLineDown(benchmark::State &state)
{
    TPadMemo &memo = LoadedMemo();
    memo.SetSelStart(memo.GetTextLen() / 2);
    int flip = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, (flip++ & 1) ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&memo, &press);
        benchmark::DoNotOptimize(memo.SelStart());
        memo.viewport()->repaint();
    }
}

void BM_TextForSave(benchmark::State &state)
{
    TPadMemo &memo = LoadedMemo();
    for (auto _ : state)
        benchmark::DoNotOptimize(memo.Text());
}

void BM_RepaintWithLineNumbers(benchmark::State &state)
{
    TPadMemo &memo = LoadedMemo();
    memo.SetSelStart(memo.GetTextLen() / 2);
    for (auto _ : state)
        memo.repaint();
}

} // namespace

BENCHMARK(BM_LoadPage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AdoptBuiltPage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TypeAtEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaretToMiddleAndSelStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaretLineDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextForSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintWithLineNumbers)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
