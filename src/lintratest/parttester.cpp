/*
 * Puts a part plugin through a series of checks and turns what it sees into CheckResult values.
 * Most checks build a fresh Scene: a shell window holding the part under test beside a second,
 * plain part, with a part manager that merges the active part's GUI into the window. Checks on
 * documents go through precondition(), which relies on the kind that checkLoad() found out, so
 * checkLoad() has to come first; runAll() keeps that order and leaves the search for leftover
 * files to the end. Signals are gathered by watch(), and modal dialogs are caught by a timer that
 * either hands them to a check's handler or notes and closes them.
 */
#include "parttester.h"
#include "parttester_p.h"

#include "guisnapshot_p.h"
#include "nginxfixture.h"

#include <Lintra/navigationextension.h>
#include <Lintra/partloader.h>
#include <LintraHost/actioncollection.h>

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using Lintra::Part;
using Lintra::ReadOnlyPart;
using Lintra::ReadWritePart;

namespace LintraTest {

namespace {

// An unreadable file and an empty one both give an empty array. A caller that has to tell them
// apart passes ok, as checkSaveAsLocal() does to notice that no file was written.
QByteArray readAll(const QString &path, bool *ok = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

// Qt holds back deleteLater() requests made at the current event loop level when processEvents()
// is called directly, so they are sent explicitly. Handling one round may post further deletions,
// for example from a destroyed object's children; hence three rounds, which is a bound and not a
// wait until nothing is left.
void flushDeletes()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

CheckResult pass(const QString &name, const QString &message = QString())
{
    return {name, CheckResult::Passed, message};
}

CheckResult fail(const QString &name, const QString &message)
{
    return {name, CheckResult::Failed, message};
}

CheckResult skip(const QString &name, const QString &message)
{
    return {name, CheckResult::Skipped, message};
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The scene's second part is built without metadata, so an invalid metaData() is what tells it
// from the plugin's part in a message.
QString partName(const Part *part)
{
    if (!part)
        return QStringLiteral("no part");
    return part->metaData().isValid() ? quoted(part->metaData().pluginId()) : QStringLiteral("the other part");
}

// The names of the <Action> elements below element, in document order.
void collectActions(const QDomElement &element, bool placedOnly, QStringList *names)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        // The filter works only directly below <gui>; deeper down everything is followed. With a
        // <MenuBar> holding the action "open" and an <ActionProperties> holding "zoom", placedOnly
        // gives just "open", while without it both are collected.
        if (placedOnly && element.tagName() == QLatin1String("gui") && tag != QLatin1String("MenuBar")
            && tag != QLatin1String("ToolBar"))
            continue;
        if (tag == QLatin1String("Action")) {
            const QString name = child.attribute(QStringLiteral("name"));
            // An action that sits in both a menu and a tool bar is kept once, so the size of the
            // list is the number of distinct actions.
            if (!name.isEmpty() && !names->contains(name))
                names->append(name);
        }
        collectActions(child, placedOnly, names);
    }
}

// Tells whether the action can be reached from the window: one of the widgets it was added to must
// be the window or have it among its parents. An action that exists but was added to no widget
// gives false.
bool isInWindow(const QAction *action, const QWidget *window)
{
    const QList<QObject *> objects = action->associatedObjects();
    for (const QObject *object : objects) {
        const auto *widget = qobject_cast<const QWidget *>(object);
        if (!widget)
            continue;
        // A menu is a window of its own; follow it to the menu bar or tool bar it hangs from.
        for (const QWidget *w = widget; w; w = w->parentWidget()) {
            if (w == window)
                return true;
        }
    }
    return false;
}

// Clicks the dialog's button of that object name; without one the dialog is
// rejected, so that the run goes on.
bool clickButton(QWidget *dialog, const char *objectName)
{
    if (auto *button = dialog->findChild<QAbstractButton *>(QLatin1String(objectName))) {
        button->click();
        return true;
    }
    // Returning false tells the caller that the button was missing, which checkCloseQuestion()
    // turns into a failure for Discard. The dialog has to go away in this case too, because the
    // call that opened it is still blocked in the dialog's event loop.
    if (auto *box = qobject_cast<QDialog *>(dialog))
        box->reject();
    else
        dialog->close();
    return false;
}

// QTest sends a click straight to the widget it is given, without looking for a child under the
// cursor. Choosing the innermost child here makes the click arrive where a real one would;
// childAt() gives null when no child covers the centre, and then the widget itself is clicked.
QWidget *deepestChildAtCenter(QWidget *widget)
{
    QWidget *child = widget->childAt(widget->rect().center());
    return child ? child : widget;
}

// Looks for the widget that would really receive the focus: the focus proxy if there is one, else
// the widget itself, else the first descendant that qualifies. Null means that nothing in the part
// can be reached by keyboard, which checkActivationByFocus() treats as a skip and not as a
// failure.
QWidget *focusTarget(QWidget *widget)
{
    auto takesFocus = [](const QWidget *w) {
        // Qt::StrongFocus contains the TabFocus bit and passes; Qt::ClickFocus does not, so a
        // widget that takes focus by mouse alone is no target.
        return (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled();
    };
    QWidget *start = widget->focusProxy() ? widget->focusProxy() : widget;
    if (takesFocus(start))
        return start;
    const QList<QWidget *> children = widget->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (takesFocus(child))
            return child;
    }
    return nullptr;
}

// The fields that saveState() is expected to write first, in this order and with these widths: the
// URL, then x and y as 32-bit integers. Changing a type here shifts everything that is read after
// it.
struct StateRecord {
    QUrl url;
    qint32 x = 0;
    qint32 y = 0;
    QString toString() const
    {
        return QStringLiteral("%1 at (%2, %3)").arg(url.toDisplayString()).arg(x).arg(y);
    }
};

// Whatever a part writes after these three values is ignored here. Data that is too short gives an
// empty URL or zero coordinates instead of an error, so the caller has to compare the URL itself.
StateRecord decodeState(const QByteArray &data)
{
    StateRecord record;
    QDataStream stream(data);
    stream >> record.url >> record.x >> record.y;
    return record;
}

// Qt's offscreen platform warns each time a window's size limits change: a
// line per check that says nothing about the part.
QtMessageHandler handlerBeforeFilter = nullptr;
// Number of filters alive. With two nested ones the count goes 0, 1, 2, 1, 0, and the message
// handler is exchanged only on the first and the last of these steps.
int filterUsers = 0;

// Drops a warning only when its whole text matches; everything else goes on to the handler that
// was installed before, so the part's own warnings remain visible.
void filterSizeHintsWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    handlerBeforeFilter(type, context, message);
}

} // namespace

