#include "textfileformat.h"

#include <QtCore/QStringDecoder>

namespace {
const char bom[] = "\xEF\xBB\xBF";
}

QString TextFileFormat::decode(const QByteArray &data, TextFileFormat *format)
{
    TextFileFormat found;
    QByteArrayView bytes(data);
    if (bytes.startsWith(bom)) {
        found.encoding = Utf8WithBom;
        bytes = bytes.sliced(3);
    }

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // Latin-1 maps every byte to one character and back, so nothing is lost.
        found.encoding = Latin1;
        text = QString::fromLatin1(bytes);
    }

    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    if (firstLineEnd > 0 && text.at(firstLineEnd - 1) == QLatin1Char('\r')) {
        found.crlf = true;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }

    if (format)
        *format = found;
    return text;
}

QByteArray TextFileFormat::encode(const QString &text) const
{
    QString out = text;
    if (crlf)
        out.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    switch (encoding) {
    case Latin1: {
        // Characters typed outside Latin-1 cannot be written as Latin-1;
        // write the whole file as UTF-8 then rather than losing them.
        for (const QChar c : std::as_const(out)) {
            if (c.unicode() > 0xff)
                return out.toUtf8();
        }
        return out.toLatin1();
    }
    case Utf8WithBom:
        return QByteArray(bom) + out.toUtf8();
    case Utf8:
        break;
    }
    return out.toUtf8();
}
