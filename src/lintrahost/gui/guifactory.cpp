/*
 * Merges the XML descriptions of many clients into one set of widgets and can take each client out
 * again. A tree of nodes mirrors the containers; each node lists its entries in order, and each
 * entry records the client it belongs to. Entries include merge points and groups, which have no
 * widget but steer where later items go. addClient() applies action properties, builds the
 * client's entries, then adds its children; removeClient() takes out the children first and then
 * the client through detach(). Both finish by hiding containers that have become empty.
 */
#include "guifactory.h"
#include "guifactory_p.h"

#include "actioncollection.h"
#include "guibuilder.h"
#include "guiclient.h"
#include "guiclient_p.h"
#include "guixml_p.h"
#include "hostlog_p.h"
#include "localizedstring.h"

#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>

#include <algorithm>

namespace {
// Set on a tool bar that was hidden for lack of content, to tell it from one hidden by choice.
// Only a bar with this mark is shown again when content arrives.
const char emptyHiddenProperty[] = "lintra_hiddenWhileEmpty";

// A tool bar added to a shown window stays hidden until Qt shows it from the
// event loop; only a hide that was asked for counts as hidden here.
bool isHiddenOnRequest(const QToolBar *bar)
{
    return bar->isHidden() && bar->testAttribute(Qt::WA_WState_ExplicitShowHide);
}
} // namespace

GuiFactoryPrivate::GuiFactoryPrivate(GuiFactory *q, GuiBuilder *builder)
    : q(q)
    , builder(builder)
{
    // The root stands for the window itself. It only ever holds container entries, because build()
    // rejects everything else at the top level.
    root.tag = GuiXml::tagGui;
    root.widget = builder ? builder->widget() : nullptr;
}

GuiFactory::GuiFactory(GuiBuilder *builder, QObject *parent)
    : QObject(parent)
    , d(new GuiFactoryPrivate(this, builder))
{
}

// Clears the clients' pointers to this factory, so that a client destroyed later does not call
// forgetClient() on a dead object. The clients are not unmerged here.
GuiFactory::~GuiFactory()
{
    for (GuiClient *client : std::as_const(d->clients))
        client->setFactory(nullptr);
}

GuiBuilder *GuiFactory::builder() const
{
    return d->builder;
}

void GuiFactoryPrivate::warnOnce(GuiClient *client, const QString &key, const QString &message)
{
    if (GuiClientPrivate::get(client)->firstReport(key))
        qCWarning(LINTRAHOST_LOG).noquote() << message;
}

// Returns the index in node->entries at which the element's item goes. A known group comes first,
// then the end if the client is filling a container it has just created, then another client's
// merge point, and the end again if there is none.
size_t GuiFactoryPrivate::insertPosition(const GuiContainerNode *node, const QDomElement &element,
                                         const GuiClient *client, bool ownNode) const
{
    const QString group = element.attribute(GuiXml::attrGroup);
    if (!group.isEmpty()) {
        for (size_t i = node->entries.size(); i-- > 0;) {
            const GuiEntry &e = node->entries[i];
            // The item goes before the group's marker, which moves along behind it, so items of
            // one group keep their order: with [Open, group], Save goes to 1 and the next item to
            // 2, giving [Open, Save, Print, group]. The search runs from the back, so the last
            // group of that name wins. An unknown group falls through to the rules below.
            if (e.kind == GuiEntry::Group && e.name == group)
                return i;
        }
    }
    if (ownNode)
        return node->entries.size();
    // The merge point of the most recently merged other client.
    size_t best = node->entries.size();
    quint64 bestSequence = 0;
    for (size_t i = 0; i < node->entries.size(); ++i) {
        const GuiEntry &e = node->entries[i];
        // A client's own merge points are meant for others, so its own items pass them by.
        if (e.kind != GuiEntry::MergePoint || e.client == client)
            continue;
        const quint64 s = sequence.value(e.client);
        // With merge points of clients numbered 4 and 7, the one of 7 is taken. Equality counts
        // too, so number 0 is accepted and the last of several merge points of one client wins.
        if (s >= bestSequence) {
            bestSequence = s;
            best = i;
        }
    }
    return best;
}

// Finds the first real action at or after pos. Merge points and groups carry no action and are
// skipped. Null means that nothing follows, and QWidget::insertAction() then appends.
QAction *GuiFactoryPrivate::actionAfter(const GuiContainerNode *node, size_t pos) const
{
    for (size_t i = pos; i < node->entries.size(); ++i) {
        if (QAction *a = node->entries[i].action)
            return a;
    }
    return nullptr;
}

