#pragma once

#include <QString>

// A large page for measurements: lines of mixed Chinese and ASCII text.
inline QString MakePageText(int lines)
{
    QString text;
    text.reserve(lines * 30);
    for (int i = 0; i < lines; ++i) {
        text += QStringLiteral("第%1行 The quick brown fox 中文测试内容 %2 = %3\r\n")
                    .arg(i + 1)
                    .arg(i * 7)
                    .arg(i % 97);
    }
    return text;
}
