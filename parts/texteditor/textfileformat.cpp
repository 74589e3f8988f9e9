/*
 * Turns a file's bytes into text and back, keeping what a save needs to write the same form again.
 * Decoding picks the encoding from the byte-order mark, or tries UTF-8 and falls back to Latin-1,
 * then scans the text for separators other than LF and counts line ends only if it finds one. The
 * resulting TextFileFormat drives the encoding side, which puts the mark back and leaves line ends
 * in the text untouched.
 */
#include "textfileformat.h"

#include <QtCore/QStringDecoder>
#include <QtCore/QStringEncoder>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

const char utf8Bom[] = "\xEF\xBB\xBF";
const char utf16LEBom[] = "\xFF\xFE";
const char utf16BEBom[] = "\xFE\xFF";

bool isOtherSeparator(char16_t c)
{
    // Setting the lowest bit folds U+FDD0 and U+FDD1 into one comparison: 0xFDD0 | 1 and 0xFDD1 |
    // 1 are both 0xFDD1.
    return c == u'\r' || c == 0x2029 || (c | 1) == 0xFDD1;
}

// Whether anything but LF ends a block: one pass over the text, where a
// search for each kind would read it four times.
bool hasOtherSeparator(QStringView text)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i paragraph = _mm_set1_epi16(0x2029);
    const __m128i frame = _mm_set1_epi16(short(0xFDD0));
    // Clears the lowest bit of each unit, so 0xFDD0 and 0xFDD1 both compare equal to frame; this
    // must accept the same characters as isOtherSeparator().
    const __m128i frameMask = _mm_set1_epi16(short(0xFFFE));
    const auto hits = [&](const char16_t *at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, paragraph)),
                            _mm_cmpeq_epi16(_mm_and_si128(v, frameMask), frame));
    };
    // Sixteen units a step, then eight; a text of 45 units takes two steps here, one in the next
    // loop and leaves five for the last.
    for (; end - p >= 16; p += 16) {
        if (_mm_movemask_epi8(_mm_or_si128(hits(p), hits(p + 8))))
            return true;
    }
    for (; end - p >= 8; p += 8) {
        if (_mm_movemask_epi8(hits(p)))
            return true;
    }
#endif
    // The tail shorter than a vector, or the whole text where SSE2 is not available.
    for (; p < end; ++p) {
        if (isOtherSeparator(*p))
            return true;
    }
    return false;
}

// The line end that most lines use; the first one seen wins a tie, and a
// text without line ends gets LF.
TextFileFormat::LineEnd commonLineEnd(const QString &text)
{
    // Indexed by the LineEnd values, so the size must follow that enum.
    qsizetype counts[3] = {0, 0, 0};
    int first = -1;
    const qsizetype size = text.size();
    const QChar *chars = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        int kind;
        if (chars[i] == QLatin1Char('\n')) {
            kind = TextFileFormat::Lf;
        } else if (chars[i] == QLatin1Char('\r')) {
            kind = TextFileFormat::Cr;
            if (i + 1 < size && chars[i + 1] == QLatin1Char('\n')) {
                kind = TextFileFormat::CrLf;
                // Steps over the LF of the pair, which would otherwise be counted again as a line
                // end of its own.
                ++i;
            }
        } else {
            continue;
        }
        if (first < 0)
            first = kind;
        ++counts[kind];
    }
    // Reached also when the text breaks only at paragraph or frame separators, which are not
    // counted.
    if (first < 0)
        return TextFileFormat::Lf;
    int best = first;
    for (int kind = 0; kind < 3; ++kind) {
        // Strictly greater, so a tie stays with the first seen: "a\r\nb\n" counts one of each and
        // gives CrLf.
        if (counts[kind] > counts[best])
            best = kind;
    }
    return TextFileFormat::LineEnd(best);
}

QString decodeStrict(QStringConverter::Encoding encoding, QByteArrayView bytes, bool *lossy)
{
    // The byte-order mark was taken off already: another one after it is
    // text (U+FEFF), which the decoder would drop by default.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The conversion runs when the result is stored in the QString, so hasError() has to be asked
    // after this line.
    QString text = decoder.decode(bytes);
    *lossy = decoder.hasError();
    return text;
}

} // namespace

QString TextFileFormat::decode(const QByteArray &data, TextFileFormat *format)
{
    TextFileFormat found;
    QByteArrayView bytes(data);
    QString text;
    if (bytes.startsWith(utf8Bom)) {
        found.encoding = Utf8WithBom;
        text = decodeStrict(QStringConverter::Utf8, bytes.sliced(3), &found.lossy);
    } else if (bytes.startsWith(utf16LEBom) || bytes.startsWith(utf16BEBom)) {
        const bool littleEndian = bytes.startsWith(utf16LEBom);
        found.encoding = littleEndian ? Utf16LE : Utf16BE;
        bytes = bytes.sliced(2);
        // A last byte without its pair is not text in any UTF-16.
        const bool odd = bytes.size() % 2;
        // With five bytes after the mark, four are decoded here and the fifth becomes a
        // replacement character below.
        text = decodeStrict(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                            bytes.first(bytes.size() - odd), &found.lossy);
        if (odd) {
            text += QChar(QChar::ReplacementCharacter);
            found.lossy = true;
        }
    } else {
        // Kept apart from found.lossy: failing as UTF-8 only selects Latin-1, which loses nothing.
        bool invalid = false;
        text = decodeStrict(QStringConverter::Utf8, bytes, &invalid);
        if (invalid) {
            // Latin-1 maps every byte to one character and back, so nothing is lost.
            found.encoding = Latin1;
            text = QString::fromLatin1(bytes);
        }
    }
    found.otherLineEnds = hasOtherSeparator(text);
    found.lineEnd = found.otherLineEnds ? commonLineEnd(text) : Lf;
    if (format)
        *format = found;
    return text;
}

// Surrogates lie above 0xff too, so characters outside the BMP are refused for Latin-1.
bool TextFileFormat::canEncode(const QString &text) const
{
    if (encoding != Latin1)
        return true;
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

// Latin-1 cannot hold every character, so ask canEncode() first. The encoders write no byte-order
// mark by default, hence the marks put in front by hand.
QByteArray TextFileFormat::encode(const QString &text) const
{
    switch (encoding) {
    case Latin1:
        return text.toLatin1();
    case Utf8WithBom:
        return QByteArray(utf8Bom) + text.toUtf8();
    case Utf16LE:
        return QByteArray(utf16LEBom) + QStringEncoder(QStringConverter::Utf16LE).encode(text);
    case Utf16BE:
        return QByteArray(utf16BEBom) + QStringEncoder(QStringConverter::Utf16BE).encode(text);
    case Utf8:
        break;
    }
    return text.toUtf8();
}

// Both UTF-8 forms share a name, so the name alone does not tell whether a mark is written.
QString TextFileFormat::encodingName() const
{
    switch (encoding) {
    case Latin1:
        return QStringLiteral("ISO-8859-1");
    case Utf16LE:
        return QStringLiteral("UTF-16LE");
    case Utf16BE:
        return QStringLiteral("UTF-16BE");
    case Utf8:
    case Utf8WithBom:
        break;
    }
    return QStringLiteral("UTF-8");
}

QString TextFileFormat::lineEndText() const
{
    switch (lineEnd) {
    case CrLf:
        return QStringLiteral("\r\n");
    case Cr:
        return QStringLiteral("\r");
    case Lf:
        break;
    }
    return QStringLiteral("\n");
}
