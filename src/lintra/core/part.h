#ifndef LINTRA_PART_H
#define LINTRA_PART_H

#include <Lintra/lintra_export.h>
#include <Lintra/partbase.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QObject>

class QEvent;
class QPoint;
class QWidget;

namespace Lintra {

class GUIActivateEvent;
class PartActivateEvent;
class PartManager;
class PartPrivate;

// Base class of every embeddable component. A part usually owns one widget,
// contributes actions, menus and tool bars through its GUI-client side, keeps
// the plugin metadata it was created from and may be registered with one
// PartManager.
//
// Lifetimes: when the part is destroyed it deletes its widget, and when the
// widget is destroyed first the part deletes itself through the event loop;
// setAutoDeleteWidget() and setAutoDeletePart() switch either rule off.
class LINTRA_EXPORT Part : public QObject, public PartBase
{
    Q_OBJECT

public:
    // A part with parent as its QObject parent, created from the plugin
    // metadata data (invalid for a part that does not come from a plugin).
    explicit Part(QObject *parent = nullptr, const PluginMetaData &data = PluginMetaData());
    ~Part() override;

    // The plugin metadata the part was created from.
    PluginMetaData metaData() const;

    // The part's widget, or null before setWidget().
    virtual QWidget *widget();

    // Whether the part deletes its widget when the part is destroyed (default true).
    void setAutoDeleteWidget(bool autoDeleteWidget);
    // Whether the part deletes itself when its widget is destroyed first (default true).
    void setAutoDeletePart(bool autoDeletePart);

    // Called by the manager when the part is added to or removed from it.
    virtual void setManager(PartManager *manager);
    // The manager the part is registered with, or null.
    PartManager *manager() const;

    // The part that claims widget at globalPos; the base claims only its own
    // widget (and a null widget while it has none).
    virtual Part *hitTest(QWidget *widget, const QPoint &globalPos);

    // Makes widget the part's widget; the part follows its destruction.
    virtual void setWidget(QWidget *widget);

    // The container of that name built for this part's GUI, while it is merged.
    QWidget *hostContainer(const QString &containerName);

Q_SIGNALS:
    // Asks the shell to show caption as the window title while the part is merged.
    void setWindowCaption(const QString &caption);
    // Asks the shell to show text in its status bar while the part is merged.
    void setStatusBarText(const QString &text);

protected:
    // Called when the part becomes or stops being the active part; does nothing here.
    virtual void partActivateEvent(PartActivateEvent *event);
    // Called when the part's GUI is merged into or taken out of a window; does nothing here.
    virtual void guiActivateEvent(GUIActivateEvent *event);

    // Dispatches the activation events to partActivateEvent() and guiActivateEvent().
    void customEvent(QEvent *event) override;

    // Only for the part classes of this library: the record type is not installed.
    LINTRA_NO_EXPORT Part(PartPrivate &dd, QObject *parent);

protected Q_SLOTS:
    // Forgets the widget when it is destroyed, and deletes the part unless switched off.
    void slotWidgetDestroyed();

private:
    Q_DECLARE_PRIVATE_D(PartBase::d_ptr, Part)
    Q_DISABLE_COPY(Part)
};

} // namespace Lintra

#endif
