#ifndef TEXTFILEFORMAT_H
#define TEXTFILEFORMAT_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

// How a text file was written, so that saving it again gives back the same
// bytes for every line the user did not touch: the encoding (UTF-8, with or
// without a byte-order mark, or Latin-1 for bytes that are not UTF-8) and the
// line ends (LF or CRLF).
struct TextFileFormat
{
    enum Encoding { Utf8, Utf8WithBom, Latin1 };

    Encoding encoding = Utf8;
    bool crlf = false;

    // The text of data with line ends as '\n', and the format it was in.
    static QString decode(const QByteArray &data, TextFileFormat *format);
    QByteArray encode(const QString &text) const;
};

#endif
