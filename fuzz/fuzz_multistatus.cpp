// Feeds a server's 207 answer to the WebDAV listing reader in pieces whose
// size the first byte picks; every entry it hands out must lie in the folder
// asked for, on the same server.
#include "fuzzcommon.h"

#include "multistatusparser_p.h"

#include <QtCore/QCoreApplication>

using Fetch::Detail::DavEntry;
using Fetch::Detail::MultiStatusParser;

// Runs once before the first input, so the setup done here is shared by each later call of the
// test function.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The piece size runs from 1 to 9436 bytes: a first byte of 0 feeds single bytes, 2 gives
    // pieces of 75. The added 1 keeps the loop below moving.
    const qsizetype chunk = 1 + data[0] * 37;
    const QByteArrayView body(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QUrl folder(QStringLiteral("http://u@127.0.0.1:8080/dav/docs/"));
    // Low limits let a small input reach them; the entry limit must match the 1000 checked after
    // the parse.
    MultiStatusParser::Limits limits;
    limits.maxTokenBytes = 4096;
    limits.maxEntries = 1000;
    MultiStatusParser parser(folder, limits);
    QList<DavEntry> entries;
    bool ok = true;
    // Stops at the first refusal. The last piece is cut to what is left, since sliced() must stay
    // in range: 100 bytes in pieces of 75 give 75, then 25.
    for (qsizetype at = 0; ok && at < body.size(); at += chunk)
        ok = parser.feed(body.sliced(at, qMin(chunk, body.size() - at)), &entries);
    // The end is only announced if each piece was accepted. Entries handed out before a refusal
    // stay in the list and are checked below as well.
    ok = ok && parser.finish(&entries);
    Fuzz::check(ok || !parser.errorString().isEmpty(), "a refusal without a reason");
    Fuzz::check(entries.size() <= 1000, "more entries than the limit");
    for (const DavEntry &e : std::as_const(entries)) {
        const QUrl url = e.item.url();
        Fuzz::check(url.scheme() == folder.scheme() && url.host() == folder.host() && url.port() == folder.port()
                        && url.userName() == folder.userName(),
                    "an entry elsewhere", url.toEncoded());
        // The prefix has no closing slash, so the folder's own address passes when the answer
        // writes it without one.
        Fuzz::check(url.path().startsWith(QLatin1String("/dav/docs")), "an entry outside the folder", url.toEncoded());
        // The entry for the folder itself is exempt; the others need a name that is a single path
        // segment.
        if (!e.isSelf) {
            const QString name = e.item.name();
            Fuzz::check(!name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String("..")
                            && name != QLatin1String("."),
                        "a name that is not one entry", name.toUtf8());
        }
        for (const auto &lock : e.locks)
            Fuzz::check(!lock.token.contains('\r') && !lock.token.contains('\n'), "a token that breaks a header");
        Fuzz::check(!e.item.entityTag().contains('\r') && !e.item.entityTag().contains('\n'),
                    "a tag that breaks a header");
    }
    return 0;
}
