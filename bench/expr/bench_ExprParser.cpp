// Time of one calculator evaluation: Execute followed by GetResultForDisplay,
// for typical lines and for the worst cases inside the digit limits.
#include "expr/Calculator.h"
#include "expr/ExprException.h"
#include "expr/ExprFormatSettings.h"
#include "expr/ExprParser.h"
#include "expr/ExprRational.h"

#include <benchmark/benchmark.h>

#include <QLocale>

namespace {

// Returns n decimal digits fixed by seed, so every run times the same numbers. The first digit is
// drawn from 1 to 9 and the rest from 0 to 9, so the number has no leading zero and keeps all n
// digits.
QString Digits(int n, int seed)
{
    QString s;
    // The seed is scrambled once so that neighbouring seeds (1, 2, 3…) start the multiply-add
    // sequence from far-apart states.
    unsigned v = unsigned(seed) * 2654435761u + 12345u;
    for (int i = 0; i < n; ++i) {
        v = v * 1103515245u + 12345u;
        // The digit comes from bit 16 upwards because the low bits of a multiply-add step modulo
        // 2^32 repeat with short periods.
        s += QChar(u'0' + (i == 0 ? 1 + (v >> 16) % 9 : (v >> 16) % 10));
    }
    return s;
}

// Each iteration runs Execute and GetResultForDisplay on the same parser. An expression that
// throws EExprException is timed too, with its error code consumed, so refusals such as POWER(2,
// 5000) are measured rather than aborting the case.
void Evaluate(benchmark::State &state, const QString &expr)
{
    // Set before the timed loop, so only evaluation and display are measured.
    SetExprFormatSettings(TExprFormatSettings::FromLocale(QLocale(QStringLiteral("zh_CN"))));
    TExprParser parser;
    for (auto _ : state) {
        try {
            parser.Execute(expr);
            benchmark::DoNotOptimize(parser.GetResultForDisplay());
        } catch (const EExprException &e) {
            benchmark::DoNotOptimize(e.ErrorCode());
        }
    }
}

// Times ProcessCalculatorText on the whole line, reusing one parser across iterations.
void Calculate(benchmark::State &state, const QString &line)
{
    TExprParser parser;
    for (auto _ : state)
        benchmark::DoNotOptimize(ProcessCalculatorText(parser, line));
}

// ~1000-digit numerators and denominators: sums and quotients of two
// fractions whose parts are close to the 1024-digit limit.
QString HugeFractions()
{
    return QStringLiteral("%1/%2+%3/%4").arg(Digits(1000, 1), Digits(1000, 2), Digits(1000, 3), Digits(1000, 4));
}

QString HugeQuotient()
{
    return QStringLiteral("(%1/%2)/(%3/%4)").arg(Digits(1000, 5), Digits(1000, 6), Digits(1000, 7), Digits(1000, 8));
}

// Builds "1/3/7/11/…" with 300 divisions through the 36 primes. 300 = 8 × 36 + 12, so the first 12
// primes (3 to 43) are divided by nine times and the rest eight times.
QString DivisionChain()
{
    QString s = QStringLiteral("1");
    static const int primes[] = {3, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71, 73, 79,
                                 83, 89, 97, 101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163};
    for (int i = 0; i < 300; ++i)
        s += QStringLiteral("/%1").arg(primes[i % 36]);
    return s;
}

// count numbers of one or two digits separated by single blanks (170 make
// about 490 characters, 3,400 about 10,000): no two of them form an
// expression, so the whole line is searched for its longest number.
QString NumbersAndBlanks(int count)
{
    QStringList numbers;
    unsigned v = 20240601u;
    for (int i = 0; i < count; ++i) {
        v = v * 1103515245u + 12345u;
        numbers << QString::number(1 + (v >> 16) % 99);
    }
    return numbers.join(QLatin1Char(' '));
}

QString CommaList(int last)
{
    QStringList numbers;
    for (int i = 1; i <= last; ++i)
        numbers << QString::number(i);
    return numbers.join(QStringLiteral(", "));
}

// Encodes pseudo-random bytes and cuts the result to length characters. For 4000 the loop stops at
// 3003 bytes (3003 × 4 / 3 = 4004, not below 4004), which encode to 4004 characters, and left()
// keeps 4000.
QString Base64Line(int length)
{
    QByteArray bytes;
    unsigned v = 7u;
    while (bytes.size() * 4 / 3 < length + 4) {
        v = v * 1103515245u + 12345u;
        bytes.append(char(v >> 16));
    }
    return QString::fromLatin1(bytes.toBase64().left(length));
}

// Depth 400 gives 400 opening parentheses, "1" and 400 closing ones: 801 characters.
QString Nested(int depth)
{
    return QString(depth, QLatin1Char('(')) + QLatin1Char('1') + QString(depth, QLatin1Char(')'));
}

} // namespace

