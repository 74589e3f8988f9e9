/*
 * Reads and writes a text format of bracketed group headers and key=value lines, with the escaping
 * that goes with it. parse() cuts the bytes into lines, decodes each by itself and files entries
 * under the header last read, counting lines it cannot use instead of stopping. Group names and
 * keys are unescaped there, but values stay escaped in the result: unescape(), unescapeToBytes()
 * or splitList() turns them into text, bytes or items. serialize() expects values in that same
 * escaped form, as escapeValue() and joinList() make them, and writes them unchanged. Nothing is
 * kept between calls.
 */
#include "configformat_p.h"

#include <QtCore/QStringDecoder>

namespace ConfigFormat {

namespace {

// Bits that can be combined to tell escapeText() which characters would be misread at the place
// the text is written to.
enum EscapeFlag {
    EscapeEnds = 0x1, // blanks at the ends, which a reader trims
    EscapeKey = 0x2, // '=' anywhere, '[' and '#' at the start
    EscapeName = 0x4, // '[' and ']' of group headers
};

// Writer and reader share this test: escapeText() turns these characters into escapes, and parse()
// counts a line holding a raw one, other than a tab, as damaged.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// Writes two digits, so c must be below 0x100; the characters escapeText() passes are all ASCII.
// '=' (0x3d) becomes "\x3d".
void appendHex(QString &out, char16_t c)
{
    static const char digits[] = "0123456789abcdef";
    out += QLatin1String("\\x");
    out += QLatin1Char(digits[(c >> 4) & 0xf]);
    out += QLatin1Char(digits[c & 0xf]);
}

// A null listSeparator means that the text is not a list item. Characters with a role in the
// syntax become \xHH rather than a backslash before the character, because parse() and
// parseHeader() search the raw line for '=' and ']' without looking at escapes: the key "a=b" is
// written as "a\x3db".
QString escapeText(QStringView text, int flags, QChar listSeparator = QChar())
{
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype last = text.size() - 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only the outermost blank at each end needs "\s", since trimming stops at its backslash:
        // two blanks and "a" become "\s a".
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && (flags & EscapeEnds) && (i == 0 || i == last))
            out += QLatin1String("\\s");
        else if (!listSeparator.isNull() && c == listSeparator)
            out += QLatin1Char('\\') + c;
        else if (isControl(c)
                 || ((flags & EscapeKey)
                     && (c == QLatin1Char('=') || (i == 0 && (c == QLatin1Char('[') || c == QLatin1Char('#')))))
                 || ((flags & EscapeName) && (c == QLatin1Char('[') || c == QLatin1Char(']'))))
            appendHex(out, c.unicode());
        else
            out += c;
    }
    return out;
}

// Returns -1 for anything but a hex digit. Capitals are read too, though appendHex() writes small
// letters.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Decodes the escape at text[i] == '\\'. Returns the number of characters it
// takes, and in *code the character (or byte, for \xHH); an unknown escape
// stands for itself and takes only the backslash.
int decodeEscape(QStringView text, qsizetype i, char16_t *code)
{
    if (i + 1 >= text.size()) {
        *code = u'\\';
        return 1;
    }
    switch (text.at(i + 1).unicode()) {
    case u'\\': *code = u'\\'; return 2;
    case u's': *code = u' '; return 2;
    case u'n': *code = u'\n'; return 2;
    case u't': *code = u'\t'; return 2;
    case u'r': *code = u'\r'; return 2;
    case u'x':
        // Both digits must lie inside the text. "\x4" at the end or "\xg1" drops out of the switch
        // and counts as an unknown escape.
        if (i + 3 < text.size()) {
            const int hi = hexValue(text.at(i + 2));
            const int lo = hexValue(text.at(i + 3));
            if (hi >= 0 && lo >= 0) {
                *code = char16_t(hi * 16 + lo);
                return 4;
            }
        }
        break;
    default:
        break;
    }
    *code = u'\\';
    return 1;
}

// The result is a view into text, which must outlive it. Dropping '\r' lets files with CRLF line
// ends be read. Blanks written as "\s" survive, because trimming comes before unescaping.
QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// "[A][B]" -> {"A", "B"}; false for an unterminated header or text after it.
bool parseHeader(QStringView line, GroupPath *path)
{
    // Collected apart from *path, which stays untouched when the header is bad.
    GroupPath result;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line.at(i) != QLatin1Char('['))
            return false;
        const qsizetype close = line.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0)
            return false;
        // Unescaped only after the cut, so a "\x5d" in a name does not end it early.
        result.append(unescape(line.mid(i + 1, close - i - 1)));
        i = close + 1;
    }
    if (result.size() == 1 && result.first().isEmpty())
        result.clear(); // "[]" is the root group
    *path = result;
    return true;
}

} // namespace

// '=', '[' and '#' can stay plain here, because a value follows the first '=' of its line.
QString escapeValue(QStringView value)
{
    return escapeText(value, EscapeEnds);
}

QString unescape(QStringView text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) != QLatin1Char('\\')) {
            out += text.at(i++);
            continue;
        }
        char16_t code;
        const int used = decodeEscape(text, i, &code);
        out += QChar(code);
        i += used;
        if (used == 1 && i < text.size())
            out += text.at(i++); // unknown escape: keep "\c" as it is
    }
    return out;
}

