// The shared recently-used file: a file that is read at all stays readable,
// by this reader and by GLib's markup parser, after a use is recorded and
// after this program's entries are taken out again; the bookmarks of the
// others stay.
#include "fuzzcommon.h"
#include "xbeldocument.h"

#include <QtCore/QDateTime>
#include <QtCore/QUrl>

#include <glib.h>

namespace {

// Runs GLib's parser for its verdict alone. The end call matters because text that stops inside an
// open element is only refused there; it is skipped once parsing has failed, and the context is
// freed either way.
bool glibTakes(const QByteArray &data)
{
    QByteArrayView bytes(data);
    // GLib wants markup at the start and would refuse a UTF-8 byte order mark, so the view steps
    // over its three bytes.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // With all callbacks null, GLib checks the syntax and reports nothing.
    static const GMarkupParser ignoreAll = {};
    GMarkupParseContext *context = g_markup_parse_context_new(&ignoreAll, GMarkupParseFlags(0), nullptr, nullptr);
    const bool ok = g_markup_parse_context_parse(context, bytes.data(), gssize(bytes.size()), nullptr)
        && g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    XbelDocument document;
    // Input that is refused ends the run, as the checks below only hold for a file that could be
    // read.
    if (!document.parse(input))
        return 0;
    // Counted before addUse() changes the document.
    const qsizetype others = document.bookmarks().size();
    // A fixed time keeps a run repeatable: the same input gives the same output.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
    // The ampersand in the address and the quotes in the command make the writer escape characters
    // that are special in XML.
    document.addUse(QUrl(QStringLiteral("file:///tmp/fuzz%20a&b.txt")), QStringLiteral("text/plain"),
                    QStringLiteral("lintra-fuzz"), QStringLiteral("'lintra-fuzz %u'"), time);
    const QByteArray added = document.toByteArray();
    XbelDocument reread;
    Fuzz::check(reread.parse(added), "a recorded use makes the file unreadable", reread.errorString().toUtf8());
    Fuzz::check(glibTakes(added), "a recorded use makes the file unreadable for GLib", added);
    // With 3 bookmarks before, 4 are expected if the address is new, or 3 if the input already had
    // it and the use joined that bookmark.
    Fuzz::check(reread.bookmarks().size() == others + 1 || reread.bookmarks().size() == others,
                "bookmarks were lost when a use was recorded", added);
    // Works on the document that recorded the use, not on the reread copy, and needs the same
    // program name as addUse() above.
    document.removeApplication(QStringLiteral("lintra-fuzz"));
    const QByteArray cleared = document.toByteArray();
    XbelDocument again;
    Fuzz::check(again.parse(cleared), "taking out a program's entries makes the file unreadable", cleared);
    Fuzz::check(glibTakes(cleared), "taking out a program's entries makes the file unreadable for GLib", cleared);
    return 0;
}
