// lintra-copy: copies files and URLs (http, https, WebDAV, local files).
//
//   lintra-copy [OPTIONS] SOURCE DESTINATION
//   lintra-copy [OPTIONS] SOURCE... FOLDER
//
// Exit status: 0 when everything was copied, 1 when a copy failed, 2 on bad
// usage, 130 when interrupted.
#include "copyqueue.h"
#include "terminalprompt.h"

#include <LintraHost/jobwidgets.h>
#include <LintraHost/localizedstring.h>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// 130 is what a shell reports for a program ended by SIGINT, 128 + 2; here SIGTERM gives it too.
enum ExitCode { Copied = 0, Failed = 1, BadUsage = 2, Interrupted = 130 };

int usageError(const QString &message)
{
    const QByteArray text = (QStringLiteral("lintra-copy: ") + message + QLatin1Char('\n')
                             + LocalizedString("lintra6", "Try \"%1 --help\".").subs(QStringLiteral("lintra-copy")).toString()
                             + QLatin1Char('\n'))
                                .toLocal8Bit();
    std::fputs(text.constData(), stderr);
    return BadUsage;
}

// A URL as given ("scheme://..." or "file:..."), else a local path.
QUrl fromArgument(const QString &argument)
{
    // A colon without "//" after it belongs to a file name: "notes:today.txt" is a local path,
    // while "file:/tmp/a" is a URL by the second branch.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://|^file:"));
    if (scheme.match(argument).hasMatch())
        return QUrl(argument);
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(argument));
}

QString shown(const QUrl &url)
{
    return url.toDisplayString(QUrl::PreferLocalFile | QUrl::RemovePassword);
}

// A trailing slash decides for paths and URLs alike, even when nothing exists there. Without it
// only a local folder is recognised, by looking at the disk; no server is asked, so a remote
// folder needs the slash.
bool isFolder(const QString &argument, const QUrl &url)
{
    if (argument.endsWith(QLatin1Char('/')))
        return true;
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir();
}

// Works on its own copy of the URL, so the caller can use the same folder for the next source.
// Path "/docs" or "/docs/" with name "a.txt" gives "/docs/a.txt".
QUrl intoFolder(QUrl folder, const QString &name)
{
    QString path = folder.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    folder.setPath(path + name);
    return folder;
}

