// lintra-parts: the installed parts for a MIME type or a file, best first.
//
//   lintra-parts [--json] --mime TYPE
//   lintra-parts [--json] FILE-OR-URL
//
// Exit status: 0 with a list, 1 when no part fits, 2 on bad usage, 3 when the
// file or URL could not be examined.
#include "mimetypeprobe.h"
#include "partsreport.h"

#include <LintraHost/listjob.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/protocolinfo.h>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QMimeDatabase>
#include <QtCore/QUrl>

#include <cstdio>

namespace {

enum ExitCode { Listed = 0, NoPart = 1, BadUsage = 2, NotExamined = 3 };

// Flushes at once, so that output to stdout and stderr appears in the order of the calls even when
// both go to the same place.
void write(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int usageError(const QString &message)
{
    write(stderr, QStringLiteral("lintra-parts: ") + message + QLatin1Char('\n')
                      + LocalizedString("lintra6", "Try \"%1 --help\".").subs(QStringLiteral("lintra-parts")).toString()
                      + QLatin1Char('\n'));
    return BadUsage;
}

// Returns the status along with printing the message, so that main() can end with a single return
// statement.
int notExamined(const QString &message)
{
    write(stderr, QStringLiteral("lintra-parts: ") + message + QLatin1Char('\n'));
    return NotExamined;
}

// The type of a document: the server's answer for a remote one whose name
// does not tell it; from the name and content of a local file.
struct TypeLookup
{
    QString mimeType;
    // Why there is no type; empty on success.
    QString error;
};

// Tries the cheap or precise sources first: the disk for a local file, a WebDAV listing, the name
// in the URL, and last a probe of the server. Each step falls through to the next when it gives no
// type or only the default one. The remote steps wait in a local event loop, so the function
// returns with the answer but needs a QCoreApplication.
TypeLookup mimeTypeOf(const QUrl &url)
{
    QMimeDatabase db;
    const QString shown = url.toDisplayString(QUrl::PreferLocalFile | QUrl::RemovePassword);
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        if (QFileInfo::exists(path))
            return {db.mimeTypeForFile(path).name(), QString()};
        // A file yet to be written still has a name that may tell its type.
        const QMimeType byName = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        // The warning goes to stderr while the lookup may still succeed: an absent "new.txt" is
        // reported as missing and then listed as text/plain.
        write(stderr, QStringLiteral("lintra-parts: ")
                          + LocalizedString("lintra6", "%1 does not exist").subs(shown).toString()
                          + (byName.isDefault() ? QString()
                                                : LocalizedString::translate("lintra6", "; the type is from its name"))
                          + QLatin1Char('\n'));
        // "-" marks a failure whose message has already been printed; main() then returns
        // NotExamined without printing another.
        if (byName.isDefault())
            return {QString(), QStringLiteral("-")};
        return {byName.name(), QString()};
    }
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("webdav")
        || scheme == QLatin1String("webdavs")) {
        // A WebDAV server's listing gives the type it keeps for the entry.
        QEventLoop loop;
        FileItem item;
        bool listed = false;
        Fetch::ListJob *job = Fetch::davStat(url);
        // The result is copied into locals inside the handler, so nothing after the loop touches
        // the job. The cast holds because the only sender connected here is the ListJob from
        // davStat().
        QObject::connect(job, &Fetch::Job::result, &loop, [&](Fetch::Job *done) {
            listed = done->error() == 0;
            item = static_cast<Fetch::ListJob *>(done)->folderItem();
            loop.quit();
        });
        loop.exec();
        // A folder is settled here, before its name is looked at: a folder called "photos.zip"
        // must not pass for an archive.
        if (listed && item.isDir())
            return {QStringLiteral("inode/directory"), QString()};
        const QMimeType listedType = db.mimeTypeForName(item.mimeType());
        // The default type, application/octet-stream, says no more than that the content is
        // unknown, so it does not stop the search. A server that fails the listing, such as one
        // without WebDAV, also goes on to the name.
        if (listed && listedType.isValid() && !listedType.isDefault())
            return {listedType.name(), QString()};
    }
    const QString name = url.fileName(QUrl::FullyDecoded);
    const QMimeType byName = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // "report.pdf" ends the search as application/pdf without a further request; "download" has no
    // known extension and an address that ends in "/" has no name, so both go on to the probe.
    if (!name.isEmpty() && !byName.isDefault())
        return {byName.name(), QString()};