// Only the first filter installs the handler. If a nested one did it again, handlerBeforeFilter
// would become the filter function itself, and the next forwarded message would call itself
// without end.
SizeHintsWarningFilter::SizeHintsWarningFilter()
{
    if (filterUsers++ == 0)
        handlerBeforeFilter = qInstallMessageHandler(filterSizeHintsWarning);
}

// The last filter to go puts the earlier handler back, whichever of the nested objects that is.
SizeHintsWarningFilter::~SizeHintsWarningFilter()
{
    if (--filterUsers == 0)
        qInstallMessageHandler(handlerBeforeFilter);
}

// The shell action and the XML file are set up before createGUI(nullptr), which builds the
// window's GUI with no part in it. Parts come in later through merge().
KitWindow::KitWindow()
{
    setObjectName(QStringLiteral("lintraPartTestWindow"));
    setComponentName(QStringLiteral("lintraparttest"), QStringLiteral("Part Test"));
    actionCollection()->addAction(QStringLiteral("kit_shell_action"), new QAction(QStringLiteral("Shell Action"), this));
    setXMLFile(QStringLiteral(":/lintratest/lintraparttestui.rc"));
    createGUI(nullptr);
}

// Takes the scene down in an order that a part can bear. The manager is disconnected first, so
// that removing the parts cannot trigger another merge into the window, and the part's GUI is
// taken out while the part still exists. The parts go before the window that is their parent; a
// part that has already been destroyed has left a null pointer, and deleting that does nothing.
// The final flush keeps pending deletions from reaching into the next check.
Scene::~Scene()
{
    if (window) {
        QObject::disconnect(manager, nullptr, window.get(), nullptr);
        window->merge(nullptr);
    }
    delete part.data();
    delete other.data();
    window.reset();
    flushDeletes();
}

// Sets up the window with both parts side by side and waits until it is on screen. If the plugin
// yields no part, the scene comes back with part null and the reason in error, so callers test
// part before they use anything else. With activate false the part is managed but not made active,
// which checkGuiMerge() needs to do the merging by hand.
std::unique_ptr<Scene> PartTesterPrivate::makeScene(bool activate)
{
    auto scene = std::make_unique<Scene>();
    scene->window = std::make_unique<KitWindow>();
    KitWindow *window = scene->window.get();
    auto *central = new QWidget(window);
    auto *layout = new QHBoxLayout(central);
    window->setCentralWidget(central);

    // The counterpart for the activation checks: something else must be active before a click or a
    // focus change can show that it activates the tested part.
    auto *other = new Part(window);
    auto *edit = new QLineEdit(central);
    edit->setObjectName(QStringLiteral("otherPartEdit"));
    other->setWidget(edit);
    scene->other = other;
    layout->addWidget(edit);

    const auto created = Lintra::PartLoader::instantiatePart<Part>(metaData, central, window);
    if (!created.part) {
        // The loader's own error text is preferred; the fixed sentence covers the case where it
        // gives none.
        scene->error = created.untranslatedErrorText.isEmpty()
            ? QStringLiteral("the plugin created no Lintra::Part")
            : created.untranslatedErrorText;
        return scene;
    }
    scene->part = created.part;
    // Its questions about the document are answered without a dialog.
    if (auto *document = qobject_cast<ReadOnlyPart *>(created.part))
        document->setUiDelegate(delegate.get());
    // A part without a widget is let through here, so that the checks can report it in their own
    // words.
    if (QWidget *widget = created.part->widget())
        layout->addWidget(widget, 1);

    scene->manager = new Lintra::PartManager(window);
    // Connected before the parts are added, so that an activation during addPart() already reaches
    // merge().
    QObject::connect(scene->manager, &Lintra::PartManager::activePartChanged, window, &KitWindow::merge);
    scene->manager->addPart(other, false);
    scene->manager->addPart(created.part, activate);

    window->resize(900, 600);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        scene->error = QStringLiteral("the test window was not shown");
    return scene;
}

// Records what the part reports from now on. It has to be called before the action it observes,
// since a part may emit its signals while openUrl() or save() is still running. The lambdas share
// ownership of the outcome, so it outlives a check that returns early, and the part as context
// object ends the connections when it is destroyed. Several watches on one part count
// independently.
std::shared_ptr<Outcome> PartTesterPrivate::watch(ReadOnlyPart *part)
{
    auto outcome = std::make_shared<Outcome>();
    QObject::connect(part, &ReadOnlyPart::started, part, [outcome](Fetch::Job *job) {
        outcome->started = true;
        // Once a job was given this stays true, even if a later started() comes without one.
        outcome->jobGiven = outcome->jobGiven || job;
    });
    QObject::connect(part, &ReadOnlyPart::completed, part, [outcome] { ++outcome->completed; });
    QObject::connect(part, &ReadOnlyPart::canceled, part, [outcome](const QString &error) {
        ++outcome->canceled;
        outcome->error = error;
    });
    return outcome;
}

// Keeps the event loop running until the condition holds, and returns false when it still does not
// after the timeout in milliseconds. A condition that is already true costs no waiting.
bool PartTesterPrivate::waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, timeout);
}

// Opens the URL and waits for the result. An empty string means success; otherwise the text is the
// reason, ready to be used as a check's message.
QString PartTesterPrivate::open(Scene *scene, const QUrl &url, const QString &what)
{
    ReadOnlyPart *part = scene->readOnly();
    const auto outcome = watch(part);
    // A false return is reported as such only if the part gave no signal. When it also emitted
    // canceled(), the code goes on to the message below that carries the part's own error text.
    if (!part->openUrl(url) && !outcome->finished())
        return QStringLiteral("openUrl() of %1 returned false").arg(what);
    if (!waitFor([&] { return outcome->finished(); }))
        return QStringLiteral("opening %1 reported neither completed() nor canceled() within %2 ms")
            .arg(what)
            .arg(timeout);
    if (outcome->canceled)
        return QStringLiteral("opening %1 failed with canceled(%2)").arg(what, quoted(outcome->error));
    // A part may report completed() and still have another address; the later checks compare
    // against url(), so this is settled here.
    if (part->url() != url)
        return QStringLiteral("after opening %1, url() is %2").arg(what, quoted(part->url().toDisplayString()));
    return QString();
}

// The scene is returned even when opening failed, and its part may be null then. Callers therefore
// look at the error first; it is always set, and empty on success.
std::unique_ptr<Scene> PartTesterPrivate::openScene(const QUrl &url, const QString &what, QString *error)
{
    auto scene = makeScene();
    *error = scene->part ? open(scene.get(), url, what) : scene->error;
    return scene;
}

