// grivlet-icons <icon.xpm> <output folder> <size>...: writes the program icon as
// <output folder>/<size>x<size>/grivlet.png for each size, the layout of the
// desktop's icon theme (hicolor/<size>x<size>/apps/). Smaller sizes are
// averaged down; larger ones repeat each pixel where the size is a whole
// multiple, so that the drawing stays sharp.
//
// Exit status: 0 written; 1 the icon could not be read or a file not written;
// 2 usage.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: grivlet-icons <icon.xpm> <output folder> <size>...\n", stderr);
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull() || icon.width() != icon.height()) {
        std::fprintf(stderr, "grivlet-icons: cannot read a square icon from %s\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "grivlet-icons: bad size %s\n", argv[i]);
            return 2;
        }
        const bool whole = size % icon.width() == 0;
        const QImage scaled = icon.convertToFormat(QImage::Format_ARGB32).scaled(
            size, size, Qt::KeepAspectRatio, whole ? Qt::FastTransformation : Qt::SmoothTransformation);
        const QString dir = out + QStringLiteral("/%1x%1").arg(size);
        if (!QDir().mkpath(dir) || !scaled.save(dir + QStringLiteral("/grivlet.png"), "PNG")) {
            std::fprintf(stderr, "grivlet-icons: cannot write %s/grivlet.png\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