// Translates a position among the entries into one in the widget's actions(). The two differ
// because markers take up entries only: in [New, group, merge point, Quit], entry position 2
// becomes action index 1, that of Quit.
int GuiFactoryPrivate::widgetIndex(const GuiContainerNode *node, size_t pos) const
{
    QAction *before = actionAfter(node, pos);
    return before ? int(node->widget->actions().indexOf(before)) : -1;
}

static GuiContainerNode *findChildNode(GuiContainerNode *node, const QString &tag, const QString &name)
{
    // The menu bar is matched by tag alone, so clients share one even if they name it differently.
    const bool anyName = tag == GuiXml::tagMenuBar;
    for (GuiEntry &e : node->entries) {
        if (e.kind == GuiEntry::Container && e.node->tag == tag && (anyName || e.node->name == name))
            return e.node.get();
    }
    return nullptr;
}

static bool nodeHasAction(const GuiContainerNode *node, const QAction *action)
{
    for (const GuiEntry &e : node->entries) {
        if (e.kind == GuiEntry::Action && e.action == action)
            return true;
    }
    return false;
}

// Walks the children of element in document order and adds an entry to node for each usable one,
// recursing into containers. ownNode is true only while the client fills a container created for
// it in this same pass; merging into an existing container passes false, which makes the merge
// points of other clients count.
void GuiFactoryPrivate::build(GuiContainerNode *node, const QDomElement &element, GuiClient *client, bool ownNode)
{
    const bool atRoot = node == &root;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        // Text is not an item of the container. It is passed over before the top-level check, so
        // it causes no warning there.
        if (tag == GuiXml::tagText)
            continue;
        // These two are read elsewhere: by applyActionProperties() and by
        // GuiClient::stateChanged().
        if (atRoot && (tag == GuiXml::tagActionProperties || tag == GuiXml::tagState))
            continue;
        const QString name = e.attribute(GuiXml::attrName);

        if (containerTags.contains(tag)) {
            const bool misplaced = (tag == GuiXml::tagMenuBar || tag == GuiXml::tagToolBar) && !atRoot;
            // The name is what lets several clients meet in one container, so it is required for
            // all but the menu bar.
            if (misplaced || (name.isEmpty() && tag != GuiXml::tagMenuBar)) {
                warnOnce(client, QLatin1String("container:") + tag + name,
                         misplaced ? QStringLiteral("XML GUI of %1: %2 \"%3\" skipped, it belongs at the top level")
                                         .arg(client->componentName(), tag, name)
                                   : QStringLiteral("XML GUI of %1: %2 without a name skipped").arg(client->componentName(), tag));
                continue;
            }
            // The container already exists, so the client's items join it and its creator stays
            // the owner. If its widget is gone, the whole element is skipped.
            if (GuiContainerNode *existing = findChildNode(node, tag, name)) {
                if (existing->widget)
                    build(existing, e, client, false);
                continue;
            }
            const size_t pos = insertPosition(node, e, client, ownNode);
            QAction *containerAction = nullptr;
            // Top-level containers get no parent and no index, which leaves their placement to the
            // builder.
            QWidget *widget = builder->createContainer(atRoot ? nullptr : node->widget.data(),
                                                       atRoot ? -1 : widgetIndex(node, pos), e, containerAction);
            if (!widget) {
                warnOnce(client, QLatin1String("create:") + tag + name,
                         QStringLiteral("XML GUI of %1: no container could be built for %2 \"%3\"")
                             .arg(client->componentName(), tag, name));
                continue;
            }
            auto child = std::make_unique<GuiContainerNode>();
            child->tag = tag;
            child->name = name.isEmpty() ? tag : name;
            child->widget = widget;
            child->containerAction = containerAction;
            child->element = e;
            child->creator = client;
            // The node is about to be moved into the entry. It stays at the same address on the
            // heap, so this pointer remains good for the recursion.
            GuiContainerNode *raw = child.get();
            GuiEntry entry{GuiEntry::Container, client, containerAction, std::move(child), {}};
            node->entries.insert(node->entries.begin() + qsizetype(pos), std::move(entry));
            build(raw, e, client, true);
            continue;
        }

        if (atRoot) {
            warnOnce(client, QLatin1String("toplevel:") + tag,
                     QStringLiteral("XML GUI of %1: element <%2> is not allowed at the top level")
                         .arg(client->componentName(), tag));
            continue;
        }

        if (tag == GuiXml::tagAction) {
            QAction *action = client->action(e);
            if (!action) {
                if (e.attribute(GuiXml::attrOptional) != QLatin1String("true"))
                    warnOnce(client, QLatin1String("action:") + name,
                             QStringLiteral("XML GUI of %1: no action named \"%2\"").arg(client->componentName(), name));
                continue;
            }
            // A widget lists an action only once, and inserting it again would move it. Skipping
            // the duplicate keeps entries and widget in step; the client that added it first keeps
            // the entry.
            if (nodeHasAction(node, action))
                continue;
            const size_t pos = insertPosition(node, e, client, ownNode);
            // The widget is changed before the entry list, because actionAfter() needs the
            // positions as they were when pos was computed.
            node->widget->insertAction(actionAfter(node, pos), action);
            node->entries.insert(node->entries.begin() + qsizetype(pos), GuiEntry{GuiEntry::Action, client, action, nullptr, {}});
        } else if (tag == GuiXml::tagMerge) {
            const size_t pos = insertPosition(node, e, client, ownNode);
            node->entries.insert(node->entries.begin() + qsizetype(pos), GuiEntry{GuiEntry::MergePoint, client, nullptr, nullptr, {}});
        } else if (tag == GuiXml::tagDefineGroup) {
            if (name.isEmpty()) {
                warnOnce(client, QLatin1String("group:"),
                         QStringLiteral("XML GUI of %1: DefineGroup without a name skipped").arg(client->componentName()));
                continue;
            }
            const size_t pos = insertPosition(node, e, client, ownNode);
            node->entries.insert(node->entries.begin() + qsizetype(pos), GuiEntry{GuiEntry::Group, client, nullptr, nullptr, name});
        } else if (customTags.contains(tag)) {
            const size_t pos = insertPosition(node, e, client, ownNode);
            QAction *item = builder->createCustomElement(node->widget, widgetIndex(node, pos), e);
            // Whatever the tag, an item made by the builder is recorded as a Separator, which
            // tells unbuild() to delete it.
            if (item)
                node->entries.insert(node->entries.begin() + qsizetype(pos), GuiEntry{GuiEntry::Separator, client, item, nullptr, {}});
        } else {
            warnOnce(client, QLatin1String("unknown:") + tag,
                     QStringLiteral("XML GUI of %1: unknown element <%2> skipped").arg(client->componentName(), tag));
        }
    }
}