QString PartTesterPrivate::fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Gives a check its own writable copy, so that saving never touches the sample. The running
// counter keeps names apart: for a.txt with the tag "save" and the counter at 4, the copy is
// save-5-a.txt.
QString PartTesterPrivate::workCopy(const QString &document, const QString &tag)
{
    const QString path = workDir->filePath(QStringLiteral("%1-%2-%3").arg(tag).arg(++counter).arg(fileName(document)));
    // QFile::copy() does not overwrite an existing file, so the name has to be free.
    QFile::remove(path);
    QFile::copy(document, path);
    // QFile::copy() also copies the permissions. Without this line a write-protected sample would
    // give a write-protected copy, and the save checks would fail for a reason that is not the
    // part's.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Registered files are the ones that checkTemporaryFiles() does not count as left behind by
    // the part.
    ownFiles.insert(path);
    return path;
}

// Only makes up a unique path below the server's root, sharing the counter with workCopy().
// Nothing is created; the caller writes the file, or leaves that to the part's upload.
QString PartTesterPrivate::remotePath(const QString &document, const QString &tag)
{
    return QStringLiteral("kit/%1-%2-%3").arg(tag).arg(++counter).arg(fileName(document));
}

// Starts the server when the first check needs it and reuses it afterwards. An empty string means
// that it is running, and nginx may be used only after that.
QString PartTesterPrivate::ensureServer()
{
    if (nginx && nginx->isRunning())
        return QString();
    // A failed start is remembered, so the remaining HTTP checks report the same reason at once
    // instead of each trying to start it again.
    if (!serverError.isEmpty())
        return serverError;
    nginx = std::make_unique<NginxFixture>();
    if (!nginx->start()) {
        serverError = QStringLiteral("the HTTP checks need nginx on 127.0.0.1, which did not start: ") + nginx->errorString();
        nginx.reset();
        return serverError;
    }
    // The directory above the server's root, kept so that checkTemporaryFiles() does not blame the
    // part for it.
    serverDir = QFileInfo(nginx->root()).absolutePath();
    return QString();
}

// The handler applies only while the action runs. The action is expected to block in the dialog's
// own event loop, in which the dialog timer still fires and calls the handler. It must be cleared
// afterwards: the handlers passed in refer to local variables of the calling check.
void PartTesterPrivate::withDialogs(const std::function<void(QWidget *)> &handler, const std::function<void()> &action)
{
    dialogHandler = handler;
    action();
    dialogHandler = nullptr;
}

// Hands out the noted dialogs and forgets them, so that each is reported once. The leading space
// lets the text be appended to a failure message; checks that pass use it alone and trim it.
QString PartTesterPrivate::unexpectedDialogNote()
{
    if (unexpectedDialogs.isEmpty())
        return QString();
    const QString note = QStringLiteral(" (the part showed a dialog nobody asked for: %1)")
                             .arg(unexpectedDialogs.join(QStringLiteral("; ")));
    unexpectedDialogs.clear();
    return note;
}

// Decides whether a document check can run at all. A result with an empty name means "go on"; any
// other result is final, and the check returns it as its own. The kind comes from checkLoad():
// without that, a check that needs a read-write part is skipped. Once this lets a check through
// for a loaded part, it may use readOnly(), or readWrite() if it asked for it.
CheckResult PartTesterPrivate::precondition(const QString &name, bool needsReadWrite, bool needsRemote)
{
    if (kind == NotCreatable)
        return skip(name, QStringLiteral("the part could not be created"));
    if (kind == PlainPart)
        return skip(name, QStringLiteral("the part is no document part (no Lintra::ReadOnlyPart)"));
    if (needsReadWrite && kind != ReadWrite)
        return skip(name, QStringLiteral("the part is read-only"));
    if (needsRemote && !remoteEnabled)
        return skip(name, QStringLiteral("HTTP checks are switched off"));
    // The server comes last, so that it is not started for a part that would be skipped anyway.
    if (needsRemote) {
        if (const QString error = ensureServer(); !error.isEmpty())
            return fail(name, error);
    }
    return {QString(), CheckResult::Passed, QString()};
}

PartTester::PartTester(const QString &pluginIdOrFile, QObject *parent)
    : QObject(parent)
    , d(new PartTesterPrivate)
{
    const QFileInfo file(pluginIdOrFile);
    // "./viewer.so" and "viewer.so" are taken as files, "viewer" as a plugin id. "viewer.so.1" has
    // the suffix "1" and needs a slash to count as a file.
    if (pluginIdOrFile.contains(QLatin1Char('/')) || file.suffix() == QLatin1String("so")) {
        d->metaData = PluginMetaData(file.absoluteFilePath());
        if (!d->metaData.isValid())
            d->error = QStringLiteral("%1 is no part plugin (no such file, or no plugin metadata in it)").arg(pluginIdOrFile);
    } else {
        const QList<PluginMetaData> found = PluginMetaData::findPlugins(
            QStringLiteral(LINTRA_PLUGIN_NAMESPACE), [&](const PluginMetaData &m) { return m.pluginId() == pluginIdOrFile; });
        // If several plugins share the id, the first one found is tested.
        if (!found.isEmpty())
            d->metaData = found.first();
        else
            d->error = QStringLiteral("no part with the plugin id %1 is installed (looked in %2)")
                           .arg(quoted(pluginIdOrFile),
                                PluginMetaData::pluginDirectories().join(QStringLiteral("/" LINTRA_PLUGIN_NAMESPACE ", "))
                                    + QStringLiteral("/" LINTRA_PLUGIN_NAMESPACE));
    }

    // Created before the listing below, so the directory itself is among the known entries; its
    // contents are examined separately in checkTemporaryFiles().
    d->workDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lintra-parttest-XXXXXX"));
    // What the temporary directory held before any part was created. The same filters must be used
    // for the later listing, or entries that were there all along would look new.
    d->tempBefore = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    // Any modal dialog that a check does not expect is recorded and closed,
    // so that a part asking something unforeseen cannot hang the run.
    d->dialogTimer.setInterval(5);
    // The timer also fires inside the event loop that a modal dialog runs, which is how a dialog
    // can be answered while the check's own code is blocked in the call that opened it.
    connect(&d->dialogTimer, &QTimer::timeout, this, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("lintraTestSeen").toBool())
            return;
        // A dialog may stay visible for several ticks of the timer. The mark makes sure that it is
        // answered, or noted, only once.
        modal->setProperty("lintraTestSeen", true);
        // A check that expects a dialog gets it here, and it is not noted as unexpected. Closing
        // it is then up to the handler.
        if (d->dialogHandler) {
            d->dialogHandler(modal);
            return;
        }
        QString text = modal->windowTitle();
        // Adds the message itself if the dialog shows it in a label of this object name; otherwise
        // the window title has to do.
        if (auto *label = modal->findChild<QLabel *>(QStringLiteral("text")))
            text += QStringLiteral(": ") + label->text();
        d->unexpectedDialogs.append(quoted(text));
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    d->dialogTimer.start();
}

PartTester::~PartTester()
{
    // The server goes first, while the working directory and the other members still exist.
    d->nginx.reset();
}

