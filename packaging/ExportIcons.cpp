// Writes the program's icon into an icon theme tree for installation:
//   jotterly-icons OUTDIR NAME
// gives OUTDIR/hicolor/<n>x<n>/apps/NAME.png for every size the desktop uses
// and OUTDIR/hicolor/scalable/apps/NAME.svg, all from the design the running
// program draws for its window and tray.

#include "AppIcon.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdio>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: jotterly-icons OUTDIR NAME\n", stderr);
        return 2;
    }
    const QString root = QFile::decodeName(argv[1]) + QStringLiteral("/hicolor/");
    const QString name = QFile::decodeName(argv[2]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = root + QStringLiteral("%1x%1/apps/").arg(size);
        if (!QDir().mkpath(dir) || !DrawAppIcon(size).save(dir + name + QStringLiteral(".png"), "PNG")) {
            std::fprintf(stderr, "jotterly-icons: cannot write %s\n", qPrintable(dir + name + ".png"));
            return 1;
        }
    }
    const QString scalable = root + QStringLiteral("scalable/apps/");
    if (!QDir().mkpath(scalable) || !writeFile(scalable + name + QStringLiteral(".svg"), AppIconSvg().toUtf8())) {
        std::fprintf(stderr, "jotterly-icons: cannot write %s\n", qPrintable(scalable + name + ".svg"));
        return 1;
    }
    return 0;
}
