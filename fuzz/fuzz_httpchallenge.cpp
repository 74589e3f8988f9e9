// The reader of a server's WWW-Authenticate or Proxy-Authenticate value:
// any bytes give a challenge or none, never a crash, and a challenge that
// is picked has nothing in it that could break a header line or the
// password question (libcurl builds the answer from the same value).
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
    for (const QChar c : challenge.realm) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            Fuzz::fail("a control character in the realm", challenge.realm.toUtf8().left(200));
    }
    return 0;
}
