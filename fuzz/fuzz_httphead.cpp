// The reader of the head lines libcurl hands over: any bytes, split at line
// ends as libcurl splits them, give a line of some kind, never a crash; a
// header's name is a lower-case token and a status has three digits.
#include "httphead_p.h"

#include "fuzzcommon.h"

#include <QtCore/QByteArray>

using namespace Fetch::Detail::Http;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype start = 0;
    while (start < input.size()) {
        qsizetype end = input.indexOf('\n', start);
        end = end < 0 ? input.size() : end + 1;
        const HeadLine line = readHeadLine(QByteArrayView(input).sliced(start, end - start));
        start = end;
        if (line.kind == HeadLine::Status && (line.status < 0 || line.status > 999))
            Fuzz::fail("a status outside 0..999");
        if (line.kind == HeadLine::Header) {
            if (line.name.isEmpty())
                Fuzz::fail("a header without a name");
            for (const char c : line.name) {
                if (!isTokenChar(c) || (c >= 'A' && c <= 'Z'))
                    Fuzz::fail("a header name that is no lower-case token", line.name);
            }
        }
    }
    return 0;
}
