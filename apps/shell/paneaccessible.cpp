/*
 * Adds the active flag to what Qt reports for a pane; install registers the factory that Qt asks
 * for the interface.
 */
#include "paneaccessible.h"
#include "documentpane.h"

namespace {

QAccessibleInterface *paneFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("DocumentPane"))
        return new PaneAccessible(static_cast<DocumentPane *>(object));
    // Null lets Qt go on to its other factories.
    return nullptr;
}

} // namespace

PaneAccessible::PaneAccessible(DocumentPane *pane)
    : QAccessibleWidget(pane, QAccessible::Pane)
{
}

QAccessible::State PaneAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.active = static_cast<const DocumentPane *>(widget())->isActive();
    return state;
}

void PaneAccessible::install()
{
    // A static's initialiser runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(paneFactory);
        return true;
    }();
    Q_UNUSED(installed)
}
