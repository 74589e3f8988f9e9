// The reader of a server's WWW-Authenticate value and the answer built from
// it: any bytes give a challenge or none, never a crash, and what goes back
// to the server stays on its header line.
#include "httpauth_p.h"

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
    const QByteArray value(reinterpret_cast<const char *>(data), qsizetype(size));
    const Challenge challenge = pickChallenge(value);
    if (challenge.scheme == Challenge::None)
        return 0;
    Authorization authorization;
    // The first byte also makes the user name: plain or not.
    const QString user = size && (data[0] & 1) ? QStringLiteral("user\r\nname\u00e9") : QStringLiteral("user");
    authorization.set(challenge, user, QStringLiteral("pass\"word"));
    for (int request = 0; request < 2; ++request) {
        const QByteArray header = authorization.value("PUT", "/a%20b?c=d");
        for (const char c : header) {
            if (uchar(c) < 0x20 || uchar(c) == 0x7f)
                Fuzz::fail("a control character in the Authorization value", header.left(200));
        }
    }
    return 0;
}
