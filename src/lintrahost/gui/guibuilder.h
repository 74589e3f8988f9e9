#ifndef LINTRAHOST_GUIBUILDER_H
#define LINTRAHOST_GUIBUILDER_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QStringList>
#include <QtXml/QDomElement>

#include <memory>

class QAction;
class QWidget;
class GuiClient;
class GuiBuilderPrivate;

// Creates and destroys the widgets that a GuiFactory fills: the menu bar,
// menus and tool bars of one window, and the separators inside them. The
// default implementation builds Qt widgets; a subclass may build others.
class LINTRAHOST_EXPORT GuiBuilder
{
public:
    // widget: the window that receives menu bar and tool bars.
    explicit GuiBuilder(QWidget *widget);
    virtual ~GuiBuilder();

    // The window the builder fills.
    QWidget *widget() const;

    // Tags that name containers: MenuBar, Menu, ToolBar.
    virtual QStringList containerTags() const;
    // Creates the container for element inside parent at index (a position
    // in parent's actions(), or -1 for the end). containerAction receives the
    // action that represents the container in parent, if any.
    virtual QWidget *createContainer(QWidget *parent, int index, const QDomElement &element,
                                     QAction *&containerAction);
    // Destroys a container that createContainer() made for element.
    virtual void removeContainer(QWidget *container, QWidget *parent, QDomElement &element,
                                 QAction *containerAction);
    // Tags of items that the builder creates itself: Separator.
    virtual QStringList customTags() const;
    // Creates such an item inside parent at index; the factory deletes it.
    virtual QAction *createCustomElement(QWidget *parent, int index, const QDomElement &element);
    // Called after client and its children have been merged.
    virtual void finalizeGUI(GuiClient *client);

protected:
    // Reserved for extensions without breaking the binary interface.
    virtual void virtual_hook(int id, void *data);

private:
    Q_DISABLE_COPY(GuiBuilder)
    std::unique_ptr<GuiBuilderPrivate> const d;
};

#endif
