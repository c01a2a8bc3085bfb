/*
 * Turns a string list into one line of comma-separated items and back. On output, items holding
 * blanks, quotes or commas are quoted, with inner quotes doubled. The parser accepts quoted and
 * plain items, skips blanks around them, and reads a comma that ends the text as one more empty
 * item.
 */
#include "CommaText.h"

namespace {

// Codes 1 to 32 separate items and are skipped before one.
bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

bool needsQuotes(const QString &item)
{
    for (const QChar c : item) {
        const ushort u = c.unicode();
        if ((u >= 1 && u <= 32) || u == '"' || u == ',')
            return true;
    }
    return false;
}

QString quoted(const QString &item)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : item) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace

QString ListToCommaText(const QStringList &items)
{
    // A lone empty item would otherwise render as empty text, the same as an empty list, so it is
    // written as a pair of quotes.
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += needsQuotes(items.at(i)) ? quoted(items.at(i)) : items.at(i);
    }
    return out;
}

QStringList CommaTextToList(const QString &text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    // Blanks before the first item are skipped.
    while (p < n && isBlank(text.at(p)))
        ++p;
    while (p < n) {
        QString item;
        if (text.at(p) == QLatin1Char('"')) {
            // Runs to the matching quote; a doubled quote stands for one. An
            // unterminated item takes the rest of the text.
            ++p;
            while (p < n) {
                if (text.at(p) == QLatin1Char('"')) {
                    if (p + 1 < n && text.at(p + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text.at(p++);
            }
        } else {
            const qsizetype start = p;
            // A plain item ends at a blank or a comma, so "a b,c" gives "a", "b" and "c".
            while (p < n && !isBlank(text.at(p)) && text.at(p) != QLatin1Char(','))
                ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);
        while (p < n && isBlank(text.at(p)))
            ++p;
        if (p < n && text.at(p) == QLatin1Char(',')) {
            // A comma that is the last character adds an empty item, so "a," gives "a" and "".
            if (p + 1 == n)
                items.append(QString());
            do
                ++p;
            while (p < n && isBlank(text.at(p)));
        }
    }
    return items;
}
