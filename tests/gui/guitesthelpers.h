#ifndef LINTRA_TESTS_GUITESTHELPERS_H
#define LINTRA_TESTS_GUITESTHELPERS_H

#include <LintraHost/actioncollection.h>
#include <LintraHost/guiclient.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtGui/QAction>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

// A line per menu, item and tool bar of a window, indented by depth:
// "menu <name> <title>" (with " hidden" when its entry is hidden), "-" for a
// separator, the object name for an action, "toolbar <name>" per tool bar.
namespace GuiDump {

inline void actions(const QWidget *widget, const QString &indent, QStringList &out)
{
    const QList<QAction *> list = widget->actions();
    for (QAction *a : list) {
        if (QMenu *menu = a->menu()) {
            out << indent + QStringLiteral("menu %1 %2%3").arg(menu->objectName(), menu->title(),
                                                               a->isVisible() ? QString() : QStringLiteral(" hidden"));
            actions(menu, indent + QStringLiteral("  "), out);
        } else if (a->isSeparator()) {
            out << indent + QStringLiteral("-");
        } else {
            out << indent + a->objectName();
        }
    }
}

inline QStringList window(const QMainWindow *w)
{
    QStringList out;
    if (auto *bar = qobject_cast<QMenuBar *>(w->menuWidget())) {
        out << QStringLiteral("menubar");
        actions(bar, QStringLiteral("  "), out);
    }
    const QList<QToolBar *> bars = w->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly);
    for (QToolBar *bar : bars) {
        out << QStringLiteral("toolbar %1%2").arg(bar->objectName(), bar->isHidden() ? QStringLiteral(" hidden") : QString());
        actions(bar, QStringLiteral("  "), out);
    }
    return out;
}

// Only the lines that are neither hidden menus nor inside them, nor
// separators: what a user sees of the menus.
inline QStringList visible(const QStringList &dump)
{
    QStringList out;
    int hiddenDepth = -1;
    for (const QString &line : dump) {
        const int depth = int(line.size() - line.trimmed().size());
        if (hiddenDepth >= 0 && depth > hiddenDepth)
            continue;
        hiddenDepth = -1;
        if (line.endsWith(QLatin1String(" hidden")) && line.trimmed().startsWith(QLatin1String("menu "))) {
            hiddenDepth = depth;
            continue;
        }
        if (line.trimmed() != QLatin1String("-"))
            out << line;
    }
    return out;
}

// Objects of each kind below root, after deferred deletions have run.
struct Counts {
    int objects = 0;
    int actions = 0;
    int menus = 0;
    int toolBars = 0;
    bool operator==(const Counts &o) const
    {
        return objects == o.objects && actions == o.actions && menus == o.menus && toolBars == o.toolBars;
    }
};

inline Counts count(const QObject *root)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return {int(root->findChildren<QObject *>().size()), int(root->findChildren<QAction *>().size()),
            int(root->findChildren<QMenu *>().size()), int(root->findChildren<QToolBar *>().size())};
}

} // namespace GuiDump

inline char *toString(const GuiDump::Counts &c)
{
    return qstrdup(QStringLiteral("objects %1, actions %2, menus %3, tool bars %4")
                       .arg(c.objects)
                       .arg(c.actions)
                       .arg(c.menus)
                       .arg(c.toolBars)
                       .toUtf8()
                       .constData());
}

// A GUI client with plain actions named as given and a description.
class TestClient : public GuiClient
{
public:
    TestClient(const QString &component, const QStringList &actionNames, const QString &xml = {})
    {
        setComponentName(component, component);
        for (const QString &name : actionNames)
            actionCollection()->addAction(name)->setText(name);
        if (!xml.isEmpty())
            setXML(xml);
    }
};

#endif