bool PartTester::isValid() const
{
    return d->metaData.isValid();
}

QString PartTester::errorString() const
{
    return d->error;
}

PluginMetaData PartTester::metaData() const
{
    return d->metaData;
}

// Paths are made absolute at once: the file URLs built from them need that, and a later change of
// the current directory does not matter.
void PartTester::setDocuments(const QStringList &paths)
{
    d->documents.clear();
    for (const QString &path : paths)
        d->documents.append(QFileInfo(path).absoluteFilePath());
}

QStringList PartTester::documents() const
{
    return d->documents;
}

void PartTester::setTimeout(int msecs)
{
    d->timeout = msecs;
}

int PartTester::timeout() const
{
    return d->timeout;
}

void PartTester::setRemoteEnabled(bool enabled)
{
    d->remoteEnabled = enabled;
}

bool PartTester::isRemoteEnabled() const
{
    return d->remoteEnabled;
}

// Runs the checks in a fixed order and emits checkFinished() after each, so that a listener can
// show progress before the whole list is returned. After a failed checkLoad() nothing else is run.
QList<CheckResult> PartTester::runAll()
{
    QList<CheckResult> results;
    auto add = [&](const CheckResult &result) {
        results.append(result);
        Q_EMIT checkFinished(result);
    };
    add(checkLoad());
    if (d->kind == PartTesterPrivate::NotCreatable)
        return results;
    add(checkMetaData());
    add(checkXmlGuiActions());
    add(checkGuiMerge());
    add(checkActivationByClick());
    add(checkActivationByFocus());
    // A plain part gets one skipped entry in place of all the document checks.
    if (d->kind == PartTesterPrivate::PlainPart) {
        add(skip(QStringLiteral("documents"), QStringLiteral("the part is no document part (no Lintra::ReadOnlyPart)")));
    } else {
        add(checkOpenMissing());
        if (d->documents.isEmpty())
            add(skip(QStringLiteral("documents"), QStringLiteral("no sample document given")));
        for (const QString &document : std::as_const(d->documents)) {
            add(checkOpenLocal(document));
            add(checkOpenRemote(document));
            add(checkNavigationState(document));
            // The remaining checks write the document, so they are left out for read-only parts
            // and for folders.
            if (d->kind != PartTesterPrivate::ReadWrite || QFileInfo(document).isDir())
                continue;
            add(checkCloseQuestion(document));
            add(checkSaveLocal(document));
            add(checkSaveAsLocal(document));
            add(checkSaveRemote(document));
            add(checkSaveAsRemote(document));
            add(checkFailedUpload(document));
        }
    }
    // Has to stay last, since it looks for what the checks above left on disk.
    add(checkTemporaryFiles());
    return results;
}

// Creates the part once and sorts it into the kind that the other checks go by.
CheckResult PartTester::checkLoad()
{
    const QString name = QStringLiteral("load");
    // Set before anything can go wrong, so every early return leaves the part marked as not
    // creatable. That includes a part that was created but has no widget or the wrong metadata.
    d->kind = PartTesterPrivate::NotCreatable;
    if (!isValid())
        return fail(name, d->error);
    auto scene = d->makeScene();
    if (!scene->part)
        return fail(name, QStringLiteral("the plugin %1 could not create its part: %2").arg(d->metaData.fileName(), scene->error));
    if (!scene->part->widget())
        return fail(name, QStringLiteral("the part has no widget after its constructor (call setWidget() there)"));
    if (scene->part->metaData().pluginId() != d->metaData.pluginId())
        return fail(name, QStringLiteral("the part's metaData() is not the metadata it was created from "
                                         "(pass the factory's PluginMetaData on to the part's base class)"));
    // The order matters: a read-write part is a read-only part as well, so the narrower type is
    // asked for first.
    d->kind = scene->readWrite() ? PartTesterPrivate::ReadWrite
        : scene->readOnly()      ? PartTesterPrivate::ReadOnly
                                 : PartTesterPrivate::PlainPart;
    // Indexed by the value of the kind, so it must follow the order of that enumeration. The two
    // empty entries belong to kinds that cannot occur at this point.
    const char *kinds[] = {"", "", "a plain part", "a read-only part", "a read-write part"};
    return pass(name, QStringLiteral("%1 (%2)").arg(d->metaData.pluginId(), QLatin1String(kinds[d->kind])));
}

CheckResult PartTester::checkMetaData()
{
    const QString name = QStringLiteral("metadata");
    if (!isValid())
        return fail(name, d->error);
    const PluginMetaData &metaData = d->metaData;
    if (metaData.name().isEmpty())
        return fail(name, QStringLiteral("the metadata has no \"Name\" in its \"Plugin\" object"));
    if (metaData.mimeTypes().isEmpty())
        return fail(name, QStringLiteral("the metadata declares no \"MimeTypes\" in its \"Plugin\" object: "
                                         "no shell will offer the part for a document"));
    const Lintra::PartCapabilities capabilities = Lintra::PartLoader::partCapabilities(metaData);
    // An Unknown kind is let through, so that the metadata can be checked without having loaded
    // the part.
    if (capabilities.testFlag(Lintra::PartCapability::ReadWrite) && d->kind != PartTesterPrivate::ReadWrite
        && d->kind != PartTesterPrivate::Unknown)
        return fail(name, QStringLiteral("the metadata declares the capability \"ReadWrite\", but the part is no "
                                         "Lintra::ReadWritePart"));
    QStringList notOffered;
    const QMimeDatabase mimeDatabase;
    // Each sample is looked up the way a shell would do it, by its MIME type. All mismatches are
    // collected first, so that one message names every document concerned.
    for (const QString &document : std::as_const(d->documents)) {
        const QString type = mimeDatabase.mimeTypeForFile(document).name();
        if (!metaData.supportsMimeType(type))
            notOffered.append(QStringLiteral("%1 (%2)").arg(d->fileName(document), quoted(type)));
    }
    if (!notOffered.isEmpty())
        return fail(name, QStringLiteral("shells would not offer the part for %1: the type is not among its \"MimeTypes\" "
                                         "nor derived from one of them (%2)")
                              .arg(notOffered.join(QStringLiteral(", ")), metaData.mimeTypes().join(QStringLiteral(", "))));
    return pass(name, metaData.mimeTypes().join(QStringLiteral(", ")));
}

