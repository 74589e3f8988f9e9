/*
 * Implements the base part: it binds a widget, a manager and plugin metadata to one QObject and
 * keeps their lifetimes in step. The private record is created here but owned by PartBase, so it
 * outlives the body of the destructor. Widget and part each watch for the other's end: setWidget()
 * connects to the widget's destroyed signal, and the destructor undoes that before deleting the
 * widget. Activation events arrive through customEvent(), which hands them to overridable
 * handlers.
 */
#include "part.h"
#include "part_p.h"

#include "guiactivateevent.h"
#include "partactivateevent.h"
#include "partmanager.h"

#include <LintraHost/guifactory.h>

namespace Lintra {

namespace {

// Known by name from the moment the library is loaded: signals carrying a
// part can be connected by signature and queued before any part exists.
void registerPartTypes()
{
    qRegisterMetaType<Lintra::Part *>();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(registerPartTypes)

PartPrivate::~PartPrivate() = default;

Part::Part(QObject *parent, const PluginMetaData &data)
    : Part(*new PartPrivate(data), parent)
{
}

Part::Part(PartPrivate &dd, QObject *parent)
    : QObject(parent)
    , PartBase(dd)
{
    // The client side cannot find its QObject by itself, so it is told here. A part without valid
    // metadata gets no component name from this constructor.
    setPartObject(this);
    if (dd.metaData.isValid())
        setComponentName(dd.metaData.pluginId(), dd.metaData.name());
}

Part::~Part()
{
    Q_D(Part);
    // Deleting the widget below must not schedule the deletion of this part.
    if (d->widget)
        disconnect(d->widget.data(), &QObject::destroyed, this, &Part::slotWidgetDestroyed);
    // The part leaves the manager while its widget and record still exist, so removePart() can
    // still use both.
    if (d->manager)
        d->manager->removePart(this);
    if (d->widget && d->autoDeleteWidget)
        delete d->widget.data();
}

PluginMetaData Part::metaData() const
{
    Q_D(const Part);
    return d->metaData;
}

QWidget *Part::widget()
{
    Q_D(Part);
    return d->widget;
}

void Part::setAutoDeleteWidget(bool autoDeleteWidget)
{
    Q_D(Part);
    d->autoDeleteWidget = autoDeleteWidget;
}

void Part::setAutoDeletePart(bool autoDeletePart)
{
    Q_D(Part);
    d->autoDeletePart = autoDeletePart;
}

void Part::setManager(PartManager *manager)
{
    Q_D(Part);
    d->manager = manager;
}

PartManager *Part::manager() const
{
    Q_D(const Part);
    return d->manager;
}

Part *Part::hitTest(QWidget *widget, const QPoint &)
{
    Q_D(Part);
    // Comparing with the stored pointer, not widget(), means that an override of widget() does not
    // affect this test.
    return widget == d->widget.data() ? this : nullptr;
}

void Part::setWidget(QWidget *widget)
{
    Q_D(Part);
    // Only the current widget's destruction concerns the part.
    if (d->widget && d->widget != widget)
        disconnect(d->widget.data(), &QObject::destroyed, this, &Part::slotWidgetDestroyed);
    // The former widget is only let go, not deleted. Setting the same widget twice is harmless,
    // since the unique connection keeps the slot from running twice.
    d->widget = widget;
    if (widget)
        connect(widget, &QObject::destroyed, this, &Part::slotWidgetDestroyed, Qt::UniqueConnection);
}

QWidget *Part::hostContainer(const QString &containerName)
{
    GuiFactory *guiFactory = factory();
    if (!guiFactory)
        return nullptr;
    return guiFactory->container(containerName, this, false);
}

void Part::customEvent(QEvent *event)
{
    // The casts rest on the type number alone, so no other event class may use the numbers of
    // these two.
    if (PartActivateEvent::test(event)) {
        partActivateEvent(static_cast<PartActivateEvent *>(event));
        return;
    }
    if (GUIActivateEvent::test(event)) {
        guiActivateEvent(static_cast<GUIActivateEvent *>(event));
        return;
    }
    QObject::customEvent(event);
}

void Part::partActivateEvent(PartActivateEvent *)
{
}

void Part::guiActivateEvent(GUIActivateEvent *)
{
}

void Part::slotWidgetDestroyed()
{
    Q_D(Part);
    d->widget = nullptr;
    // Deletion waits for the event loop because this slot runs inside the widget's destructor,
    // where other receivers of the signal may still need the part.
    if (d->autoDeletePart)
        deleteLater();
}

} // namespace Lintra
