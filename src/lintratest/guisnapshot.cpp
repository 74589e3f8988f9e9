/*
 * Turns a main window's menus and tool bars into lines of text and puts the difference between two
 * such lists into words. describeGui() walks the window, naming actions through label() and
 * following submenus through describeMenu(). A caller takes one list before a change and one after
 * it, then passes both to describeGuiDifference(). The lines are plain copies, so they stay usable
 * when the actions are gone.
 */
#include "guisnapshot_p.h"

#include <QtCore/QHash>
#include <QtGui/QAction>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include <algorithm>

namespace LintraTest {

namespace {

QString label(const QAction *action)
{
    QString text = action->isSeparator() ? QStringLiteral("----") : QStringLiteral("\"%1\"").arg(action->text());
    if (!action->isVisible())
        text += QStringLiteral(" (hidden)");
    return text;
}

void describeMenu(const QMenu *menu, const QString &path, QStringList *lines)
{
    const QList<QAction *> actions = menu->actions();
    for (const QAction *action : actions) {
        // Each line carries its whole path, such as: menu "File" > "Recent" > "a.txt". Equal texts
        // in different menus therefore stay distinct.
        lines->append(path + QStringLiteral(" > ") + label(action));
        if (action->menu())
            describeMenu(action->menu(), path + QStringLiteral(" > ") + label(action), lines);
    }
}

} // namespace

QStringList describeGui(QMainWindow *window)
{
    QStringList lines;
    if (window->menuWidget() == window->menuBar()) {
        const QList<QAction *> actions = window->menuBar()->actions();
        for (const QAction *action : actions) {
            const QString path = QStringLiteral("menu ") + label(action);
            lines.append(path);
            if (action->menu())
                describeMenu(action->menu(), path, &lines);
        }
    }
    // Tool bars in name order: one that is made anew may come back elsewhere
    // in the list of children without anything visible having changed.
    QList<QToolBar *> toolBars = window->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly);
    // Stable, so bars that share a name keep their order among the children.
    std::stable_sort(toolBars.begin(), toolBars.end(),
                     [](const QToolBar *a, const QToolBar *b) { return a->objectName() < b->objectName(); });
    for (const QToolBar *toolBar : std::as_const(toolBars)) {
        QString path = QStringLiteral("tool bar \"%1\"").arg(toolBar->objectName());
        if (toolBar->isHidden())
            path += QStringLiteral(" (hidden)");
        // The path prefixes the items too, so hiding a bar changes its own line and those of all
        // its actions.
        lines.append(path);
        const QList<QAction *> actions = toolBar->actions();
        for (const QAction *action : actions)
            lines.append(path + QStringLiteral(" > ") + label(action));
    }
    return lines;
}

QString describeGuiDifference(const QStringList &before, const QStringList &after)
{
    if (before == after)
        return QString();
    // Counted, so that an item put in twice shows as well.
    QHash<QString, int> balance;
    for (const QString &line : before)
        ++balance[line];
    QStringList added;
    for (const QString &line : after) {
        // With one "A" before and two after, the count goes 1, 0, -1, and only the second "A" is
        // reported as added.
        if (--balance[line] < 0)
            added.append(line);
    }
    QStringList missing;
    for (const QString &line : before) {
        // What is still above zero was not matched in after. With two "A" before and one after, 1
        // is left, so "A" is listed once and the count drops to 0.
        if (balance.value(line) > 0) {
            missing.append(line);
            --balance[line];
        }
    }
    QStringList parts;
    if (!added.isEmpty())
        parts.append(QStringLiteral("it has %1 that it did not have before").arg(added.join(QStringLiteral("; "))));
    if (!missing.isEmpty())
        parts.append(QStringLiteral("it lacks %1").arg(missing.join(QStringLiteral("; "))));
    // The lists differ but hold the same lines equally often, which leaves only their order.
    if (parts.isEmpty())
        parts.append(QStringLiteral("its items are in a different order"));
    return parts.join(QStringLiteral(", and "));
}

} // namespace LintraTest