// Ctrl+Enter on long lines: the rows of the speed table, each a line the
// calculator has to search for its longest computable part (or, for the
// product, a line it must refuse with the digit-limit message).
BENCHMARK_CAPTURE(Calculate, line_170_numbers_492_chars, NumbersAndBlanks(170))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Calculate, line_500_numbers, NumbersAndBlanks(500))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Calculate, line_1000_numbers, NumbersAndBlanks(1000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Calculate, line_2000_numbers, NumbersAndBlanks(2000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Calculate, line_3400_numbers_10000_chars, NumbersAndBlanks(3400))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Calculate, line_1_to_699_with_commas, CommaList(699))->Unit(benchmark::kMillisecond);
// 2560 copies of "a1 " less the last blank: 2560 × 3 − 1 = 7679 characters.
BENCHMARK_CAPTURE(Calculate, line_2560_times_a1, QStringLiteral("a1 ").repeated(2560).chopped(1))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Calculate, line_4000_chars_base64, Base64Line(4000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Calculate, line_400_nested_parentheses, Nested(400))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Calculate, line_1000_digits_times_1000_digits,
                  QStringLiteral("%1*%2").arg(Digits(1000, 11), Digits(1000, 12)))
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Evaluate, typical_thousands, QStringLiteral("19,360+16,452*3-1/3"));
BENCHMARK_CAPTURE(Evaluate, typical_round, QStringLiteral("round(87.00-85.96,2)"));
BENCHMARK_CAPTURE(Evaluate, typical_format, QStringLiteral("FORMAT('%.2f', 10/3)"));
BENCHMARK_CAPTURE(Evaluate, typical_integer, QStringLiteral("(1+2)*3"));
BENCHMARK_CAPTURE(Evaluate, one_seventh, QStringLiteral("1/7"));
BENCHMARK_CAPTURE(Evaluate, huge_fraction_sum, HugeFractions());
BENCHMARK_CAPTURE(Evaluate, huge_fraction_quotient, HugeQuotient());
// 7^1200 has 1015 digits (1200 × log10 7 ≈ 1014.1), just under the 1024-digit limit.
BENCHMARK_CAPTURE(Evaluate, power_near_limit, QStringLiteral("POWER(7, 1200)"));
// The denominator 3^2140 has 1022 digits and the numerator 2^2140 has 645, so both stay within the
// limit.
BENCHMARK_CAPTURE(Evaluate, power_fraction_near_limit, QStringLiteral("POWER(2/3, 2140)"));
// 2^5000 has 1506 digits, well past the limit.
BENCHMARK_CAPTURE(Evaluate, power_over_limit, QStringLiteral("POWER(2, 5000)"));
BENCHMARK_CAPTURE(Evaluate, division_chain_300, DivisionChain());
BENCHMARK_CAPTURE(Evaluate, tiny_repeating, QStringLiteral("1E-1000/7"));
BENCHMARK_CAPTURE(Evaluate, round_1023_places, QStringLiteral("ROUND(1/7, 1023)"));
// 1/2^3400 equals 5^3400/10^3400, so its decimal ends after exactly 3400 places.
BENCHMARK_CAPTURE(Evaluate, finite_decimal_3400_digits, QStringLiteral("1/POWER(2, 3400)"));
// A 1024-digit number over a 700-digit one lies between 10^323 and 10^325, above the largest
// double (about 1.8e308).
BENCHMARK_CAPTURE(Evaluate, to_double_huge, QStringLiteral("SQRT(%1/%2)").arg(Digits(1024, 9), Digits(700, 10)));
BENCHMARK_CAPTURE(Calculate, calc_typical_line, QStringLiteral("19,360+16,452"));
BENCHMARK_CAPTURE(Calculate, calc_extract_from_words, QStringLiteral("今天的花费 123+456= "));
BENCHMARK_CAPTURE(Calculate, calc_extract_80_chars,
                  QStringLiteral("会议记录：第三季度预算 19,360 元，实际支出 16,452 元，差额 19,360-16,452 元，请核对后回复 ok"));

// 14 copies of a 14-character phrase plus "合计 12+30" make 204 characters.
BENCHMARK_CAPTURE(Calculate, calc_prose_200_chinese, QStringLiteral("这是一段很长的中文说明文字，").repeated(14) + QStringLiteral("合计 12+30"));
// Five copies of the 44-character sentence plus "total 12+30" make 231 characters.
BENCHMARK_CAPTURE(Calculate, calc_prose_200_english,
                  QStringLiteral("the quick brown fox jumps over the lazy dog ").repeated(5) + QStringLiteral("total 12+30"));

BENCHMARK_MAIN();
