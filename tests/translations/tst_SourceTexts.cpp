#include <QDirIterator>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

// Chinese texts in the code reach the user through the translation system:
// every string literal with a Chinese character is marked for translation
// unless it is data, listed below. And the English translation itself holds
// no Chinese.

namespace {

const QString SourceDir = QStringLiteral(JOTTERLY_SOURCE_DIR);

bool HasCjk(QStringView text)
{
    for (const QChar c : text)
        if ((c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) || (c.unicode() >= 0x3400 && c.unicode() <= 0x4DBF))
            return true;
    return false;
}

// Texts that are data in every language: a file's name, a value of
// "Config.ini", a reminder marker the program reads, the calculator's date
// formats, a font's name, and each language's own name in the language list.
const QList<QPair<QString, QString>> &DataTexts()
{
    static const QList<QPair<QString, QString>> texts = {
        {QStringLiteral("core/config/AppConfigMgr.cpp"), QStringLiteral("剪贴板")},
        {QStringLiteral("core/config/AppConfigMgr.cpp"), QStringLiteral("微软雅黑")},
        {QStringLiteral("core/text/ClipStack.cpp"), QStringLiteral("剪贴板")},
        {QStringLiteral("core/storage/ReminderManager.cpp"), QStringLiteral("@提醒")},
        {QStringLiteral("core/expr/ExprFormatSettings.h"), QStringLiteral("年")},
        {QStringLiteral("core/expr/ExprFormatSettings.h"), QStringLiteral("上午")},
        {QStringLiteral("core/expr/ExprFormatSettings.h"), QStringLiteral("下午")},
        {QStringLiteral("ui/forms/BaseForm.cpp"), QStringLiteral("微软雅黑")},
        {QStringLiteral("ui/forms/ConfigForm.cpp"), QStringLiteral("简体中文")},
    };
    return texts;
}

// The line without a comment at its end.
QString CodeOf(const QString &line)
{
    bool inString = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inString && c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('"'))
            inString = !inString;
        else if (!inString && line.mid(i, 2) == QLatin1String("//"))
            return line.left(i);
    }
    return line;
}

} // namespace

class TestSourceTexts : public QObject {
    Q_OBJECT
private slots:
    void chineseLiteralsMarkedForTranslation();
    void englishTranslationHasNoChinese();
};

void TestSourceTexts::chineseLiteralsMarkedForTranslation()
{
    // A string literal, and a mark for translation right before one.
    static const QRegularExpression literal(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\""));
    static const QRegularExpression marked(
        QStringLiteral("(\\btr|translate|QT_TRANSLATE_NOOP)\\(\\s*(?:\"[^\"]*\",\\s*)?$"));
    QStringList unmarked;
    int files = 0;
    QDirIterator it(SourceDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(SourceDir).relativeFilePath(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        ++files;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Whether the last literal was marked, and whether a literal ended
        // the line before: adjacent literals are one, under one mark.
        bool lastMarked = false;
        bool continued = false;
        for (int n = 0; n < lines.size(); ++n) {
            const QString line = CodeOf(lines.at(n));
            if (line.trimmed().isEmpty()) {
                continued = false;
                continue;
            }
            qsizetype end = -1;
            auto matches = literal.globalMatch(line);
            while (matches.hasNext()) {
                const auto m = matches.next();
                const QString gap = end < 0 ? line.left(m.capturedStart()) : line.mid(end, m.capturedStart() - end);
                if (!(gap.trimmed().isEmpty() && (end >= 0 || continued)))
                    lastMarked = marked.match(line.left(m.capturedStart())).hasMatch();
                end = m.capturedEnd();
                const QString text = m.captured().mid(1, m.capturedLength() - 2);
                if (!HasCjk(text) || lastMarked)
                    continue;
                bool data = false;
                for (const auto &[dataFile, dataText] : DataTexts())
                    data = data || (name == dataFile && text.contains(dataText));
                if (!data)
                    unmarked << QStringLiteral("%1:%2: %3").arg(name).arg(n + 1).arg(text);
            }
            continued = end >= 0 && line.mid(end).trimmed().isEmpty();
        }
    }
    QVERIFY(files > 100);
    QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QLatin1Char('\n'))));
}

void TestSourceTexts::englishTranslationHasNoChinese()
{
    QFile file(QStringLiteral(JOTTERLY_TRANSLATIONS_DIR "/jotterly_en.ts"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList chinese;
    int translations = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("translation")) {
            ++translations;
            // Plural forms stand in child elements of their own.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (HasCjk(text))
                chinese << text;
        }
    }
    QVERIFY(!xml.hasError());
    QVERIFY(translations > 300);
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestSourceTexts)
#include "tst_SourceTexts.moc"
