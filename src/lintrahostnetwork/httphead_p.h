#ifndef LINTRAHOST_HTTPHEAD_P_H
#define LINTRAHOST_HTTPHEAD_P_H

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

// Core only: the fuzz target builds it on its own.
namespace Fetch::Detail::Http {

// One line of an answer's head as libcurl hands it to the header callback
// (line end included): what of the head is read here rather than by
// libcurl, the reason phrase that error texts show and the headers by name.
struct HeadLine {
    enum Kind {
        Status,       // "HTTP/1.1 404 Not Found": status, reason
        Header,       // "Name: value": name in lower case, value trimmed
        Continuation, // a folded line that continues the header before it: value
        End,          // the empty line after a head
        Other         // anything else (a name that is no token, no colon)
    };
    Kind kind = Other;
    int status = 0;
    QByteArray reason;
    QByteArray name;
    QByteArray value;
};

HeadLine readHeadLine(QByteArrayView line);

// Whether c may stand in a header name.
bool isTokenChar(char c);

} // namespace Fetch::Detail::Http

#endif