// Compares the names in the part's XML description with its action collection. A name without an
// action behind it would give no menu entry.
CheckResult PartTester::checkXmlGuiActions()
{
    const QString name = QStringLiteral("xmlgui-actions");
    auto scene = d->makeScene();
    if (!scene->part)
        return fail(name, scene->error);
    const QDomDocument document = scene->part->domDocument();
    const QDomElement root = document.documentElement();
    if (root.isNull()) {
        // Without a root element, the file name decides: a file was named but gave no document,
        // which is a failure, or the part never had a description, which is a skip.
        if (!scene->part->xmlFile().isEmpty())
            return fail(name, QStringLiteral("the XML GUI file %1 could not be read or parsed").arg(quoted(scene->part->xmlFile())));
        return skip(name, QStringLiteral("the part has no XML GUI description"));
    }
    if (root.tagName() != QLatin1String("gui"))
        return fail(name, QStringLiteral("the XML GUI description's root element is <%1>, not <gui>").arg(root.tagName()));
    QStringList names;
    // Takes in actions outside menus and tool bars too, since those have to exist just the same.
    collectActions(root, false, &names);
    QStringList missing;
    for (const QString &action : std::as_const(names)) {
        if (!scene->part->action(action))
            missing.append(quoted(action));
    }
    if (!missing.isEmpty())
        return fail(name, QStringLiteral("the XML GUI file names actions that the part's action collection lacks: %1")
                              .arg(missing.join(QStringLiteral(", "))));
    return pass(name, QStringLiteral("%1 actions named, all present").arg(names.size()));
}

// Merges the part's GUI and takes it out again, twice over, and compares descriptions of the
// window. Both removals must lead back to the first state, and the second merge must look like the
// first; this shows menus that stay behind as well as parts that can be merged only once.
CheckResult PartTester::checkGuiMerge()
{
    const QString name = QStringLiteral("gui-merge");
    auto scene = d->makeScene(false);
    if (!scene->part)
        return fail(name, scene->error);
    KitWindow *window = scene->window.get();
    // The baseline is the window with no part merged. The flush after each step is needed because
    // menus and tool bars waiting for deletion would otherwise still be described.
    window->merge(nullptr);
    flushDeletes();
    const QStringList before = describeGui(window);

    window->merge(scene->part);
    flushDeletes();
    const QStringList merged = describeGui(window);
    QStringList placed;
    // Only actions placed in a menu bar or tool bar can be expected in the window.
    collectActions(scene->part->domDocument().documentElement(), true, &placed);
    QStringList notShown;
    for (const QString &actionName : std::as_const(placed)) {
        const QAction *action = scene->part->action(actionName);
        // An action missing from the collection is passed over here, as checkXmlGuiActions() is
        // the check that reports it.
        if (action && !isInWindow(action, window))
            notShown.append(quoted(actionName));
    }
    if (!notShown.isEmpty())
        return fail(name, QStringLiteral("after merging the part's GUI, these actions of its menus and tool bars are "
                                         "nowhere in the window: %1")
                              .arg(notShown.join(QStringLiteral(", "))));

    window->merge(nullptr);
    flushDeletes();
    const QStringList after = describeGui(window);
    QString difference = describeGuiDifference(before, after);
    if (!difference.isEmpty())
        return fail(name, QStringLiteral("after the part's GUI was taken out of the window, %1").arg(difference));

    window->merge(scene->part);
    flushDeletes();
    difference = describeGuiDifference(merged, describeGui(window));
    if (!difference.isEmpty())
        return fail(name, QStringLiteral("merging the part's GUI a second time gave other menus and tool bars: %1").arg(difference));
    window->merge(nullptr);
    flushDeletes();
    difference = describeGuiDifference(before, describeGui(window));
    if (!difference.isEmpty())
        return fail(name, QStringLiteral("after the part's GUI was taken out a second time, %1").arg(difference));
    // The difference in described items: 12 before and 19 while merged are reported as 7.
    return pass(name, QStringLiteral("%1 items while merged, none left after").arg(merged.size() - before.size()));
}

CheckResult PartTester::checkActivationByClick()
{
    const QString name = QStringLiteral("activation-click");
    auto scene = d->makeScene();
    if (!scene->part)
        return fail(name, scene->error);
    QWidget *widget = scene->part->widget();
    if (!widget)
        return fail(name, QStringLiteral("the part has no widget to click"));
    if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
        return fail(name, QStringLiteral("the part's widget is not shown in the window"));
    // The part was active from the start. Making the other one active first means that only the
    // click can bring it back.
    scene->manager->setActivePart(scene->other);
    QWidget *target = deepestChildAtCenter(widget);
    // The click position is the centre of the part's widget in the target's coordinates. If the
    // centre is (200, 150) and the target sits at (10, 20), the click goes to (190, 130).
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(widget, widget->rect().center()));
    QCoreApplication::processEvents();
    // scene->part becomes null when the part is destroyed, so it has to be tested again after the
    // events were handled.
    if (!scene->part)
        return fail(name, QStringLiteral("the part was destroyed by a click into its widget"));
    if (scene->manager->activePart() != scene->part)
        return fail(name, QStringLiteral("a left click into the part's widget (on %1) left %2 active instead of the part")
                              .arg(quoted(QString::fromLatin1(target->metaObject()->className())),
                                   partName(scene->manager->activePart())));
    return pass(name);
}

CheckResult PartTester::checkActivationByFocus()
{
    const QString name = QStringLiteral("activation-focus");
    auto scene = d->makeScene();
    if (!scene->part)
        return fail(name, scene->error);
    QWidget *widget = scene->part->widget();
    if (!widget)
        return fail(name, QStringLiteral("the part has no widget to give focus to"));
    QWidget *target = focusTarget(widget);
    if (!target)
        return skip(name, QStringLiteral("the part's widget takes no keyboard focus"));
    // A widget has keyboard focus only in the active window, so the check waits for that before it
    // moves the focus.
    QApplication::setActiveWindow(scene->window.get());
    if (!QTest::qWaitForWindowActive(scene->window.get()))
        return fail(name, QStringLiteral("the test window could not be made active"));
    // The focus starts in the other part, so that moving it to the target is a real change. The
    // other part is made active after that, which gives a known state whatever the focus change
    // did.
    scene->other->widget()->setFocus(Qt::TabFocusReason);
    scene->manager->setActivePart(scene->other);
    target->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    if (!scene->part)
        return fail(name, QStringLiteral("the part was destroyed when its widget got focus"));
    // Tested before the active part, so that a widget refusing the focus is not reported as a
    // failed activation.
    if (!target->hasFocus())
        return fail(name, QStringLiteral("%1 in the part's widget did not take the keyboard focus")
                              .arg(quoted(QString::fromLatin1(target->metaObject()->className()))));
    if (scene->manager->activePart() != scene->part)
        return fail(name, QStringLiteral("moving the keyboard focus into the part's widget left %1 active instead of the part")
                              .arg(partName(scene->manager->activePart())));
    return pass(name);
}