    // The name does not tell: ask the server, as lintra-shell does.
    TypeLookup lookup;
    QEventLoop loop;
    MimeTypeProbe probe(url, nullptr);
    QObject::connect(&probe, &MimeTypeProbe::finished, &loop,
                     [&](MimeTypeProbe *, const QString &mimeType, const QString &errorText) {
                         // Exactly one of the two fields is filled: the type, or a message that
                         // names the URL without its password.
                         lookup.mimeType = mimeType;
                         if (mimeType.isEmpty()) {
                             lookup.error = LocalizedString("lintra6", "Could not find the type of %1: %2")
                                                .subs(shown)
                                                .subs(errorText)
                                                .toString();
                         }
                         loop.quit();
                     });
    loop.exec();
    return lookup;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lintra-parts"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LINTRA_VERSION_STRING));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        LocalizedString::translate("lintra6", "Lists the installed parts for a MIME type or a file, best first."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption mimeOption(
        QStringLiteral("mime"), LocalizedString::translate("lintra6", "List the parts for this MIME type."),
        QStringLiteral("type"));
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        LocalizedString::translate("lintra6", "Print the list as JSON."));
    parser.addOption(mimeOption);
    parser.addOption(jsonOption);
    parser.addPositionalArgument(
        QStringLiteral("file-or-url"),
        LocalizedString::translate("lintra6", "List the parts for the type of this file or URL."),
        QStringLiteral("[FILE-OR-URL]"));

    // parse() leaves errors to this program, which answers with status 2. Help and version are
    // then handled by hand, before the arguments are checked, so that "--help" alone is enough.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(Listed);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    const QStringList positional = parser.positionalArguments();
    const bool byType = parser.isSet(mimeOption);
    // The two sides are equal in both wrong cases: --mime with a file is true == true, and neither
    // of them is false == false. The second test catches two or more files.
    if (byType == !positional.isEmpty() || positional.size() > 1) {
        return usageError(
            LocalizedString::translate("lintra6", "give either --mime TYPE or one file or URL"));
    }

    QString mimeType;
    QString source;
    if (byType) {
        mimeType = parser.value(mimeOption).trimmed();
        if (mimeType.isEmpty())
            return usageError(LocalizedString::translate("lintra6", "the MIME type is empty"));
    } else {
        const QString argument = positional.first();
        if (argument.isEmpty())
            return usageError(LocalizedString::translate("lintra6", "the file name is empty"));
        // AssumeLocalFile makes a bare "notes.txt" a path under the current folder even if no such
        // file exists, where the default could take it for a host name.
        const QUrl url = QUrl::fromUserInput(argument, QDir::currentPath(), QUrl::AssumeLocalFile);
        if (!url.isValid()) {
            return usageError(
                LocalizedString("lintra6", "%1 is neither a file nor a valid URL").subs(argument).toString());
        }
        // The URL is well formed, so this is status 3 and not bad usage. Local files skip the
        // protocol check.
        if (!url.isLocalFile() && !ProtocolInfo::isKnownProtocol(url.scheme())) {
            return notExamined(LocalizedString("lintra6", "the protocol \"%1\" is not supported")
                                   .subs(url.scheme())
                                   .toString());
        }
        const TypeLookup lookup = mimeTypeOf(url);
        if (lookup.mimeType.isEmpty())
            return lookup.error == QLatin1String("-") ? NotExamined : notExamined(lookup.error);
        mimeType = lookup.mimeType;
        // source is set only on this branch; with --mime it stays empty, which PartsReport allows.
        source = url.toDisplayString(QUrl::PreferLocalFile); // never shows a password
    }

    const PartsReport report(mimeType, source);
    // A type the MIME database does not know is no error in itself, since an installed part may
    // still list it. Only when no part does is the name reported as unknown, and then nothing goes
    // to stdout, even with --json.
    if (byType && report.isEmpty() && !QMimeDatabase().mimeTypeForName(mimeType).isValid()) {
        write(stderr, QStringLiteral("lintra-parts: ")
                          + LocalizedString("lintra6", "%1 is not a known MIME type").subs(mimeType).toString()
                          + QLatin1Char('\n'));
        return NoPart;
    }
    // JSON is written even for an empty list, so a script that reads stdout still gets a document.
    // Plain text is left out then, and in both cases the message below goes to stderr with status
    // 1.
    if (parser.isSet(jsonOption))
        write(stdout, QString::fromUtf8(QJsonDocument(report.json()).toJson(QJsonDocument::Indented)));
    else if (!report.isEmpty())
        write(stdout, report.text());
    if (report.isEmpty()) {
        write(stderr, QStringLiteral("lintra-parts: ") + report.noPartMessage() + QLatin1Char('\n'));
        return NoPart;
    }
    return Listed;
}
