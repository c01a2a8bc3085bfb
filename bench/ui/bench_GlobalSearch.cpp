// Speed of the search bar over a large program directory:
//   many  — 1,000 pages of about 10 KB each;
//   large — one page of about 10 MB (and a small second page).
// For each: one key typed into the search field until the window has
// re-filtered and painted (the first key, then keys that reuse the page
// copies, a key no page matches, and a key after one page changed), one
// step to the next match (Enter), the time the upper-cased copies of the
// pages take to make while the window idles after the bar opened, and the
// memory they take. Each case runs in a process of its own.
// Run by hand: build/bench/ui/bench_GlobalSearch [many|large]
// (offscreen unless DISPLAY is set).
#include "PageText.h"
#include "WindowBench.h"
#include "mainwindow/GlobalSearch.h"
#include "mainwindow/SearchBar.h"
#include "mainwindow/SearchTextCache.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// One key into the field as the keyboard sends it, until the window has
// handled it and painted.
qint64 TimeKey(TMainForm &form, QWidget *field, int key, const QString &text)
{
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
    form.repaint();
    return t.nsecsElapsed();
}

qint64 TypeChar(TMainForm &form, QWidget *field, QChar ch)
{
    return TimeKey(form, field, Qt::Key_unknown, QString(ch));
}

qint64 Backspace(TMainForm &form, QWidget *field)
{
    return TimeKey(form, field, Qt::Key_Backspace, QString());
}

void RunCase(const QString &name)
{
    const bool many = name == QLatin1String("many");
    QTemporaryDir dir;
    const QString dataDir = dir.filePath(QStringLiteral("Data"));
    const int pages = many ? 1000 : 2;
    const QString text = MakePageText(many ? 212 : 200000);
    for (int i = 0; i < pages; ++i)
        WritePage(dataDir, i, QStringLiteral("第%1页").arg(i + 1),
                  many || i == 0 ? text : QStringLiteral("a small page\r\n"));
    std::printf("== %s: %d page(s), largest page file %.1f KB, platform %s\n", qPrintable(name), pages,
                (text.size() * 2 + 40) / 1024.0, qPrintable(QGuiApplication::platformName()));

    TBenchProgram program;
    program.Start(dir.path());
    TMainForm *form = program.Form.get();

    TGlobalSearch *search = form->GlobalSearch();
    QLineEdit *field = search->Bar()->Field();
    const qint64 rssBefore = StatusKB("VmRSS");
    {
        QElapsedTimer t;
        t.start();
        form->findChild<QAction *>(QStringLiteral("GlobalSearchAction"))->trigger();
        form->repaint();
        std::printf("open the bar: %.2f ms\n", Ms(t.nsecsElapsed()));
    }

    {
        // The copies are made while the window idles, in short slices: the
        // longest pass through the event loop is the longest the window
        // does not answer.
        QElapsedTimer total;
        total.start();
        std::vector<qint64> passes;
        while (search->TextCache().Count() < form->Pages().PageCount()) {
            QElapsedTimer t;
            t.start();
            QApplication::processEvents();
            passes.push_back(t.nsecsElapsed());
        }
        std::printf("copies of %d pages made while idle: %.1f ms in all, longest pass %.2f ms; memory +%lld KB\n",
                    search->TextCache().Count(), Ms(total.nsecsElapsed()),
                    Ms(*std::max_element(passes.begin(), passes.end())), StatusKB("VmRSS") - rssBefore);
    }
    const qint64 first = TypeChar(*form, field, u'f');
    std::printf("first key: %.2f ms\n", Ms(first));

    // Keys that keep matching: "fox" is on every line of every big page,
    // "第1行" narrows to fewer places; each word is typed and taken back.
    std::vector<qint64> keys;
    std::vector<qint64> backs;
    const qint64 buildsBefore = search->TextCache().Builds();
    for (int round = 0; round < (many ? 10 : 5); ++round) {
        for (const QString &word : {QStringLiteral("ox"), QStringLiteral("ox 中文")}) {
            for (const QChar ch : word)
                keys.push_back(TypeChar(*form, field, ch));
            for (int i = 0; i < word.size(); ++i)
                backs.push_back(Backspace(*form, field));
        }
    }
    Print("key typed, pages match", keys);
    Print("backspace, pages match", backs);
    std::printf("  copies rebuilt while typing: %lld\n", search->TextCache().Builds() - buildsBefore);
    std::printf("  status %s\n", qPrintable(search->Bar()->StatusLabel()->text()));

    std::vector<qint64> none;
    for (int round = 0; round < (many ? 10 : 5); ++round) {
        none.push_back(TypeChar(*form, field, u'Q'));
        none.push_back(Backspace(*form, field));
    }
    Print("key typed, no page matches, and back", none);

    // Stepping: "fox" matches on every line.
    field->setText(QStringLiteral("fox"));
    std::vector<qint64> steps;
    for (int i = 0; i < (many ? 1000 : 300); ++i)
        steps.push_back(TimeKey(*form, field, Qt::Key_Return, QStringLiteral("\r")));
    Print("step to the next match (Enter)", steps);

    // Across pages: a word once per big page, at its end.
    field->setText(QStringLiteral("第%1行").arg(many ? 212 : 200000));
    std::vector<qint64> across;
    for (int i = 0; i < (many ? 300 : 20); ++i)
        across.push_back(TimeKey(*form, field, Qt::Key_Return, QStringLiteral("\r")));
    Print("step to the next page's match (Enter)", across);
    std::printf("  status %s\n", qPrintable(search->Bar()->StatusLabel()->text()));

    // After a change to the current page, one copy is made again.
    field->setText(QStringLiteral("fox"));
    std::vector<qint64> changed;
    std::vector<qint64> edits;
    for (int i = 0; i < (many ? 20 : 5); ++i) {
        TPadMemo *memo = form->Pages().ActiveMemo();
        QElapsedTimer t;
        t.start();
        memo->SetSel(0, 0);
        memo->SetMemoSelText(QStringLiteral("x"), true);
        form->repaint();
        edits.push_back(t.nsecsElapsed());
        changed.push_back(i % 2 ? Backspace(*form, field) : TypeChar(*form, field, u' '));
    }
    Print("the page changed (not typing in the field), painted", edits);
    Print("then a key typed in the field", changed);

    std::printf("VmHWM at the end: %lld KB\n\n", StatusKB("VmHWM"));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    return RunBenchCases(argc, argv, {QStringLiteral("many"), QStringLiteral("large")}, RunCase);
}
