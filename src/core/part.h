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
    explicit Part(QObject *parent = nullptr, const PluginMetaData &data = PluginMetaData());
    ~Part() override;

    PluginMetaData metaData() const;

    virtual QWidget *widget();

    void setAutoDeleteWidget(bool autoDeleteWidget);
    void setAutoDeletePart(bool autoDeletePart);

    // Called by the manager when the part is added to or removed from it.
    virtual void setManager(PartManager *manager);
    PartManager *manager() const;

    // The part that claims widget at globalPos; the base claims only its own
    // widget (and a null widget while it has none).
    virtual Part *hitTest(QWidget *widget, const QPoint &globalPos);

    virtual void setWidget(QWidget *widget);

    // The container of that name built for this part's GUI, while it is merged.
    QWidget *hostContainer(const QString &containerName);

Q_SIGNALS:
    void setWindowCaption(const QString &caption);
    void setStatusBarText(const QString &text);

protected:
    virtual void partActivateEvent(PartActivateEvent *event);
    virtual void guiActivateEvent(GUIActivateEvent *event);

    void customEvent(QEvent *event) override;

    // Only for the part classes of this library: the record type is not installed.
    LINTRA_NO_EXPORT Part(PartPrivate &dd, QObject *parent);

protected Q_SLOTS:
    void slotWidgetDestroyed();

private:
    Q_DECLARE_PRIVATE_D(PartBase::d_ptr, Part)
    Q_DISABLE_COPY(Part)
};

} // namespace Lintra

#endif
