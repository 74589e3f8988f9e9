#ifndef LINTRAHOST_GUIFACTORY_P_H
#define LINTRAHOST_GUIFACTORY_P_H

#include "guifactory.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QWidget>
#include <QtXml/QDomElement>

#include <memory>
#include <vector>

struct GuiContainerNode;

// One item of a container, in display order. Markers (merge points, groups)
// have no widget presence.
struct GuiEntry {
    enum Kind { Action, Separator, Container, MergePoint, Group };
    Kind kind;
    GuiClient *client = nullptr; // who put it in; never dereferenced
    QPointer<QAction> action;    // the plugged action, separator or container action
    std::unique_ptr<GuiContainerNode> node;
    QString name; // group name
};

struct GuiContainerNode {
    QString tag;
    QString name;
    QPointer<QWidget> widget;
    QPointer<QAction> containerAction;
    QDomElement element;
    GuiClient *creator = nullptr;
    std::vector<GuiEntry> entries;
};

class QToolBar;

class GuiFactoryPrivate
{
public:
    explicit GuiFactoryPrivate(GuiFactory *q, GuiBuilder *builder);

    // Tool bars without actions are hidden until they get some; these tell
    // and set whether the user wants a tool bar shown, whatever it holds.
    static bool isToolBarWanted(const QToolBar *bar);
    static void setToolBarWanted(QToolBar *bar, bool wanted);
    static void showToolBarContent(QToolBar *bar, bool hasContent);

    void build(GuiContainerNode *node, const QDomElement &element, GuiClient *client, bool ownNode);
    void unbuild(GuiContainerNode *node, GuiClient *client);
    void applyActionProperties(GuiClient *client);
    bool updateVisibility(GuiContainerNode *node);
    void detach(GuiClient *client);

    size_t insertPosition(const GuiContainerNode *node, const QDomElement &element, const GuiClient *client,
                          bool ownNode) const;
    QAction *actionAfter(const GuiContainerNode *node, size_t pos) const;
    int widgetIndex(const GuiContainerNode *node, size_t pos) const;
    void warnOnce(GuiClient *client, const QString &key, const QString &message);

    GuiFactory *q;
    GuiBuilder *builder;
    QStringList containerTags;
    QStringList customTags;
    GuiContainerNode root;
    QList<GuiClient *> clients;
    QHash<const GuiClient *, quint64> sequence;
    quint64 nextSequence = 1;
};

#endif
