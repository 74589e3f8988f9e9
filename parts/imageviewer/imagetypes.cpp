// Writes the image viewer's metadata with the MIME types that Qt's image
// readers understand on the building machine.
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtGui/QImageReader>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: imagetypes TEMPLATE OUTPUT\n");
        return 2;
    }
    QFile in(args.at(1));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "imagetypes: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QStringList types;
    const QList<QByteArray> supported = QImageReader::supportedMimeTypes();
    for (const QByteArray &type : supported)
        types.append(QLatin1Char('"') + QString::fromLatin1(type) + QLatin1Char('"'));
    types.removeDuplicates();
    types.sort();
    QByteArray text = in.readAll();
    text.replace("@IMAGE_MIME_TYPES@", types.join(QStringLiteral(", ")).toLatin1());

    QFile out(args.at(2));
    if (out.open(QIODevice::ReadOnly) && out.readAll() == text)
        return 0; // unchanged: keep the time stamp, so nothing is rebuilt
    out.close();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size()) {
        std::fprintf(stderr, "imagetypes: cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    return 0;
}