// Differs from unescape() in \xHH, which is one raw byte here: "\xe9" gives the single byte 0xe9,
// where unescape() gives U+00E9, two bytes in UTF-8. The rest is gathered in pending and converted
// in runs, since converting one QChar at a time would break surrogate pairs.
QByteArray unescapeToBytes(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    QString pending;
    auto flush = [&] {
        out += pending.toUtf8();
        pending.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('x')) {
            char16_t code;
            const int used = decodeEscape(text, i, &code);
            if (used == 4) {
                // Text before the raw byte has to go out first to keep the order.
                flush();
                out += char(code);
                i += used;
                continue;
            }
        }
        // Also takes a "\x" without two hex digits, which is kept as written.
        if (text.at(i) == QLatin1Char('\\')) {
            char16_t code;
            const int used = decodeEscape(text, i, &code);
            pending += QChar(code);
            i += used;
            if (used == 1 && i < text.size())
                pending += text.at(i++);
            continue;
        }
        pending += text.at(i++);
    }
    flush();
    return out;
}

// raw must still be escaped, or a separator inside an item could not be told from one between
// items. With ',' as sep, "a\,b,c" gives "a,b" and "c".
QStringList splitList(QStringView raw, QChar sep)
{
    QStringList items;
    QString current;
    for (qsizetype i = 0; i < raw.size();) {
        const QChar c = raw.at(i);
        if (c == sep) {
            items.append(current);
            current.clear();
            ++i;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < raw.size() && raw.at(i + 1) == sep) {
                current += sep;
                i += 2;
                continue;
            }
            char16_t code;
            const int used = decodeEscape(raw, i, &code);
            current += QChar(code);
            i += used;
            if (used == 1 && i < raw.size() && raw.at(i) != sep)
                current += raw.at(i++);
        } else {
            current += c;
            ++i;
        }
    }
    items.append(current);
    // The separator after the last item is optional.
    if (items.last().isEmpty())
        items.removeLast();
    return items;
}

QString joinList(const QStringList &items, QChar sep, bool alwaysTerminate)
{
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += sep;
        out += escapeText(items.at(i), EscapeEnds, sep);
    }
    // An empty last item needs its own separator, as splitList() drops one empty item at the end:
    // "a" and "" are written as "a,,".
    if (!items.isEmpty() && (alwaysTerminate || items.last().isEmpty()))
        out += sep;
    return out;
}

// Compares whole names, so {"AB"} does not start with {"A"}. A path starts with itself, and an
// empty prefix matches every path.
bool startsWith(const GroupPath &path, const GroupPath &prefix)
{
    if (path.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (path.at(i) != prefix.at(i))
            return false;
    }
    return true;
}

ParseResult parse(const QByteArray &data)
{
    ParseResult result;
    GroupPath current;
    bool skipping = false; // below a header that could not be read
    int lineNumber = 0;
    // Counts the current line and remembers the number of the first one only; numbers start at 1
    // and include blank and comment lines.
    auto damaged = [&] {
        if (result.damagedLines++ == 0)
            result.firstDamagedLine = lineNumber;
    };

    // Steps over a UTF-8 byte order mark, which would otherwise become part of the first line.
    qsizetype pos = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (pos < data.size()) {
        qsizetype end = data.indexOf('\n', pos);
        if (end < 0)
            end = data.size();
        const QByteArrayView bytes(data.constData() + pos, end - pos);
        pos = end + 1;
        ++lineNumber;

        // A fresh decoder for each line keeps a broken byte sequence from spoiling the next.
        // Cutting at '\n' beforehand is sound, as that byte never occurs inside a multi-byte UTF-8
        // character.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(bytes);
        if (decoder.hasError()) {
            damaged();
            continue;
        }
        const QStringView line = trimBlanks(decoded);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        bool control = false;
        for (QChar c : line) {
            if (isControl(c) && c != QLatin1Char('\t')) {
                control = true;
                break;
            }
        }
        if (control) {
            damaged();
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            GroupPath path;
            // After a bad header, entries count as damaged until a readable one comes; otherwise
            // they would land in the group before it.
            skipping = !parseHeader(line, &path);
            if (skipping)
                damaged();
            else
                current = path;
            continue;
        }
        // The first '=' ends the key, so a value may contain more of them. A line without '=' or
        // with nothing before it gets an empty key and counts as damaged.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq > 0 ? unescape(trimBlanks(line.left(eq))) : QString();
        if (skipping || key.isEmpty()) {
            damaged();
            continue;
        }
        // The value is stored trimmed but still escaped. A group whose header appears twice
        // gathers the entries of both places.
        result.groups[current].insert(key, trimBlanks(line.mid(eq + 1)).toString());
    }
    return result;
}

// Groups without entries are left out. Values go out as they are, so a raw newline in one would
// start a new line.
QByteArray serialize(const GroupMap &groups)
{
    QString out;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (it->isEmpty())
            continue;
        // The root group has no header, so its entries read back as root only if the map yields it
        // before the other groups.
        if (!it.key().isEmpty()) {
            if (!out.isEmpty())
                out += QLatin1Char('\n');
            for (const QString &name : it.key())
                out += QLatin1Char('[') + escapeText(name, EscapeEnds | EscapeName) + QLatin1Char(']');
            out += QLatin1Char('\n');
        }
        for (auto entry = it->cbegin(); entry != it->cend(); ++entry)
            out += escapeText(entry.key(), EscapeEnds | EscapeKey) + QLatin1Char('=') + entry.value()
                + QLatin1Char('\n');
    }
    return out.toUtf8();
}

} // namespace ConfigFormat
