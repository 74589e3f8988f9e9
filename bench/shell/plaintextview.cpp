// The reference for the shell's start-up: a bare Qt program that shows what
// lintra-shell shows, written the plain way. A main window with the same
// menus and tool bar, the icons from the same theme, a status bar with the
// cursor position, and each text file in a framed pane with its title above
// a QPlainTextEdit in the fixed font (side by side in rows of splitters as
// the shell arranges them, or with --tabs in closable tabs). It ends once an
// editor has painted.
#include "icontheme.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QFontDatabase>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

// Builds a window with menus, a tool bar and one pane for each file, then ends the process once
// one of the editors has painted. main() has buildWindow() set up everything around the documents,
// reads the files in order and hands their text to makePane(), which puts the shared watcher on
// the editor's viewport. Under app.exec() the watcher's filter sees the first paint event and
// queues the marker line and the exit. The actions carry their text as object name, so addMenu()
// has to run before findAction() can return them.
class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The filter runs before the viewport handles the event, so nothing is drawn yet. The zero
        // timer fires once control is back in the event loop, after this paint. m_seen keeps later
        // paints, also those of other panes, from queueing a second marker.
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::fputs("first-paint\n", stdout);
                // _exit() does not flush stdio buffers, and stdout is fully buffered on a pipe, so
                // without this flush the line would be lost. Leaving by _exit() also keeps the
                // teardown of the window out of the run.
                std::fflush(stdout);
                ::_exit(0);
            });
        }
        // False lets the event go on to the viewport; true would swallow it and leave the editor
        // undrawn.
        return false;
    }

private:
    bool m_seen = false;
};

struct ActionSpec
{
    // Null marks a separator; the other two fields are then unused.
    const char *text;
    // Null leaves the action without an icon.
    const char *icon;
    QKeySequence shortcut;
};

QMenu *addMenu(QMainWindow *window, const char *title, std::initializer_list<ActionSpec> actions)
{
    QMenu *menu = window->menuBar()->addMenu(QString::fromUtf8(title));
    for (const ActionSpec &spec : actions) {
        if (!spec.text) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(QString::fromUtf8(spec.text));
        if (spec.icon)
            action->setIcon(QIcon::fromTheme(QLatin1String(spec.icon)));
        action->setShortcut(spec.shortcut);
        // The text with its ampersand and ellipsis is the key for findAction(), so a label changed
        // in a list must be changed at its lookups too.
        action->setObjectName(QString::fromUtf8(spec.text));
    }
    return menu;
}

QAction *findAction(QMainWindow *window, const char *text)
{
    // The search is recursive, which reaches the actions owned by the menus below the menu bar. A
    // text that matches no action gives null.
    return window->findChild<QAction *>(QString::fromUtf8(text));
}

// What lintra-shell's window holds before its documents.
void buildWindow(QMainWindow *window)
{
    const ActionSpec separator{nullptr, nullptr, {}};
    QMenu *file = addMenu(window, "&File",
                          {{"&Open…", "document-open", QKeySequence::Open},
                           {"Open &Location…", "document-open-remote", QKeySequence(Qt::CTRL | Qt::Key_L)},
                           separator,
                           {"&Save", "document-save", QKeySequence::Save},
                           {"Save &As…", "document-save-as", QKeySequence::SaveAs},
                           separator,
                           {"&Close", "document-close", QKeySequence::Close},
                           separator,
                           {"&Quit", "application-exit", QKeySequence::Quit}});
    QMenu *openWith = new QMenu(QStringLiteral("Open &With"), window);
    // insertMenu() puts the submenu in front of the given action, so it lands between the first
    // separator and Save.
    file->insertMenu(findAction(window, "&Save"), openWith);
    addMenu(window, "&Edit",
            {{"&Undo", "edit-undo", QKeySequence::Undo},
             {"Re&do", "edit-redo", QKeySequence::Redo},
             separator,
             {"Cu&t", "edit-cut", QKeySequence::Cut},
             {"&Copy", "edit-copy", QKeySequence::Copy},
             {"&Paste", "edit-paste", QKeySequence::Paste},
             separator,
             {"Select &All", nullptr, QKeySequence::SelectAll},
             separator,
             {"&Find…", "edit-find", QKeySequence::Find},
             {"Find &Next", "go-down-search", QKeySequence::FindNext},
             {"Find Pre&vious", "go-up-search", QKeySequence::FindPrevious},
             {"&Replace…", "edit-find-replace", QKeySequence::Replace}});
    addMenu(window, "&View",
            {{"&Larger Font", "zoom-in", QKeySequence::ZoomIn},
             {"S&maller Font", "zoom-out", QKeySequence::ZoomOut},
             {"&Normal Font Size", nullptr, QKeySequence(Qt::CTRL | Qt::Key_0)},
             separator,
             {"&Word Wrap", nullptr, {}}});
    findAction(window, "&Word Wrap")->setCheckable(true);
    findAction(window, "&Word Wrap")->setChecked(true);
    addMenu(window, "&Go",
            {{"&Back", "go-previous", QKeySequence::Back},
             {"&Forward", "go-next", QKeySequence::Forward},
             separator,
             {"&Go to Line…", "go-jump", QKeySequence(Qt::CTRL | Qt::Key_G)},
             separator,
             {"&Next Pane", nullptr, QKeySequence(Qt::Key_F6)},
             {"P&revious Pane", nullptr, QKeySequence(Qt::SHIFT | Qt::Key_F6)}});
    addMenu(window, "&Settings",
            {{"Show St&atusbar", nullptr, {}}, separator, {"Configure Tool&bars...", "configure-toolbars", {}}});
    addMenu(window, "&Help",
            {{"Lintra Shell &Handbook", "help-contents", QKeySequence::HelpContents},
             {"What's &This?", "help-contextual", QKeySequence::WhatsThis},
             separator,
             {"&Report Bug...", "tools-report-bug", {}},
             separator,
             {"Switch Application &Language...", "preferences-desktop-locale", {}},
             separator,
             {"Visit &Home Page", "internet-services", {}},
             separator,
             {"&About Lintra Shell", "help-about", {}},
             {"About &Lintra", "help-about", {}}});

    QToolBar *tools = window->addToolBar(QStringLiteral("Main Toolbar"));
    // The tool bar shows the same QAction objects as the menus, so disabling one below greys it in
    // both places.
    tools->addAction(findAction(window, "&Open…"));
    tools->addAction(findAction(window, "&Save"));
    tools->addSeparator();
    tools->addAction(findAction(window, "&Back"));
    tools->addAction(findAction(window, "&Forward"));
    tools->addSeparator();
    tools->addAction(findAction(window, "&Undo"));
    tools->addAction(findAction(window, "Re&do"));
    findAction(window, "&Forward")->setEnabled(false);
    findAction(window, "&Back")->setEnabled(false);
    findAction(window, "&Undo")->setEnabled(false);
    findAction(window, "Re&do")->setEnabled(false);

    window->statusBar()->addPermanentWidget(new QLabel(QStringLiteral("Line 1, Column 1")));
}

