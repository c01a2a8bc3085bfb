#pragma once

#include <QString>

// A large page for measurements: lines of mixed Chinese and ASCII text, 26
// characters on average, so 200,000 lines make a page file of about 10 MB
// (UTF-16).
inline QString MakePageText(int lines)
{
    QString text;
    text.reserve(lines * 30);
    for (int i = 0; i < lines; ++i) {
        text += QStringLiteral("第%1行 quick fox 中文测试 %2\r\n").arg(i + 1).arg(i % 97);
    }
    return text;
}
