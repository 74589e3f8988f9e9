#include "configformat_p.h"

#include <QtCore/QStringDecoder>

namespace ConfigFormat {

namespace {

enum EscapeFlag {
    EscapeEnds = 0x1, // blanks at the ends, which a reader skips
    EscapeKey = 0x2, // '=' anywhere, '[' and '#' at the start
    EscapeName = 0x4, // '[' and ']' of group headers, and control characters
    EscapeStart = 0x8, // the text starts a value
};

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// The blanks a reader skips before keys and values and after keys; not \v,
// which other readers of the format keep.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\f' || u == '\r';
}

void appendHex(QString &out, char16_t c)
{
    static const char digits[] = "0123456789abcdef";
    out += QLatin1String("\\x");
    out += QLatin1Char(digits[(c >> 4) & 0xf]);
    out += QLatin1Char(digits[c & 0xf]);
}

// Other control characters are written as they are, as other writers of the
// format do, except where a reader would skip them (at the ends) or cannot
// take them (NUL, in group names).
QString escapeText(QStringView text, int flags, QChar listSeparator = QChar())
{
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype last = text.size() - 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool skipped = (i == 0 && (flags & (EscapeKey | EscapeStart))) || (i == last && (flags & EscapeKey));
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
        else if (c.isNull() || (isControl(c) && ((flags & EscapeName) || (skipped && isSpace(c))))
                 || ((flags & EscapeKey)
                     && (c == QLatin1Char('=') || (i == 0 && (c == QLatin1Char('[') || c == QLatin1Char('#')))))
                 || ((flags & EscapeName) && (c == QLatin1Char('[') || c == QLatin1Char(']'))))
            appendHex(out, c.unicode());
        else
            out += c;
    }
    return out;
}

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

qsizetype leadingSpaces(QStringView text)
{
    qsizetype n = 0;
    while (n < text.size() && isSpace(text.at(n)))
        ++n;
    return n;
}

qsizetype trailingSpaces(QStringView text)
{
    qsizetype n = 0;
    while (n < text.size() && isSpace(text.at(text.size() - 1 - n)))
        ++n;
    return n;
}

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

// A backslash that ends a value escapes nothing and is dropped, as other
// readers of the format do.
QStringView withoutDanglingBackslash(QStringView text)
{
    qsizetype run = 0;
    while (run < text.size() && text.at(text.size() - 1 - run) == QLatin1Char('\\'))
        ++run;
    return run % 2 ? text.chopped(1) : text;
}

// "[A][B]" -> {"A", "B"}; false for an unterminated header or text after it.
bool parseHeader(QStringView line, GroupPath *path)
{
    GroupPath result;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line.at(i) != QLatin1Char('['))
            return false;
        const qsizetype close = line.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0)
            return false;
        result.append(unescapeName(line.mid(i + 1, close - i - 1)));
        i = close + 1;
    }
    if (result.first().isEmpty()) {
        if (result.size() > 1)
            return false; // no group of the root has an empty name
        result.clear(); // "[]" is the root group
    }
    *path = result;
    return true;
}

} // namespace

QString escapeValue(QStringView value)
{
    return escapeText(value, EscapeEnds | EscapeStart);
}

QString unescape(QStringView text)
{
    return unescapeName(withoutDanglingBackslash(text));
}

// Keys and group names keep a backslash at their end.
QString unescapeName(QStringView text)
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

QByteArray unescapeToBytes(QStringView text)
{
    text = withoutDanglingBackslash(text);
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
                flush();
                out += char(code);
                i += used;
                continue;
            }
        }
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

QStringList splitList(QStringView raw, QChar sep)
{
    raw = withoutDanglingBackslash(raw);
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
        out += escapeText(items.at(i), i == 0 ? EscapeEnds | EscapeStart : EscapeEnds, sep);
    }
    if (!items.isEmpty() && (alwaysTerminate || items.last().isEmpty()))
        out += sep;
    return out;
}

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
    auto damaged = [&] {
        if (result.damagedLines++ == 0)
            result.firstDamagedLine = lineNumber;
    };

    // A byte-order mark counts only at the very start of the file; the
    // decoder keeps U+FEFF at the start of any other line.
    qsizetype pos = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (pos < data.size()) {
        qsizetype end = data.indexOf('\n', pos);
        const bool terminated = end >= 0;
        if (!terminated)
            end = data.size();
        qsizetype length = end - pos;
        if (terminated && length > 0 && data.at(end - 1) == '\r')
            --length; // CRLF line ends
        const QByteArrayView bytes(data.constData() + pos, length);
        pos = end + 1;
        ++lineNumber;

        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString decoded = decoder.decode(bytes);
        if (decoder.hasError() || decoded.contains(QChar(0))) {
            damaged();
            continue;
        }
        const QStringView line = QStringView(decoded).mid(leadingSpaces(decoded));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            GroupPath path;
            skipping = !parseHeader(trimBlanks(line), &path);
            if (skipping)
                damaged();
            else
                current = path;
            continue;
        }
        // Values keep everything after the blanks that follow '=', control
        // characters and trailing blanks included, as other readers of the
        // format do.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq > 0 ? unescapeName(line.left(eq - trailingSpaces(line.left(eq)))) : QString();
        if (skipping || key.isEmpty()) {
            damaged();
            continue;
        }
        const QStringView value = line.mid(eq + 1);
        result.groups[current].insert(key, value.mid(leadingSpaces(value)).toString());
    }
    return result;
}

QByteArray serialize(const GroupMap &groups)
{
    QString out;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (it->isEmpty())
            continue;
        if (!it.key().isEmpty()) {
            if (!out.isEmpty())
                out += QLatin1Char('\n');
            for (const QString &name : it.key())
                out += QLatin1Char('[') + escapeText(name, EscapeEnds | EscapeName) + QLatin1Char(']');
            out += QLatin1Char('\n');
        }
        for (auto entry = it->cbegin(); entry != it->cend(); ++entry) {
            // A leading U+FEFF of the file's first line would read as a
            // byte-order mark; the blank before it is skipped by readers.
            if (entry.key().startsWith(QChar(0xfeff)))
                out += QLatin1Char(' ');
            out += escapeText(entry.key(), EscapeEnds | EscapeKey) + QLatin1Char('=');
            // A CR read from the end of a file's last line would be taken
            // for half of a CRLF line end.
            const QStringView value = entry.value();
            if (value.endsWith(QLatin1Char('\r'))) {
                const QStringView rest = value.chopped(1);
                out += rest;
                // A backslash before it escaped the CR: it stands for itself.
                if (withoutDanglingBackslash(rest).size() != rest.size())
                    out += QLatin1Char('\\');
                out += QLatin1String("\\r");
            } else {
                out += value;
            }
            out += QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

} // namespace ConfigFormat
