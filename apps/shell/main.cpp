// lintra-shell: opens documents with the best installed part for each.
#include "icontheme.h"
#include "shellwindow.h"
#include "singleinstance.h"

#include <Lintra/readonlypart.h>
#include <LintraHost/aboutdata.h>
#include <LintraHost/helpmenu.h>
#include <LintraHost/localizedstring.h>

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <unistd.h>

namespace {

// Writes the window into a PNG file once its documents have loaded or
// failed, then ends the program.
class ScreenshotTaker : public QObject
{
public:
    // The window is the parent and deletes this object. The path runs from idle through schedule()
    // and a short wait to take(), which ends the event loop.
    ScreenshotTaker(ShellWindow *window, const QString &fileName)
        : QObject(window)
        , m_window(window)
        , m_fileName(fileName)
    {
        connect(window, &ShellWindow::idle, this, &ScreenshotTaker::schedule);
        // A document that never finishes must not keep a headless run alive.
        QTimer::singleShot(120000, this, [this] {
            // Reached 120000 ms, two minutes, after construction if the program is still running;
            // it skips schedule() and its busy test.
            std::fprintf(stderr, "lintra-shell: documents still loading, taking the screenshot anyway\n");
            take();
        });
    }

    // Documents named on the command line: when all of them fail, the run
    // has failed.
    void setDocumentCount(int count) { m_documents = count; }

    // Reached from the idle signal and also directly from main. The flag merges requests that
    // arrive during the 200 ms wait into one picture.
    void schedule()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        // Let layouts settle and the window paint once first.
        QTimer::singleShot(200, this, [this] {
            // Loading may have started again during the wait. Clearing the flag lets the next idle
            // signal schedule another try; otherwise only the two-minute timer would be left.
            if (m_window->isBusy()) {
                m_scheduled = false;
                return;
            }
            take();
        });
    }

private:
    void take()
    {
        // The format is PNG whatever extension the file name has. A null picture and a failed save
        // both end the run with status 1.
        const QPixmap shot = m_window->grab();
        if (shot.isNull() || !shot.save(m_fileName, "PNG")) {
            std::fprintf(stderr, "lintra-shell: could not write the screenshot %s\n", qPrintable(m_fileName));
            QCoreApplication::exit(1);
            return;
        }
        // The reasons are on standard error already, one for each document.
        if (m_documents > 0 && !anyLoaded()) {
            // The picture is already written here, so a failed run still leaves it for inspection.
            // One loaded document out of several is enough for status 0, and a run that named no
            // documents skips this test.
            std::fprintf(stderr, "lintra-shell: none of the documents could be opened\n");
            QCoreApplication::exit(1);
            return;
        }
        QCoreApplication::exit(0);
    }

    bool anyLoaded() const
    {
        const QList<DocumentPane *> panes = m_window->panes();
        return std::any_of(panes.cbegin(), panes.cend(), [](const DocumentPane *pane) {
            return pane->loadState() == DocumentPane::LoadState::Loaded;
        });
    }


    ShellWindow *m_window;
    QString m_fileName;
    // Stays 0 until main sets it, which it does before opening the documents.
    int m_documents = 0;
    bool m_scheduled = false;
};

// For start-up benchmarks: reports the first paint of a document and ends
// the process at once.
class FirstPaintReporter : public QObject
{
public:
    explicit FirstPaintReporter(ShellWindow *window)
        : QObject(window)
        , m_window(window)
    {
        // A filter on the application sees the events of all its objects, which is needed because
        // a part may paint through any child of its widget.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false lets the event go on to its receiver, so watching changes nothing. The
        // widget test comes before the cast below, which does no check of its own.
        if (event->type() != QEvent::Paint || m_reported || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        for (DocumentPane *pane : m_window->panes()) {
            QWidget *view = pane->part() ? pane->part()->widget() : nullptr;
            // Only the part's widget and its descendants count, so painting the pane's title line
            // or the window's menus does not trigger the report.
            if (view && (view == widget || view->isAncestorOf(widget))) {
                m_reported = true;
                // The filter runs before the widget handles the event, so the report waits for the
                // next turn of the event loop, when the paint has been done.
                QTimer::singleShot(0, [] {
                    std::fputs("first-paint\n", stdout);
                    // _exit() does not flush standard streams or run destructors, so the line
                    // would be lost without this.
                    std::fflush(stdout);
                    ::_exit(0);
                });
                break;
            }
        }
        return false;
    }

private:
    ShellWindow *m_window;
    bool m_reported = false;
};

// The options of the command line. The texts are translated when the
// application object exists; before that they are only used to probe.
struct CommandLine
{
    QCommandLineOption part{QStringLiteral("part"),
                            LocalizedString::translate("lintra6", "Open every document with the part ID."),
                            QStringLiteral("ID")};
    QCommandLineOption tabs{QStringLiteral("tabs"), LocalizedString::translate("lintra6", "Show the documents in tabs.")};
    QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        LocalizedString::translate("lintra6", "Write the window to FILE (PNG) once the documents have loaded, then quit."),
        QStringLiteral("FILE")};
    QCommandLineOption size{QStringLiteral("size"),
                            LocalizedString::translate("lintra6", "Window size, for example 1280x800."),
                            QStringLiteral("WIDTHxHEIGHT")};
    QCommandLineOption newWindow{
        QStringLiteral("new-window"),
        LocalizedString::translate("lintra6", "Open a window of its own instead of handing the documents to a running one.")};
    QCommandLineOption firstPaint{QStringLiteral("exit-after-first-paint")};

