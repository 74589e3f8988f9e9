#ifndef LINTRA_PARTMANAGER_H
#define LINTRA_PARTMANAGER_H

#include <Lintra/lintra_export.h>

#include <QtCore/QList>
#include <QtCore/QObject>

#include <memory>

class QEvent;
class QPoint;
class QWidget;

namespace Lintra {

class Part;
class PartManagerPrivate;

// The register of the parts embedded in a shell's windows, and the choice of
// the active one: by call, or from mouse presses and focus changes seen by the
// manager's application-wide event filter. The manager owns no part.
class LINTRA_EXPORT PartManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SelectionPolicy selectionPolicy READ selectionPolicy WRITE setSelectionPolicy)
    Q_PROPERTY(bool allowNestedParts READ allowNestedParts WRITE setAllowNestedParts)
    Q_PROPERTY(bool ignoreScrollBars READ ignoreScrollBars WRITE setIgnoreScrollBars)

public:
    // What happens to the event that activates a part: Direct passes it on to
    // the widget, TriState consumes it (a further press on the active part passes).
    enum SelectionPolicy { Direct, TriState };
    Q_ENUM(SelectionPolicy)

    // Mouse reasons for an activation, as reason() reports them besides the Qt::FocusReason values.
    enum ActivationReason {
        LeftClickActivation = 100,
        MiddleClickActivation = 101,
        OtherClickActivation = 102,
        NoActivationReason = 103
    };

    // A manager for the parts in parent's window, and a child of parent.
    explicit PartManager(QWidget *parent);
    // A manager for the parts in the window topLevel, with parent as its QObject parent.
    PartManager(QWidget *topLevel, QObject *parent);
    ~PartManager() override;

    // Sets the selection policy (default Direct).
    void setSelectionPolicy(SelectionPolicy policy);
    // The selection policy.
    SelectionPolicy selectionPolicy() const;

    // Whether a part whose parent object is a part may become active itself;
    // when false the outermost part is activated instead (default false).
    void setAllowNestedParts(bool allow);
    // Whether nested parts are activated on their own.
    bool allowNestedParts() const;

    // Whether clicks on a scroll bar leave the active part alone (default false).
    void setIgnoreScrollBars(bool ignore);
    // Whether clicks on scroll bars are ignored.
    bool ignoreScrollBars() const;

    // The mouse buttons whose presses activate a part (default left, right and middle).
    void setActivationButtonMask(short buttonMask);
    // The mouse buttons whose presses activate a part.
    short activationButtonMask() const;

    // Follows mouse presses and focus changes in the managed windows and activates the part they hit.
    bool eventFilter(QObject *object, QEvent *event) override;

    // Registers part and makes it the active part when setActive is true.
    virtual void addPart(Part *part, bool setActive = true);
    // Unregisters part; when it was active, no part is active afterwards.
    virtual void removePart(Part *part);
    // Puts newPart in oldPart's place; oldPart must be registered.
    virtual void replacePart(Part *oldPart, Part *newPart, bool setActive = true);
    // Makes part (null for none) the active part, with widget as its active widget.
    virtual void setActivePart(Part *part, QWidget *widget = nullptr);
    // The active part, or null.
    virtual Part *activePart() const;
    // The widget that was activated with the active part, or null.
    virtual QWidget *activeWidget() const;

    // The registered parts, in the order they were added.
    QList<Part *> parts() const;

    // Follows events in the window topLevel as well.
    void addManagedTopLevelWidget(const QWidget *topLevel);
    // Stops following events in the window topLevel.
    void removeManagedTopLevelWidget(const QWidget *topLevel);

    // A Qt::FocusReason or an ActivationReason value: the cause of the
    // activation the event filter is making, NoActivationReason otherwise.
    int reason() const;

    // When set, focus that code gives with Qt::OtherFocusReason activates no
    // part under the Direct policy.
    void setIgnoreExplictFocusRequests(bool ignore);

Q_SIGNALS:
    // A part was registered.
    void partAdded(Lintra::Part *part);
    // A part was unregistered.
    void partRemoved(Lintra::Part *part);
    // The active part changed; newPart is null when none is active. Connect MainWindow::createGUI here.
    void activePartChanged(Lintra::Part *newPart);

protected Q_SLOTS:
    // Forgets a registered part that is destroyed.
    void slotObjectDestroyed();
    // Forgets the active widget when it is destroyed.
    void slotWidgetDestroyed();
    // Forgets a managed window that is destroyed.
    void slotManagedTopLevelWidgetDestroyed();

private:
    bool filterHandledEvent(QObject *object, QEvent *event);
    Part *partAtPosition(QWidget *widget, const QPoint &globalPos);
    Part *partWithWidget(QWidget *widget);
    void forgetActivePart();

    Q_DISABLE_COPY(PartManager)
    std::unique_ptr<PartManagerPrivate> const d;
};

} // namespace Lintra

#endif
