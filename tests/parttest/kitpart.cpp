// A small read-write text part for the tests of the conformance kit. Built
// once as it should be and once for each fault below (KITPART_FAULT), each
// fault breaking one contract that lintra-parttest must name.
#include <Lintra/guiactivateevent.h>
#include <Lintra/navigationextension.h>
#include <Lintra/readwritepart.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/pluginfactory.h>

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtGui/QAction>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPlainTextEdit>

// The values are compared in #if lines as well as in ordinary code, so each must stay a distinct
// integer literal. A misspelt name in an #if counts as 0 there and would match FAULT_NONE.
#define FAULT_NONE 0
#define FAULT_NO_WIDGET 1          // load
#define FAULT_MISSING_ACTION 2     // xmlgui-actions
#define FAULT_LEFTOVER_GUI 3       // gui-merge
#define FAULT_NO_HIT 4             // activation-click
#define FAULT_OPEN_IGNORES_ERRORS 5 // open-missing
#define FAULT_STATE_IGNORED 6      // navigation-state
#define FAULT_NO_QUESTION 7        // close-question
#define FAULT_CHANGES_BYTES 8      // save-*
#define FAULT_CLEARS_MODIFIED 9    // failed-upload
#define FAULT_LEAVES_TEMP 10       // temporary-files

#ifndef KITPART_FAULT
#define KITPART_FAULT FAULT_NONE
#endif

namespace {

const char gui[] = R"(<gui name="kitpart" version="1">
  <MenuBar><Menu name="edit"><text>&amp;Edit</text><Action name="kit_upper"/></Menu></MenuBar>
  <ToolBar name="kitToolBar"><text>Kit</text><Action name="kit_upper"/></ToolBar>
</gui>)";

// Asks for kit_lower, which the constructor does not add to the action collection; kit_upper is
// still there, so one name stays unresolved.
const char guiMissingAction[] = R"(<gui name="kitpart" version="1">
  <MenuBar><Menu name="edit"><text>&amp;Edit</text><Action name="kit_upper"/><Action name="kit_lower"/></Menu></MenuBar>
</gui>)";

class KitNavigation : public Lintra::NavigationExtension
{
    Q_OBJECT

public:
    using Lintra::NavigationExtension::NavigationExtension;

#if KITPART_FAULT == FAULT_STATE_IGNORED
    // Takes the values off the stream and drops them, so the stream moves on while the part goes
    // on showing what it showed before.
    void restoreState(QDataStream &stream) override
    {
        QUrl url;
        qint32 x, y;
        stream >> url >> x >> y;
    }
#endif
};

} // namespace

class KitPart : public Lintra::ReadWritePart
{
    Q_OBJECT

public:
    KitPart(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData)
        : Lintra::ReadWritePart(parent, metaData)
        , m_edit(new QPlainTextEdit(parentWidget))
    {
#if KITPART_FAULT != FAULT_NO_WIDGET
        setWidget(m_edit);
#endif
        new KitNavigation(this);
        auto *upper = new QAction(QStringLiteral("&Upper Case"), this);
        actionCollection()->addAction(QStringLiteral("kit_upper"), upper);
        connect(upper, &QAction::triggered, this, [this] { m_edit->setPlainText(m_edit->toPlainText().toUpper()); });
        setXML(QString::fromUtf8(KITPART_FAULT == FAULT_MISSING_ACTION ? guiMissingAction : gui));
        // The signal reports a change of the document's flag, not each edit. A change to false is
        // ignored here, so clearing that flag after a load or save does not touch the part's own
        // modified state.
        connect(m_edit, &QPlainTextEdit::modificationChanged, this, [this](bool changed) {
            if (changed && !m_loading)
                setModified(true);
        });
#if KITPART_FAULT == FAULT_CLEARS_MODIFIED
        connect(this, &Lintra::ReadOnlyPart::canceled, this, [this] { setModified(false); });
#endif
    }

#if KITPART_FAULT == FAULT_NO_WIDGET
    // This build skips setWidget(), so the part deletes the editor itself.
    ~KitPart() override { delete m_edit; }
#endif

#if KITPART_FAULT == FAULT_NO_HIT
    Lintra::Part *hitTest(QWidget *, const QPoint &) override { return nullptr; }
#endif

#if KITPART_FAULT == FAULT_NO_QUESTION
    bool queryClose() override { return true; }
#endif

protected:
    bool openFile() override
    {
        QFile file(localFilePath());
        const bool opened = file.open(QIODevice::ReadOnly);
#if KITPART_FAULT != FAULT_OPEN_IGNORES_ERRORS
        if (!opened)
            return false;
#endif
        // The file can be unopened here just in the build that ignores errors; that build then
        // shows an empty text and reports success.
        const QByteArray data = opened ? file.readAll() : QByteArray();
#if KITPART_FAULT == FAULT_LEAVES_TEMP
        // A plain QFile leaves its file on disk when it is destroyed. faultIsNamed() removes this
        // same path afterwards, so the two names must stay alike.
        QFile scratch(QDir::tempPath() + QStringLiteral("/kitpart-scratch.txt"));
        if (scratch.open(QIODevice::WriteOnly))
            scratch.write(data);
#endif
        // The guard stays up until the document's flag is cleared, or loading could mark the part
        // modified. A cleared flag also lets the next edit raise modificationChanged again.
        m_loading = true;
        m_edit->setPlainText(QString::fromUtf8(data));
        m_edit->document()->setModified(false);
        m_loading = false;
        return true;
    }

    bool saveToLocalFile() override
    {
        // QSaveFile writes to a temporary file and replaces the target in commit(), so the returns
        // before that leave the target as it was.
        QSaveFile file(localFilePath());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        QByteArray data = m_edit->toPlainText().toUtf8();
#if KITPART_FAULT == FAULT_CHANGES_BYTES
        data += '\n';
#endif
        if (file.write(data) != data.size() || !file.flush())
            return false;
        if (!file.commit())
            return false;
        // Cleared after commit() has succeeded, so a failed save leaves the text marked as
        // changed.
        m_edit->document()->setModified(false);
        return true;
    }

    void guiActivateEvent(Lintra::GUIActivateEvent *event) override
    {
        Lintra::ReadWritePart::guiActivateEvent(event);
#if KITPART_FAULT == FAULT_LEFTOVER_GUI
        // The event's kind is not looked at, so each call adds an entry, and nothing here takes it
        // out again.
        if (auto *window = qobject_cast<QMainWindow *>(m_edit->window()))
            window->menuBar()->addAction(QStringLiteral("Kit Leftover"));
#endif
    }

private:
    QPlainTextEdit *m_edit;
    bool m_loading = false;
};

LINTRA_PLUGIN_FACTORY_WITH_JSON(KitPartFactory, "kitpart.json", KitPart)

#include "kitpart.moc"