// A document as the shell shows it: its name and place above the text.
QWidget *makePane(const QString &path, const QString &text, bool active, QObject *watcher)
{
    auto *pane = new QFrame;
    pane->setFrameShape(QFrame::Box);
    pane->setFrameShadow(QFrame::Plain);
    pane->setLineWidth(2);
    QPalette palette = pane->palette();
    // A plain box frame is drawn in the WindowText colour, so this role sets the border: highlight
    // for the active pane, mid for the others.
    palette.setColor(QPalette::WindowText, palette.color(active ? QPalette::Highlight : QPalette::Mid));
    pane->setPalette(palette);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *title = new QLabel(QFileInfo(path).fileName() + QStringLiteral(" — ") + path);
    title->setContentsMargins(4, 2, 4, 2);
    QPalette titlePalette = title->palette();
    // Once the layout makes the label a child of the pane, it would inherit the border colour.
    // Setting the role on the label itself keeps the title in the application's text colour.
    titlePalette.setColor(QPalette::WindowText, QPalette().color(QPalette::WindowText));
    title->setPalette(titlePalette);
    QFont bold = title->font();
    bold.setBold(active);
    title->setFont(bold);
    layout->addWidget(title);
    auto *editor = new QPlainTextEdit;
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor->setPlainText(text);
    // A scroll area draws its contents on the viewport, so a filter on the editor itself would
    // miss these paint events.
    editor->viewport()->installEventFilter(watcher);
    layout->addWidget(editor, 1);
    pane->setMinimumSize(160, 100);
    return pane;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    // removeAll() returns how many entries it took out, so the option may stand anywhere among the
    // files and is not opened as one.
    const bool tabs = files.removeAll(QStringLiteral("--tabs")) > 0;
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: plaintextview [--tabs] FILE...\n");
        return 2;
    }
    // The theme the shell picks outside a desktop session, picked the same way.
    useInstalledIconTheme();
    FirstPaint watcher;
    QMainWindow window;
    buildWindow(&window);
    QTabWidget *tabWidget = nullptr;
    QSplitter *rows = nullptr;
    if (tabs) {
        tabWidget = new QTabWidget;
        tabWidget->setDocumentMode(true);
        tabWidget->setTabsClosable(true);
        window.setCentralWidget(tabWidget);
    } else {
        rows = new QSplitter(Qt::Vertical);
        rows->setChildrenCollapsible(false);
        window.setCentralWidget(rows);
    }
    const int count = int(files.size());
    // Up to three files share one row; beyond that the grid is about square. Five files give
    // ceil(2.24) = 3 columns, so rows of three and two; ten give four columns.
    const int columns = count <= 3 ? count : int(std::ceil(std::sqrt(double(count))));
    for (int i = 0; i < count; ++i) {
        QFile file(files.at(i));
        // This return comes before any marker is printed, and firstpaint counts the non-zero
        // status as a failed run.
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "plaintextview: cannot read %s\n", qPrintable(files.at(i)));
            return 1;
        }
        const QString path = QFileInfo(files.at(i)).absoluteFilePath();
        QWidget *pane = makePane(path, QString::fromUtf8(file.readAll()), i == 0, &watcher);
        if (tabWidget) {
            // The first tab added becomes the current one, so its editor is the one that paints;
            // the other files are still read and loaded.
            tabWidget->addTab(pane, QFileInfo(path).fileName());
            continue;
        }
        if (i % columns == 0) {
            auto *row = new QSplitter(Qt::Horizontal);
            row->setChildrenCollapsible(false);
            rows->addWidget(row);
        }
        // rows holds nothing but the row splitters added above, which makes the cast valid; the
        // last of them is the one being filled.
        static_cast<QSplitter *>(rows->widget(rows->count() - 1))->addWidget(pane);
    }
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
