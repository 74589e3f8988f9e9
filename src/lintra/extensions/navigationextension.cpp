#include "navigationextension.h"
#include "navigationextension_p.h"

#include "partslog_p.h"
#include "readonlypart.h"

#include <QtCore/QDataStream>
#include <QtCore/QMetaMethod>
#include <QtCore/QTimer>
#include <QtGui/QAction>

namespace Lintra {

namespace {

using ActionNumberTable = QMap<QByteArray, int>;

struct ActionTables {
    NavigationExtension::ActionSlotTable slotTable;
    ActionNumberTable numberTable;

    ActionTables() { build(); }

    void build()
    {
        slotTable.insert("cut", "1cut()");
        slotTable.insert("copy", "1copy()");
        slotTable.insert("paste", "1paste()");
        slotTable.insert("print", "1print()");
        // Numbered in key order, not in the order of insertion.
        int number = 0;
        for (auto it = slotTable.cbegin(); it != slotTable.cend(); ++it)
            numberTable.insert(it.key(), number++);
    }
};

// Built once, thread-safely, by the first caller.
ActionTables &actionTables()
{
    static ActionTables tables;
    if (tables.slotTable.isEmpty())
        tables.build();
    return tables;
}

// The number of an action of the table, or -1. Never adds to the table.
int actionNumber(const char *name)
{
    const ActionNumberTable &numbers = actionTables().numberTable;
    const auto it = numbers.constFind(QByteArray(name));
    return it == numbers.cend() ? -1 : it.value();
}

// Registers T under its own name and, when given, under the name that the
// signal signatures spell. No container converters are set up: the types only
// need to be known by name, queued and carried in QVariants.
template<typename T>
void registerType(const char *alias = nullptr)
{
    const QMetaType type = QMetaType::fromType<T>();
    type.id();
    if (alias)
        QMetaType::registerNormalizedTypedef(alias, type);
}

void registerNavigationTypes()
{
    registerType<OpenUrlArguments>();
    registerType<NavigationExtension::PopupFlags>("Lintra::NavigationExtension::PopupFlags");
    registerType<QAction *>();
    registerType<QList<QAction *>>();
    registerType<NavigationExtension::ActionGroupMap>("Lintra::NavigationExtension::ActionGroupMap");
    registerType<mode_t>("mode_t");
    registerType<FileItem>();
    registerType<FileItemList>();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(registerNavigationTypes)

NavigationExtension::NavigationExtension(ReadOnlyPart *parent)
    : QObject(parent)
    , d(new NavigationExtensionPrivate(parent))
{
    const ActionTables &tables = actionTables();

    // Only the slots of this class's meta-object count here, and it declares
    // none of them, so a part enables its actions itself.
    const QMetaObject *meta = metaObject();
    for (auto it = tables.numberTable.cbegin(); it != tables.numberTable.cend(); ++it) {
        const QByteArray signature = it.key() + "()";
        const quint32 bit = quint32(1) << it.value();
        if (meta->indexOfMethod(signature.constData()) != -1)
            d->enabledActions |= bit;
        else
            d->enabledActions &= ~bit;
    }

    // The first receivers of these signals: the state is recorded before the host's receivers run.
    connect(this, &NavigationExtension::openUrlRequest, this, &NavigationExtension::slotOpenUrlRequest);
    connect(this, &NavigationExtension::enableAction, this, &NavigationExtension::slotEnableAction);
    connect(this, &NavigationExtension::setActionText, this, &NavigationExtension::slotSetActionText);
}

NavigationExtension::~NavigationExtension() = default;

NavigationExtension::ActionSlotTable *NavigationExtension::actionSlotMap()
{
    return &actionTables().slotTable;
}

NavigationExtension *NavigationExtension::childObject(QObject *obj)
{
    if (!obj)
        return nullptr;
    return obj->findChild<NavigationExtension *>(QString(), Qt::FindDirectChildrenOnly);
}

bool NavigationExtension::isActionEnabled(const char *name) const
{
    const int number = actionNumber(name);
    return number >= 0 && (d->enabledActions & (quint32(1) << number));
}

QString NavigationExtension::actionText(const char *name) const
{
    const int number = actionNumber(name);
    return number >= 0 ? d->actionTextByNumber.value(number) : QString();
}

int NavigationExtension::xOffset()
{
    return 0;
}

int NavigationExtension::yOffset()
{
    return 0;
}

void NavigationExtension::saveState(QDataStream &stream)
{
    stream << (d->part ? d->part->url() : QUrl()) << qint32(xOffset()) << qint32(yOffset());
}

void NavigationExtension::restoreState(QDataStream &stream)
{
    QUrl url;
    qint32 x = 0;
    qint32 y = 0;
    stream >> url >> x >> y;
    if (!d->part)
        return;
    OpenUrlArguments arguments;
    arguments.setXOffset(x);
    arguments.setYOffset(y);
    d->part->setArguments(arguments);
    d->part->openUrl(url);
}

bool NavigationExtension::isURLDropHandlingEnabled() const
{
    return d->urlDropsHandled;
}

void NavigationExtension::setURLDropHandlingEnabled(bool enable)
{
    d->urlDropsHandled = enable;
}

void NavigationExtension::slotOpenUrlRequest(const QUrl &url, const OpenUrlArguments &arguments)
{
    d->pendingRequests.append(QueuedOpenRequest{url, arguments});
    // One delivery per request; with this object as the context, queued
    // deliveries die with it.
    QTimer::singleShot(0, Qt::PreciseTimer, this, &NavigationExtension::slotEmitOpenUrlRequestDelayed);
}

void NavigationExtension::slotEmitOpenUrlRequestDelayed()
{
    if (d->pendingRequests.isEmpty())
        return;
    const QueuedOpenRequest request = d->pendingRequests.first();
    d->pendingRequests.removeFirst();
    Q_EMIT openUrlRequestDelayed(request.url, request.arguments);
}

void NavigationExtension::slotEnableAction(const char *name, bool enabled)
{
    const int number = actionNumber(name);
    if (number < 0) {
        qCWarning(LINTRA_LOG) << "BrowserExtension::slotEnableAction unknown action " << name;
        return;
    }
    const quint32 bit = quint32(1) << number;
    if (enabled)
        d->enabledActions |= bit;
    else
        d->enabledActions &= ~bit;
}

void NavigationExtension::slotSetActionText(const char *name, const QString &text)
{
    const int number = actionNumber(name);
    if (number < 0) {
        qCWarning(LINTRA_LOG) << "BrowserExtension::slotSetActionText unknown action " << name;
        return;
    }
    d->actionTextByNumber.insert(number, text);
}

} // namespace Lintra