// Removes the client's entries from node and from everything below it. It descends into other
// clients' containers as well, since the client may have added items there. Going backwards keeps
// the indexes still to be visited valid after an erase.
void GuiFactoryPrivate::unbuild(GuiContainerNode *node, GuiClient *client)
{
    for (size_t i = node->entries.size(); i-- > 0;) {
        GuiEntry &e = node->entries[i];
        if (e.kind == GuiEntry::Container) {
            GuiContainerNode *child = e.node.get();
            unbuild(child, client);
            if (child->creator != client)
                continue;
            // Markers count as entries too. If A made a menu and B added to it, removing A hands
            // the menu to B; removing B later finds it empty and destroys it.
            if (!child->entries.empty()) {
                // Others still have items inside: the container is theirs now.
                child->creator = child->entries.front().client;
                e.client = child->creator;
                continue;
            }
            // The widget goes before the entry, because the entry owns the node whose fields are
            // passed here.
            if (child->widget)
                builder->removeContainer(child->widget, node->widget, child->element, child->containerAction);
            node->entries.erase(node->entries.begin() + qsizetype(i));
            continue;
        }
        if (e.client != client)
            continue;
        if (e.kind == GuiEntry::Action) {
            // The action belongs to the client, so it is only taken out of the widget, while a
            // separator was made for this place and is deleted below.
            if (e.action && node->widget)
                node->widget->removeAction(e.action);
        } else if (e.kind == GuiEntry::Separator) {
            delete e.action.data();
        }
        node->entries.erase(node->entries.begin() + qsizetype(i));
    }
}