// Ctrl-C and SIGTERM reach the event loop through this pipe, so that the
// running copies can remove their partial files before the program ends.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // A signal handler may call only async-signal-safe functions, and write() is one. The byte's
    // value means nothing, and a write that fails on a full pipe loses nothing: the unread bytes
    // already wake the event loop.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lintra-copy"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LINTRA_VERSION_STRING));

    QCommandLineParser parser;
    parser.setApplicationDescription(LocalizedString::translate(
        "lintra6", "Copies SOURCE to DESTINATION, or each SOURCE into FOLDER under its own name. Sources and "
                   "destinations are local paths or file, http or https URLs (uploads go to WebDAV servers); a "
                   "destination that ends in \"/\" or is an existing folder is a folder."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption forceOption({QStringLiteral("f"), QStringLiteral("force")},
                                         LocalizedString::translate("lintra6", "Replace destinations that exist."));
    const QCommandLineOption parallelOption(
        {QStringLiteral("j"), QStringLiteral("parallel")},
        LocalizedString::translate("lintra6", "Run up to this many copies at once (default 1)."), QStringLiteral("n"),
        QStringLiteral("1"));
    const QCommandLineOption batchOption(
        QStringLiteral("batch"),
        LocalizedString::translate("lintra6", "Never ask for a password; a copy that needs one fails."));
    parser.addOptions({forceOption, parallelOption, batchOption});
    parser.addPositionalArgument(QStringLiteral("source"), LocalizedString::translate("lintra6", "What to copy."),
                                 QStringLiteral("SOURCE..."));
    parser.addPositionalArgument(QStringLiteral("destination"),
                                 LocalizedString::translate("lintra6", "The file or folder to copy to."),
                                 QStringLiteral("DESTINATION"));

    // parse(), unlike process(), leaves errors to usageError() and its status 2. It also leaves
    // --help and --version to the code here; showing either ends the program before the checks
    // below can ask for arguments.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(Copied);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    bool numeric = false;
    const int parallel = parser.value(parallelOption).toInt(&numeric);
    // toInt() clears numeric for "two" and for a number too large for int; "0" is numeric but
    // fails the second test.
    if (!numeric || parallel < 1)
        return usageError(LocalizedString("lintra6", "--parallel wants a number above 0, not \"%1\"")
                              .subs(parser.value(parallelOption))
                              .toString());
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 2)
        return usageError(LocalizedString::translate("lintra6", "give a source and a destination"));

    QList<QUrl> sources;
    for (const QString &argument : positional.first(positional.size() - 1)) {
        const QUrl url = fromArgument(argument);
        // The empty argument needs its own test: as a relative path it would resolve to the
        // current folder and pass as valid.
        if (argument.isEmpty() || !url.isValid())
            return usageError(LocalizedString("lintra6", "\"%1\" is neither a path nor a valid URL").subs(argument).toString());
        sources.append(url);
    }
    const QString destinationArgument = positional.last();
    const QUrl destination = fromArgument(destinationArgument);
    if (destinationArgument.isEmpty() || !destination.isValid())
        return usageError(
            LocalizedString("lintra6", "\"%1\" is neither a path nor a valid URL").subs(destinationArgument).toString());

    QList<QPair<QUrl, QUrl>> copies;
    const bool folder = isFolder(destinationArgument, destination);
    if (sources.size() > 1 && !folder) {
        return usageError(LocalizedString("lintra6", "%1 is not a folder; end it with \"/\" to copy several sources into it")
                              .subs(shown(destination))
                              .toString());
    }
    for (const QUrl &source : std::as_const(sources)) {
        if (!folder) {
            copies.append({source, destination});
            continue;
        }
        const QString name = source.fileName(QUrl::FullyDecoded);
        // A URL that ends in "dir/" has an empty file name, so its copy would have no name in the
        // folder. No copy has started yet at this point.
        if (name.isEmpty())
            return usageError(LocalizedString("lintra6", "%1 names no file to copy into a folder").subs(shown(source)).toString());
        copies.append({source, intoFolder(destination, name)});
    }

    // Jobs reach this local object through the default delegate, which is therefore reset after
    // the event loop, before prompt goes out of scope.
    TerminalPrompt prompt;
    if (!parser.isSet(batchOption))
        JobWidgets::setDefaultUiDelegate(&prompt);

    Fetch::JobFlags flags = Fetch::HideProgressInfo;
    if (parser.isSet(forceOption))
        flags |= Fetch::Overwrite;
    CopyQueue queue(copies, parallel, flags);
    bool interrupted = false;
    // The pipe comes before the handlers, so onSignal() never writes to the initial -1. O_NONBLOCK
    // lets the handler return at once when the pipe is full, and lets the loop that drains it stop
    // when it is empty.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return Failed;
    QSocketNotifier interruption(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&interruption, &QSocketNotifier::activated, &queue, [&] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        interrupted = true;
        queue.cancel();
    });
    // sa_flags stays 0, without SA_RESTART: a signal makes a read blocked on the password prompt
    // fail instead of resuming. The prompt then counts as declined, and control returns to the
    // event loop, which sees the pipe.
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    QObject::connect(&queue, &CopyQueue::finished, &app, &QCoreApplication::quit);
    queue.start();
    app.exec();
    JobWidgets::setDefaultUiDelegate(nullptr);
    // Tested before the failures, because cancelled copies count as failures and would turn 130
    // into 1.
    if (interrupted)
        return Interrupted;
    return queue.failures() ? Failed : Copied;
}