// Two answers are accepted for a missing file: openUrl() returns false, or it returns true and
// canceled() follows. A completed() is wrong in either case.
CheckResult PartTester::checkOpenMissing()
{
    const QString name = QStringLiteral("open-missing");
    if (const CheckResult end = d->precondition(name, false, false); !end.name.isEmpty())
        return end;
    auto scene = d->makeScene();
    if (!scene->part)
        return fail(name, scene->error);
    ReadOnlyPart *part = scene->readOnly();
    // This name is not entered in ownFiles, so a part that creates the file while trying to open
    // it is caught by checkTemporaryFiles().
    const QString missing = d->workDir->filePath(QStringLiteral("no-such-document.txt"));
    const auto outcome = d->watch(part);
    const bool returned = part->openUrl(QUrl::fromLocalFile(missing));
    if (returned)
        d->waitFor([&] { return outcome->finished(); });
    // Leaves time for a completed() that arrives late, after a false return or after canceled().
    QTest::qWait(50);
    if (outcome->completed)
        return fail(name, QStringLiteral("opening a file that does not exist reported completed(): the part's "
                                         "openFile() must return false when it cannot read the file"));
    if (returned && !outcome->canceled)
        return fail(name, QStringLiteral("opening a file that does not exist returned true and never reported canceled()"));
    return pass(name, d->unexpectedDialogNote().trimmed());
}

// Opens the sample itself and not a copy, as nothing here saves it.
CheckResult PartTester::checkOpenLocal(const QString &document)
{
    const QString name = QStringLiteral("open-local ") + d->fileName(document);
    if (const CheckResult end = d->precondition(name, false, false); !end.name.isEmpty())
        return end;
    auto scene = d->makeScene();
    if (!scene->part)
        return fail(name, scene->error);
    const QString error = d->open(scene.get(), QUrl::fromLocalFile(document), QStringLiteral("the local file"));
    if (!error.isEmpty())
        return fail(name, error + d->unexpectedDialogNote());
    if (scene->readWrite() && scene->readWrite()->isModified())
        return fail(name, QStringLiteral("the document is marked modified right after opening"));
    return pass(name, d->unexpectedDialogNote().trimmed());
}

CheckResult PartTester::checkOpenRemote(const QString &document)
{
    const QString name = QStringLiteral("open-remote ") + d->fileName(document);
    // Tested ahead of precondition(), so that a folder does not cause the server to start.
    if (QFileInfo(document).isDir())
        return skip(name, QStringLiteral("a folder is not served over HTTP"));
    if (const CheckResult end = d->precondition(name, false, true); !end.name.isEmpty())
        return end;
    const QString path = d->remotePath(document, QStringLiteral("open"));
    d->nginx->writeFile(path, readAll(document));
    auto scene = d->makeScene();
    if (!scene->part)
        return fail(name, scene->error);
    const QUrl url = d->nginx->url(NginxFixture::Plain, path);
    // open() keeps its own outcome to itself, so a second watch is needed to see whether started()
    // was emitted with a job.
    const auto outcome = d->watch(scene->readOnly());
    const QString error = d->open(scene.get(), url, QStringLiteral("the document over HTTP"));
    if (!error.isEmpty())
        return fail(name, error + d->unexpectedDialogNote());
    if (!outcome->started || !outcome->jobGiven)
        return fail(name, QStringLiteral("the part did not announce the download with started(job)"));
    return pass(name, d->unexpectedDialogNote().trimmed());
}

// Saves the state of one instance, restores it in another and lets that one save again. Both
// records must be equal byte for byte, so anything a part adds after the URL and position is
// compared as well.
CheckResult PartTester::checkNavigationState(const QString &document)
{
    const QString name = QStringLiteral("navigation-state ") + d->fileName(document);
    if (const CheckResult end = d->precondition(name, false, false); !end.name.isEmpty())
        return end;
    QByteArray saved;
    QUrl url = QUrl::fromLocalFile(document);
    {
        // The block destroys the first instance before the second is created, so the state can
        // travel only through the saved bytes.
        auto scene = d->makeScene();
        if (!scene->part)
            return fail(name, scene->error);
        Lintra::NavigationExtension *extension = scene->readOnly()->navigationExtension();
        if (!extension)
            return skip(name, QStringLiteral("the part has no navigation extension"));
        const QString error = d->open(scene.get(), url, QStringLiteral("the local file"));
        if (!error.isEmpty())
            return fail(name, error);
        QDataStream stream(&saved, QIODevice::WriteOnly);
        extension->saveState(stream);
    }
    const StateRecord first = decodeState(saved);
    if (first.url != url)
        return fail(name, QStringLiteral("saveState() wrote the URL %1 instead of the open document's").arg(quoted(first.url.toDisplayString())));

    auto scene = d->makeScene();
    if (!scene->part)
        return fail(name, scene->error);
    ReadOnlyPart *part = scene->readOnly();
    Lintra::NavigationExtension *extension = part->navigationExtension();
    if (!extension)
        return fail(name, QStringLiteral("a new instance of the part has no navigation extension"));
    // Watched before restoreState(), which may open the document and report it before it returns.
    const auto outcome = d->watch(part);
    {
        QDataStream stream(saved);
        extension->restoreState(stream);
    }
    // Running into the timeout is forgiven if the part already shows the right URL. The wait also
    // ends when the part is destroyed, so part->url() is read only after a timeout, when the part
    // still exists.
    if (!d->waitFor([&] { return outcome->finished() || !scene->part; }) && part->url() != url)
        return fail(name, QStringLiteral("restoreState() did not open the saved document within %1 ms").arg(d->timeout));
    if (!scene->part)
        return fail(name, QStringLiteral("the part was destroyed by restoreState()"));
    if (outcome->canceled)
        return fail(name, QStringLiteral("restoreState() failed to open the document: canceled(%1)").arg(quoted(outcome->error)));
    if (part->url() != url)
        return fail(name, QStringLiteral("after restoreState() the part shows %1 instead of %2")
                              .arg(quoted(part->url().toDisplayString()), quoted(url.toDisplayString())));
    QByteArray again;
    {
        QDataStream stream(&again, QIODevice::WriteOnly);
        extension->saveState(stream);
    }
    if (again != saved)
        return fail(name, QStringLiteral("the restored part saves another state: %1 instead of %2")
                              .arg(decodeState(again).toString(), first.toString()));
    return pass(name);
}

