/*
 * Sorts one line of an HTTP answer's head by kind and cuts out its parts. No state is kept between
 * calls, so joining a continuation to its header is up to the caller; a line that fails a check
 * returns as Other.
 */
#include "httphead_p.h"

#include <cctype>
#include <cstring>

namespace Fetch::Detail::Http {

bool isTokenChar(char c)
{
    // Bytes above 127 fail one of the two bounds whether char is signed or not.
    return c > ' ' && c < 127 && !std::strchr("\"(),/:;<=>?@[\\]{}", c);
}

HeadLine readHeadLine(QByteArrayView line)
{
    HeadLine result;
    const QByteArrayView trimmed = line.trimmed();
    if (trimmed.isEmpty()) {
        result.kind = HeadLine::End;
        return result;
    }
    if (line.startsWith("HTTP/")) {
        // "HTTP/1.1 200 OK", "HTTP/2 200": three digits after the first blank.
        const qsizetype space = trimmed.indexOf(' ');
        const QByteArrayView rest = space < 0 ? QByteArrayView() : trimmed.sliced(space + 1);
        // The size test guards the three reads after it; "HTTP/2 2000" fails on its fourth digit.
        if (rest.size() < 3 || !std::isdigit(uchar(rest[0])) || !std::isdigit(uchar(rest[1])) || !std::isdigit(uchar(rest[2]))
            || (rest.size() > 3 && rest[3] != ' '))
            return result;
        result.kind = HeadLine::Status;
        result.status = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
        result.reason = rest.sliced(3).trimmed().toByteArray();
        return result;
    }
    // Asks the untrimmed line, since trimming removed the leading blank.
    if (line.startsWith(' ') || line.startsWith('\t')) {
        result.kind = HeadLine::Continuation;
        result.value = trimmed.toByteArray();
        return result;
    }
    const qsizetype colon = trimmed.indexOf(':');
    if (colon <= 0)
        return result;
    const QByteArrayView name = trimmed.first(colon);
    // A blank before the colon, as in "Name : x", is refused here too.
    for (const char c : name) {
        if (!isTokenChar(c))
            return result;
    }
    result.kind = HeadLine::Header;
    result.name = name.toByteArray().toLower();
    result.value = trimmed.sliced(colon + 1).trimmed().toByteArray();
    return result;
}

} // namespace Fetch::Detail::Http