// Menus without items and tool bars without actions are hidden; returns
// whether node shows anything.
bool GuiFactoryPrivate::updateVisibility(GuiContainerNode *node)
{
    bool content = false;
    for (GuiEntry &e : node->entries) {
        if (e.kind == GuiEntry::Container)
            content = updateVisibility(e.node.get()) || content;
        else if (e.kind == GuiEntry::Action && e.action)
            content = true;
    }
    if (node->tag == GuiXml::tagMenu) {
        // A menu is hidden through the action that opens it. Separators do not count as content,
        // so a menu holding only separators or empty submenus disappears.
        if (node->containerAction)
            node->containerAction->setVisible(content);
    } else if (node->tag == GuiXml::tagToolBar) {
        if (auto *bar = qobject_cast<QToolBar *>(node->widget.data()))
            showToolBarContent(bar, content);
    }
    return content;
}

// Tells whether the tool bar is meant to be visible, even if it is hidden at the moment because it
// is empty.
bool GuiFactoryPrivate::isToolBarWanted(const QToolBar *bar)
{
    return !isHiddenOnRequest(bar) || bar->property(emptyHiddenProperty).toBool();
}

void GuiFactoryPrivate::setToolBarWanted(QToolBar *bar, bool wanted)
{
    // An explicit choice replaces the earlier state. Without the mark, a bar hidden here stays
    // hidden when actions are added later.
    bar->setProperty(emptyHiddenProperty, QVariant());
    if (!wanted) {
        bar->hide();
        return;
    }
    bar->show();
    const QList<QAction *> actions = bar->actions();
    // A wanted bar with nothing but separators is hidden again at once, this time with the mark,
    // so it still counts as wanted and appears with its first action.
    showToolBarContent(bar, std::any_of(actions.begin(), actions.end(), [](QAction *a) { return !a->isSeparator(); }));
}

void GuiFactoryPrivate::showToolBarContent(QToolBar *bar, bool hasContent)
{
    // A bar that is already hidden on request gets no mark, so the user's choice is not undone by
    // the branch below.
    if (!hasContent && !isHiddenOnRequest(bar)) {
        bar->setProperty(emptyHiddenProperty, true);
        bar->hide();
    } else if (hasContent && bar->property(emptyHiddenProperty).toBool()) {
        bar->setProperty(emptyHiddenProperty, QVariant());
        bar->show();
    }
}

