#ifndef TEXTFILEFORMAT_H
#define TEXTFILEFORMAT_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

// How a text file was written, so that saving it again gives back the same
// bytes for everything the user did not touch: the encoding (UTF-8 or UTF-16
// as its byte-order mark says, UTF-8, or Latin-1 for bytes that are not UTF-8)
// and the line end that most lines use, which new lines get too.
struct TextFileFormat
{
    enum Encoding { Utf8, Utf8WithBom, Utf16LE, Utf16BE, Latin1 };
    enum LineEnd { Lf, CrLf, Cr };

    Encoding encoding = Utf8;
    LineEnd lineEnd = Lf;
    // Some bytes were not valid in the encoding their byte-order mark named;
    // they were read as replacement characters, so a save would change them.
    bool lossy = false;
    // Some line does not end in LF: it ends in CR LF or CR, or the text holds
    // a paragraph or frame separator, which a text document also breaks at.
    bool otherLineEnds = false;

    // The text of data with its line ends as they are in the file.
    static QString decode(const QByteArray &data, TextFileFormat *format);

    // False when text holds characters the encoding cannot write.
    bool canEncode(const QString &text) const;
    // The bytes of text, whose line ends are written as they are.
    QByteArray encode(const QString &text) const;

    QString encodingName() const;
    QString lineEndText() const;
};

#endif