// Closes the document three times: unmodified, where no question may come; modified and answered
// with Cancel, which must keep it open and modified; and modified and answered with Discard, which
// must close it without writing.
CheckResult PartTester::checkCloseQuestion(const QString &document)
{
    const QString name = QStringLiteral("close-question ") + d->fileName(document);
    if (const CheckResult end = d->precondition(name, true, false); !end.name.isEmpty())
        return end;
    const QString copy = d->workCopy(document, QStringLiteral("close"));
    const QByteArray original = readAll(copy);
    auto scene = d->makeScene();
    if (!scene->part)
        return fail(name, scene->error);
    ReadWritePart *part = scene->readWrite();
    const QUrl url = QUrl::fromLocalFile(copy);

    // Unmodified: closing asks nothing.
    if (const QString error = d->open(scene.get(), url, QStringLiteral("the local file")); !error.isEmpty())
        return fail(name, error);
    int asked = 0;
    // A question is not expected here, but if one comes it is cancelled so that closeUrl() can
    // return and the count can be looked at.
    d->withDialogs([&](QWidget *dialog) { ++asked; clickButton(dialog, "cancel"); }, [&] { part->closeUrl(); });
    if (asked)
        return fail(name, QStringLiteral("closing an unmodified document asked the user a question"));

    // The first round has closed the document, so it is opened again.
    if (const QString error = d->open(scene.get(), url, QStringLiteral("the local file")); !error.isEmpty())
        return fail(name, error);
    if (!part->isReadWrite())
        return fail(name, QStringLiteral("the part opened the document read-only (isReadWrite() is false)"));
    part->setModified(true);
    if (!part->isModified())
        return fail(name, QStringLiteral("setModified(true) did not mark the document modified"));

    bool closed = false;
    bool hadButton = true;
    d->withDialogs([&](QWidget *dialog) { ++asked; hadButton = clickButton(dialog, "cancel"); },
                   [&] { closed = part->closeUrl(); });
    if (!scene->part)
        return fail(name, QStringLiteral("the part was destroyed while its close question was answered"));
    // The count is still 0 from the unmodified round, so a value above 0 comes from this one.
    if (!asked)
        return fail(name, QStringLiteral("closing the modified document did not ask the user (the changes would be lost)"));
    if (closed)
        return fail(name, QStringLiteral("closeUrl() closed the modified document although the user chose Cancel"));
    if (!part->isModified() || part->url() != url)
        return fail(name, QStringLiteral("after Cancel in the close question the document is no longer open and modified"));

    asked = 0;
    // The button with the object name "secondaryAction" is the question's Discard button. The
    // document is still modified from the cancelled round, so it is not marked again.
    d->withDialogs([&](QWidget *dialog) { ++asked; hadButton = clickButton(dialog, "secondaryAction"); },
                   [&] { closed = part->closeUrl(); });
    if (!hadButton)
        return fail(name, QStringLiteral("the close question has no Discard button"));
    if (!closed)
        return fail(name, QStringLiteral("closeUrl() kept the document open although the user chose Discard"));
    if (readAll(copy) != original)
        return fail(name, QStringLiteral("the file was written although the user chose Discard"));
    return pass(name);
}

// Saves a document that is marked modified but was not edited, so the file must come out with the
// same bytes as before.
CheckResult PartTester::checkSaveLocal(const QString &document)
{
    const QString name = QStringLiteral("save-local ") + d->fileName(document);
    if (const CheckResult end = d->precondition(name, true, false); !end.name.isEmpty())
        return end;
    const QString copy = d->workCopy(document, QStringLiteral("save"));
    const QByteArray original = readAll(copy);
    QString openError;
    const auto scene = d->openScene(QUrl::fromLocalFile(copy), QStringLiteral("the local file"), &openError);
    if (!openError.isEmpty())
        return fail(name, openError);
    ReadWritePart *part = scene->readWrite();
    part->setModified(true);
    // Started after opening, so that the completed() of the load is not taken for that of the
    // save.
    const auto outcome = d->watch(part);
    if (!part->save())
        return fail(name, QStringLiteral("save() returned false%1").arg(outcome->canceled ? QStringLiteral(" and reported canceled(%1)").arg(quoted(outcome->error)) : QString()) + d->unexpectedDialogNote());
    // A true return from save() does not settle the result yet; this waits for it, which is needed
    // before the file is read.
    if (!part->waitSaveComplete())
        return fail(name, QStringLiteral("waitSaveComplete() reported a failed save") + d->unexpectedDialogNote());
    if (!outcome->completed)
        return fail(name, QStringLiteral("the save did not report completed()"));
    if (part->isModified())
        return fail(name, QStringLiteral("the document is still marked modified after a successful save"));
    const QByteArray written = readAll(copy);
    if (written != original)
        return fail(name, QStringLiteral("saving the unedited document changed its bytes (%1 bytes before, %2 after)")
                              .arg(original.size())
                              .arg(written.size()));
    return pass(name, d->unexpectedDialogNote().trimmed());
}

CheckResult PartTester::checkSaveAsLocal(const QString &document)
{
    const QString name = QStringLiteral("save-as-local ") + d->fileName(document);
    if (const CheckResult end = d->precondition(name, true, false); !end.name.isEmpty())
        return end;
    const QString copy = d->workCopy(document, QStringLiteral("saveas-source"));
    const QByteArray original = readAll(copy);
    const QString target = d->workDir->filePath(QStringLiteral("saveas-%1-%2").arg(++d->counter).arg(d->fileName(document)));
    // Entered before the file exists: the part is meant to create it, and it should not count as
    // left behind.
    d->ownFiles.insert(target);
    QString openError;
    const auto scene = d->openScene(QUrl::fromLocalFile(copy), QStringLiteral("the local file"), &openError);
    if (!openError.isEmpty())
        return fail(name, openError);
    ReadWritePart *part = scene->readWrite();
    const QUrl targetUrl = QUrl::fromLocalFile(target);
    if (!part->saveAs(targetUrl))
        return fail(name, QStringLiteral("saveAs() to a new local file returned false") + d->unexpectedDialogNote());
    if (!part->waitSaveComplete())
        return fail(name, QStringLiteral("waitSaveComplete() reported a failed save-as") + d->unexpectedDialogNote());
    // Keeps a file that was never written apart from one that is rightly empty because the sample
    // is empty.
    bool exists = false;
    const QByteArray written = readAll(target, &exists);
    if (!exists)
        return fail(name, QStringLiteral("saveAs() reported success but wrote no file"));
    if (written != original)
        return fail(name, QStringLiteral("the file written by saveAs() differs from the unedited document (%1 bytes, %2 expected)")
                              .arg(written.size())
                              .arg(original.size()));
    if (part->url() != targetUrl)
        return fail(name, QStringLiteral("after saveAs() the part's url() is %1, not the new file").arg(quoted(part->url().toDisplayString())));
    if (part->isModified())
        return fail(name, QStringLiteral("the document is still marked modified after a successful save-as"));
    // The source must stay as it was; a part that saved to the old place as well would be noticed
    // here.
    if (readAll(copy) != original)
        return fail(name, QStringLiteral("saveAs() changed the file the document was opened from"));
    return pass(name, d->unexpectedDialogNote().trimmed());
}