    void addTo(QCommandLineParser &parser)
    {
        firstPaint.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOptions({part, tabs, screenshot, size, newWindow, firstPaint});
        parser.addPositionalArgument(QStringLiteral("documents"),
                                     LocalizedString::translate("lintra6", "Files or URLs to open."),
                                     QStringLiteral("[documents…]"));
    }
};

// Whether the command line asks only for text (--help, --version), which
// must work without a display.
bool asksOnlyForText(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser probe;
    CommandLine options;
    options.addTo(probe);
    probe.parse(arguments);
    return probe.isSet(QStringLiteral("help")) || probe.isSet(QStringLiteral("help-all"))
        || probe.isSet(QStringLiteral("version"));
}

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> application;
    if (asksOnlyForText(argc, argv))
        application = std::make_unique<QCoreApplication>(argc, argv);
    else
        application = std::make_unique<QApplication>(argc, argv);
    // Before the first text is translated: the language the Help menu chose.
    HelpMenu::applyChosenLanguage();
    const QString description =
        LocalizedString::translate("lintra6", "Opens documents with the best installed part for each.");
    // Also the application's name, display name and version; Help > About shows it.
    AboutData::setApplicationData(AboutData(QStringLiteral("lintra-shell"),
                                            LocalizedString::translate("lintra6", "Lintra Shell"),
                                            QStringLiteral(LINTRA_VERSION), description));

    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    CommandLine cli;
    cli.addTo(parser);
    parser.process(*application);
    if (!qobject_cast<QApplication *>(application.get())) {
        std::fprintf(stderr, "lintra-shell: this command line needs a display\n");
        return 2;
    }
    useInstalledIconTheme();
    // The window belongs to lintra-shell.desktop (window class, Wayland app_id)
    // and shows its icon, the installed one when there is one.
    QGuiApplication::setDesktopFileName(QStringLiteral("lintra-shell"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("lintra-shell"), QIcon(QStringLiteral(":/lintra/shell/lintra-shell.svg"))));
    ShellWindow::applyUserSettings();

    ShellWindow::Options options;
    options.mode = parser.isSet(cli.tabs) ? PaneArea::Tabs : PaneArea::SideBySide;
    options.partId = parser.value(cli.part);
    options.quietErrors = parser.isSet(cli.screenshot) || parser.isSet(cli.firstPaint);
    options.rememberWindow = !options.quietErrors;
    options.recordRecent = !options.quietErrors;

    // A window of this user on this display takes the documents, unless the
    // run is to be a window of its own: asked for, unattended, or one whose
    // part, tabs or size the running window would not honour.
    const bool alone = parser.isSet(cli.newWindow) || options.quietErrors || parser.isSet(cli.part)
        || parser.isSet(cli.tabs) || parser.isSet(cli.size);
    if (!alone && SingleInstance::handOff(parser.positionalArguments(), QDir::currentPath()))
        return 0;

    // Without documents named, the last run's come back, in tabs if they were.
    const QStringList named = parser.positionalArguments();
    const bool restoring = named.isEmpty() && options.rememberWindow && ShellWindow::isSessionRestoreEnabled();
    const ShellWindow::Session session = restoring ? ShellWindow::lastSession() : ShellWindow::Session();
    if (restoring && session.tabs && !session.urls.isEmpty())
        options.mode = PaneArea::Tabs;

    ShellWindow window(options);
    SingleInstance instance;
    if (!alone)
        instance.serve(&window);
    QSize size(1200, 800);
    if (parser.isSet(cli.size)) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(parser.value(cli.size));
        if (!match.hasMatch()) {
            std::fprintf(stderr, "lintra-shell: --size wants WIDTHxHEIGHT, for example 1280x800\n");
            return 2;
        }
        size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    // A size given here wins over the remembered one.
    if (parser.isSet(cli.size) || !options.rememberWindow || !window.isWindowSizeRemembered())
        window.resize(size);

    ScreenshotTaker *screenshot = nullptr;
    if (parser.isSet(cli.screenshot))
        screenshot = new ScreenshotTaker(&window, parser.value(cli.screenshot));
    if (parser.isSet(cli.firstPaint))
        new FirstPaintReporter(&window);

    window.show();
    const QStringList documents = parser.positionalArguments();
    if (screenshot)
        screenshot->setDocumentCount(int(documents.size()));
    if (restoring)
        window.restoreSession(session);
    else
        window.openAddresses(documents);
    if (screenshot && !window.isBusy())
        screenshot->schedule();
    // Asked once the window is up; a screenshot or a timing run asks nothing.
    if (!options.quietErrors)
        QTimer::singleShot(0, &window, &ShellWindow::offerRecovery);

    return application->exec();
}