// Changes the client's own actions according to the ActionProperties section. Only attributes that
// are present are applied, and names without an action are passed over silently.
void GuiFactoryPrivate::applyActionProperties(GuiClient *client)
{
    const QDomElement props = client->domDocument().documentElement().firstChildElement(GuiXml::tagActionProperties);
    for (QDomElement e = props.firstChildElement(GuiXml::tagAction); !e.isNull(); e = e.nextSiblingElement(GuiXml::tagAction)) {
        QAction *action = client->action(e);
        if (!action)
            continue;
        if (e.hasAttribute(QStringLiteral("shortcut"))) {
            QList<QKeySequence> shortcuts;
            // "Ctrl+S; F2" gives two shortcuts, the first being the primary one. An empty
            // attribute gives an empty list, which removes the action's shortcuts.
            const QStringList parts = e.attribute(QStringLiteral("shortcut")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (const QString &part : parts)
                shortcuts.append(QKeySequence(part.trimmed(), QKeySequence::PortableText));
            action->setShortcuts(shortcuts);
        }
        // The catalog is taken from the element, then from the root element, then from the
        // default.
        const QString catalog = e.attribute(GuiXml::attrCatalog,
                                            client->domDocument().documentElement().attribute(GuiXml::attrCatalog,
                                                                                              GuiXml::defaultCatalog));
        auto translated = [&](const QString &attr) {
            return LocalizedString::translate(catalog.toUtf8().constData(), e.attribute(attr).toUtf8().constData());
        };
        if (e.hasAttribute(QStringLiteral("text")))
            action->setText(translated(QStringLiteral("text")));
        if (e.hasAttribute(QStringLiteral("toolTip")))
            action->setToolTip(translated(QStringLiteral("toolTip")));
        if (e.hasAttribute(QStringLiteral("icon")))
            action->setIcon(QIcon::fromTheme(e.attribute(QStringLiteral("icon"))));
    }
}

void GuiFactory::addClient(GuiClient *client)
{
    if (!client || client->factory() == this)
        return;
    // A client is in one factory at a time, so it leaves the old one first. This happens before
    // the check below, so it ends up in none if this factory has no builder or window.
    if (client->factory())
        client->factory()->removeClient(client);
    if (!d->builder || !d->root.widget)
        return;

    d->containerTags = d->builder->containerTags();
    d->customTags = d->builder->customTags();
    // Later clients get higher numbers, which insertPosition() uses to pick the most recent merge
    // point.
    d->sequence.insert(client, d->nextSequence++);
    d->clients.append(client);
    client->setFactory(this);

    d->applyActionProperties(client);
    const QDomDocument doc = client->domDocument();
    const QDomElement rootElement = doc.documentElement();
    if (!rootElement.isNull())
        d->build(&d->root, rootElement, client, false);

    // Children follow once the client's own entries exist, so they can use its containers, groups
    // and merge points. Their finalizeGUI() calls and clientAdded signals therefore come before
    // those of the client.
    const QList<GuiClient *> children = client->childClients();
    for (GuiClient *child : children)
        addClient(child);
    d->updateVisibility(&d->root);
    d->builder->finalizeGUI(client);
    Q_EMIT clientAdded(client);
}

// Uses client as a key and calls only the non-virtual setFactory(), which is what allows
// forgetClient() to use it from the client's destructor.
void GuiFactoryPrivate::detach(GuiClient *client)
{
    unbuild(&root, client);
    clients.removeOne(client);
    sequence.remove(client);
    client->setFactory(nullptr);
}

void GuiFactory::removeClient(GuiClient *client)
{
    if (!client || client->factory() != this)
        return;
    // Children leave in reverse order and before their parent. With their items gone, the parent's
    // containers can be destroyed instead of being handed over to a child.
    const QList<GuiClient *> children = client->childClients();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        removeClient(*it);
    d->detach(client);
    d->updateVisibility(&d->root);
    Q_EMIT clientRemoved(client);
}

// Called from the client's destructor. Membership is checked in the factory's own list, and no
// clientRemoved signal is sent for the dying client, though its children still send theirs.
void GuiFactory::forgetClient(GuiClient *client)
{
    if (!d->clients.contains(client))
        return;
    // Children merged with it go too; the dying client itself is only
    // compared, never called.
    const QList<GuiClient *> children = GuiClientPrivate::get(client)->children;
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        removeClient(*it);
    d->detach(client);
    d->updateVisibility(&d->root);
}

// In merge order, so a client comes before the children merged along with it.
QList<GuiClient *> GuiFactory::clients() const
{
    return d->clients;
}

// Searches depth first, testing a container before those inside it. A null client accepts any
// container; otherwise the client must have created it or, with creatorOnly false, have an entry
// directly in it.
static QWidget *findContainer(const GuiContainerNode *node, const QString &name, const GuiClient *client,
                              bool useTagName, bool creatorOnly)
{
    for (const GuiEntry &e : node->entries) {
        if (e.kind != GuiEntry::Container)
            continue;
        const GuiContainerNode *child = e.node.get();
        const bool nameMatches = useTagName ? child->tag == name : child->name == name;
        if (nameMatches && child->widget) {
            bool ours = !client || child->creator == client;
            if (!ours && !creatorOnly) {
                for (const GuiEntry &item : child->entries)
                    ours = ours || item.client == client;
            }
            if (ours)
                return child->widget;
        }
        if (QWidget *w = findContainer(child, name, client, useTagName, creatorOnly))
            return w;
    }
    return nullptr;
}

QWidget *GuiFactory::container(const QString &containerName, GuiClient *client, bool useTagName)
{
    // Two passes make a container that the client created win over one it only adds to, even if
    // the latter comes earlier in the tree.
    if (QWidget *w = findContainer(&d->root, containerName, client, useTagName, true))
        return w;
    return findContainer(&d->root, containerName, client, useTagName, false);
}

// Appends matches in tree order, a container before those nested in it, and leaves out nodes
// without a widget.
static void collectContainers(const GuiContainerNode *node, const QString &tag, QList<QWidget *> &result)
{
    for (const GuiEntry &e : node->entries) {
        if (e.kind != GuiEntry::Container)
            continue;
        if (e.node->tag == tag && e.node->widget)
            result.append(e.node->widget);
        collectContainers(e.node.get(), tag, result);
    }
}

QList<QWidget *> GuiFactory::containers(const QString &tagName) const
{
    QList<QWidget *> result;
    collectContainers(&d->root, tagName, result);
    return result;
}
