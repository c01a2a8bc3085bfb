// Text commands on a page-sized selection: about 10 MB of UTF-8, Chinese and
// ASCII mixed, CR LF breaks (as the editor hands a selection over). The same
// bytes go through the matching coreutils commands, and through jotterly-cli,
// in the same run, so the figures can be compared directly.

#include "text/TextCommand.h"
#include "text/TextProcessor.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdint>

namespace {

// Selection stops at the first line that reaches this count, so the text ends slightly above 10 MB
// of UTF-8.
constexpr qsizetype TargetBytes = 10 * 1024 * 1024;

// A small deterministic generator, so every run sorts the same text.
class TSplitMix {
public:
    // Each call advances the state by a fixed step and mixes it with xor-shifts and multiplies.
    // The start state is fixed, so the sequence is the same in every run.
    std::uint64_t Next()
    {
        std::uint64_t z = (FState += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // n must be positive; the result lies in 0 … n−1.
    int Below(int n) { return int(Next() % std::uint64_t(n)); }

private:
    std::uint64_t FState = 20240601;
};

// Builds 2 to 11 tokens after 0 to 3 leading blanks. Each token is either 1 to 6 characters from
// the pool or one of the 16 ASCII words. Tokens are joined by one blank, or one time in five by "
// \t ", so trimming and collapsing meet tabs inside lines.
QString MakeLine(TSplitMix &random)
{
    static const QString hanzi = QString::fromUtf8(
        "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而"
        "方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应"
        "开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命"
        "此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求"
        "老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光"
        "门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速");
    static const char *const words[] = {"the", "note", "pad", "Jotterly", "2024-06-01", "TODO:", "http://example.com/a",
                                        "foo", "Bar", "BAZ", "x=1", "value", "[ok]", "#tag", "3.14", "id_42"};
    QString line;
    // Leading blanks for trim and collapse to remove.
    line.append(QString(random.Below(4), u' '));
    const int tokens = 2 + random.Below(10);
    for (int t = 0; t < tokens; ++t) {
        if (t > 0)
            line.append(random.Below(5) == 0 ? QStringLiteral(" \t ") : QStringLiteral(" "));
        if (random.Below(2) == 0) {
            const int count = 1 + random.Below(6);
            for (int k = 0; k < count; ++k)
                line.append(hanzi.at(random.Below(int(hanzi.size()))));
        } else {
            line.append(QLatin1String(words[random.Below(int(std::size(words)))]));
        }
    }
    return line;
}

// Every tenth line repeats an earlier one, in another letter case now and
// then, so removing duplicates has work to do; every 25th line is blank.
const QString &Selection()
{
    // The lambda runs once, on the first call; later calls return the same string. A kind of 0 (1
    // in 25) gives 0 to 2 blanks. A kind of 1 or 2 (2 in 25) copies an earlier line, upper-cased
    // half the time. Any other kind makes a new line.
    static const QString text = [] {
        TSplitMix random;
        QStringList lines;
        qsizetype bytes = 0;
        while (bytes < TargetBytes) {
            QString line;
            const int kind = random.Below(25);
            if (kind == 0)
                line = QString(random.Below(3), u' ');
            else if (kind < 3 && !lines.isEmpty())
                line = random.Below(2) ? lines.at(random.Below(int(lines.size()))).toUpper()
                                       : lines.at(random.Below(int(lines.size())));
            else
                line = MakeLine(random);
            // Bytes are counted in UTF-8, where each Chinese character takes 3 bytes, plus 2 for
            // the CR LF joined after the line.
            bytes += line.toUtf8().size() + 2;
            lines.append(line);
        }
        // The trailing CR LF ends the last line like every other one.
        return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }();
    return text;
}

// Writes the selection once, into a directory that is static and lives until the program exits. A
// failed write stops the program through qFatal. main calls this before any case, so the write is
// never inside a timed shell case.
QString &InputFile()
{
    static QTemporaryDir dir;
    static QString path = [] {
        const QString name = dir.filePath(QStringLiteral("selection.txt"));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(Selection().toUtf8()) < 0)
            qFatal("cannot write %s", qPrintable(name));
        return name;
    }();
    return path;
}

// Every iteration processes the whole selection. Throughput is counted in UTF-8 bytes, the size of
// the file the shell commands read, so the byte-rate columns compare directly. out_chars is the
// length of the last result in UTF-16 units.
void RunCommand(benchmark::State &state, int index, const QLocale &locale)
{
    const QString &text = Selection();
    qsizetype outputSize = 0;
    for (auto _ : state) {
        const QString result = ProcessText(text, index, locale);
        outputSize = result.size();
        benchmark::DoNotOptimize(result.constData());
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
    state.counters["out_chars"] = double(outputSize);
}

// Sums user and system CPU time of terminated children that have been waited for, in milliseconds.
double ChildCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs a shell pipeline on the selection file, output discarded, as the
// reference a user would reach for.
void RunShell(benchmark::State &state, const QString &commandLine)
{
    const QString input = InputFile();
    const double cpuBefore = ChildCpuMs();
    for (auto _ : state) {
        // A new shell each iteration, so the figure includes starting /bin/sh and the command.
        QProcess shell;
        shell.setStandardInputFile(input);
        shell.setStandardOutputFile(QProcess::nullDevice());
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
        // No timeout. A command that fails or is missing marks the case with an error and ends the
        // loop.
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0) {
            state.SkipWithError("reference command failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(input).size());
    // CPU time of the command itself, comparable with the CPU column of the
    // in-process benchmarks even when other work shares the machine.
    state.counters["child_cpu_ms"] = (ChildCpuMs() - cpuBefore) / double(state.iterations());
}

void RunCli(benchmark::State &state, int index)
{
    // The executable path is single-quoted, so a path with blanks stays one word to the shell.
    RunShell(state, QStringLiteral("'%1' text --locale zh_CN %2").arg(QStringLiteral(JOTTERLY_CLI)).arg(index));
}

const QLocale Chinese(QStringLiteral("zh_CN"));

} // namespace

// Real time drives the iteration count and the reported figures, as in the shell cases, whose work
// happens in child processes.
#define TEXT_BENCH(name, index, locale)                                                                       \
    static void name(benchmark::State &state) { RunCommand(state, index, locale); }                            \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()
#define SHELL_BENCH(name, command)                                                                            \
    static void name(benchmark::State &state) { RunShell(state, QStringLiteral(command)); }                    \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()
#define CLI_BENCH(name, index)                                                                                \
    static void name(benchmark::State &state) { RunCli(state, index); }                                        \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()

// The same command under the zh_CN and the C locale.
TEXT_BENCH(BM_SortLines_zh_CN, tckSortLines, Chinese);
TEXT_BENCH(BM_SortLines_C, tckSortLines, QLocale::c());
// sort -f folds letter case.
SHELL_BENCH(BM_Ref_sort_f, "sort -f");
CLI_BENCH(BM_Cli_SortLines, tckSortLines);

TEXT_BENCH(BM_RemoveDuplicateLines_zh_CN, tckRemoveDuplicateLines, Chinese);
// awk prints each line the first time it appears.
SHELL_BENCH(BM_Ref_awk_unique, "awk '!seen[$0]++'");
CLI_BENCH(BM_Cli_RemoveDuplicateLines, tckRemoveDuplicateLines);

TEXT_BENCH(BM_TrimLines, tckTrimLines, Chinese);
SHELL_BENCH(BM_Ref_sed_trim, "sed 's/^[ \\t]*//;s/[ \\t]*$//'");
TEXT_BENCH(BM_CollapseSpaces, tckCollapseSpaces, Chinese);
SHELL_BENCH(BM_Ref_tr_squeeze, "tr -s ' \\t' ' '");
TEXT_BENCH(BM_RemoveBlankLines, tckRemoveBlankLines, Chinese);
TEXT_BENCH(BM_MergeBlankLines, tckMergeBlankLines, Chinese);
TEXT_BENCH(BM_AddLineNumbers, tckAddLineNumbers, Chinese);
SHELL_BENCH(BM_Ref_nl, "nl -ba");
TEXT_BENCH(BM_RemoveLineNumbers, tckRemoveLineNumbers, Chinese);

TEXT_BENCH(BM_Base64Encode, tckBase64Encode, Chinese);
SHELL_BENCH(BM_Ref_base64, "base64");
TEXT_BENCH(BM_Sha256, tckSha256, Chinese);
SHELL_BENCH(BM_Ref_sha256sum, "sha256sum");
TEXT_BENCH(BM_Md5, tckMd5, Chinese);
SHELL_BENCH(BM_Ref_md5sum, "md5sum");
TEXT_BENCH(BM_Sha1, tckSha1, Chinese);
CLI_BENCH(BM_Cli_Sha256, tckSha256);
CLI_BENCH(BM_Cli_Base64Encode, tckBase64Encode);

TEXT_BENCH(BM_ToTraditional, tckToTraditional, Chinese);
// Needs opencc on the path; without it the case reports the error.
SHELL_BENCH(BM_Ref_opencc_s2t, "opencc -c s2t.json");
TEXT_BENCH(BM_ToSimplified, tckToSimplified, Chinese);
TEXT_BENCH(BM_ToHalfWidth, tckToHalfWidth, Chinese);
TEXT_BENCH(BM_ToFullWidth, tckToFullWidth, Chinese);

TEXT_BENCH(BM_UpperCase, tckUpperCase, Chinese);
TEXT_BENCH(BM_UrlEncode, tckUrlEncode, Chinese);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Writes the input file before any timing starts.
    InputFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