// Opens a document over WebDAV, replaces it on the server and saves. Since the server then holds
// other bytes, finding the original ones again proves that the upload took place.
CheckResult PartTester::checkSaveRemote(const QString &document)
{
    const QString name = QStringLiteral("save-remote ") + d->fileName(document);
    if (const CheckResult end = d->precondition(name, true, true); !end.name.isEmpty())
        return end;
    const QByteArray original = readAll(document);
    const QString path = d->remotePath(document, QStringLiteral("save"));
    d->nginx->writeFile(path, original);
    const QUrl url = d->nginx->url(NginxFixture::WebDav, path);
    QString openError;
    const auto scene = d->openScene(url, QStringLiteral("the document over WebDAV"), &openError);
    if (!openError.isEmpty())
        return fail(name, openError);
    ReadWritePart *part = scene->readWrite();
    // Something else on the server, so that the upload shows.
    d->nginx->writeFile(path, "replaced on the server");
    part->setModified(true);
    if (!part->save())
        return fail(name, QStringLiteral("save() of a document opened over WebDAV returned false") + d->unexpectedDialogNote());
    if (!part->waitSaveComplete())
        return fail(name, QStringLiteral("the upload to the WebDAV server failed") + d->unexpectedDialogNote());
    const QByteArray uploaded = d->nginx->readFile(path);
    // Finding the replacement text means that nothing was sent; anything else that differs means
    // that the wrong bytes were sent.
    if (uploaded != original)
        return fail(name, uploaded == "replaced on the server"
                              ? QStringLiteral("save() reported success but uploaded nothing")
                              : QStringLiteral("the uploaded document differs from the unedited one (%1 bytes, %2 expected)")
                                    .arg(uploaded.size())
                                    .arg(original.size()));
    if (part->isModified())
        return fail(name, QStringLiteral("the document is still marked modified after a successful upload"));
    if (part->url() != url)
        return fail(name, QStringLiteral("after the upload the part's url() is %1").arg(quoted(part->url().toDisplayString())));
    return pass(name, d->unexpectedDialogNote().trimmed());
}

CheckResult PartTester::checkSaveAsRemote(const QString &document)
{
    const QString name = QStringLiteral("save-as-remote ") + d->fileName(document);
    if (const CheckResult end = d->precondition(name, true, true); !end.name.isEmpty())
        return end;
    // The part opens a local copy, and the remote path is left empty on the server, so what is
    // read back can only come from the upload.
    const QString copy = d->workCopy(document, QStringLiteral("saveas-remote"));
    const QByteArray original = readAll(copy);
    const QString path = d->remotePath(document, QStringLiteral("saveas"));
    QString openError;
    const auto scene = d->openScene(QUrl::fromLocalFile(copy), QStringLiteral("the local file"), &openError);
    if (!openError.isEmpty())
        return fail(name, openError);
    ReadWritePart *part = scene->readWrite();
    const QUrl url = d->nginx->url(NginxFixture::WebDav, path);
    if (!part->saveAs(url))
        return fail(name, QStringLiteral("saveAs() to a WebDAV URL returned false") + d->unexpectedDialogNote());
    if (!part->waitSaveComplete())
        return fail(name, QStringLiteral("the upload of saveAs() to the WebDAV server failed") + d->unexpectedDialogNote());
    const QByteArray uploaded = d->nginx->readFile(path);
    if (uploaded != original)
        return fail(name, QStringLiteral("the document uploaded by saveAs() differs from the unedited one (%1 bytes, %2 expected)")
                              .arg(uploaded.size())
                              .arg(original.size()));
    if (part->url() != url)
        return fail(name, QStringLiteral("after saveAs() the part's url() is %1, not the new URL").arg(quoted(part->url().toDisplayString())));
    if (part->isModified())
        return fail(name, QStringLiteral("the document is still marked modified after a successful save-as"));
    return pass(name, d->unexpectedDialogNote().trimmed());
}

// Lets an upload fail and checks that the part does not lose track of the changes: no completed(),
// the document still marked modified, and the URL unchanged.
CheckResult PartTester::checkFailedUpload(const QString &document)
{
    const QString name = QStringLiteral("failed-upload ") + d->fileName(document);
    if (const CheckResult end = d->precondition(name, true, true); !end.name.isEmpty())
        return end;
    const QByteArray original = readAll(document);
    const QString path = d->remotePath(document, QStringLiteral("refused"));
    d->nginx->writeFile(path, original);
    auto scene = d->makeScene();
    if (!scene->part)
        return fail(name, scene->error);
    ReadWritePart *part = scene->readWrite();
    // The plain location serves files but refuses PUT.
    const QUrl url = d->nginx->url(NginxFixture::Plain, path);
    if (const QString error = d->open(scene.get(), url, QStringLiteral("the document over HTTP")); !error.isEmpty())
        return fail(name, error);
    part->setModified(true);
    // Watching begins after the download, whose completed() would otherwise look like a successful
    // save.
    const auto outcome = d->watch(part);
    // The failure may show at once as false from save(), or later as false from
    // waitSaveComplete(). Only true from both is wrong. After a true from save(), canceled() is
    // required as well, because the caller has no other notice by then.
    const bool started = part->save();
    const bool succeeded = part->waitSaveComplete();
    QCoreApplication::processEvents();
    if (!scene->part)
        return fail(name, QStringLiteral("the part was destroyed by a failed upload"));
    if (started && succeeded)
        return fail(name, QStringLiteral("the part reported a successful save although the server refused the upload"));
    if (outcome->completed)
        return fail(name, QStringLiteral("the failed upload reported completed()"));
    if (!part->isModified())
        return fail(name, QStringLiteral("the document is no longer marked modified after the failed upload "
                                         "(closing it now would lose the changes without a question)"));
    if (started && !outcome->canceled)
        return fail(name, QStringLiteral("the failed upload was not reported through canceled()"));
    if (part->url() != url)
        return fail(name, QStringLiteral("after the failed upload the part's url() is %1").arg(quoted(part->url().toDisplayString())));
    return pass(name, d->unexpectedDialogNote().trimmed());
}

CheckResult PartTester::checkTemporaryFiles()
{
    const QString name = QStringLiteral("temporary-files");
    // Objects still waiting for deletion may own temporary files, so they are destroyed before the
    // directories are listed.
    flushDeletes();
    QStringList left;
    const QStringList now = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : now) {
        const QString path = QDir::tempPath() + QLatin1Char('/') + entry;
        // Looks only at top-level entries that were not there when the tester was created, leaving
        // out the server's directory.
        if (!d->tempBefore.contains(entry) && path != d->serverDir)
            left.append(path);
    }
    // The working directory was already in the first listing, so it is searched here with all its
    // subdirectories. Every entry that no check registered in ownFiles counts as left behind, for
    // example a backup or lock file beside a saved copy.
    QDirIterator it(d->workDir->path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!d->ownFiles.contains(path))
            left.append(path);
    }
    if (!left.isEmpty())
        return fail(name, QStringLiteral("files the part created are left behind: %1").arg(left.join(QStringLiteral(", "))));
    return pass(name);
}

} // namespace LintraTest
