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
    enum SelectionPolicy { Direct, TriState };
    Q_ENUM(SelectionPolicy)

    enum ActivationReason {
        LeftClickActivation = 100,
        MiddleClickActivation = 101,
        OtherClickActivation = 102,
        NoActivationReason = 103
    };

    explicit PartManager(QWidget *parent);
    PartManager(QWidget *topLevel, QObject *parent);
    ~PartManager() override;

    void setSelectionPolicy(SelectionPolicy policy);
    SelectionPolicy selectionPolicy() const;

    void setAllowNestedParts(bool allow);
    bool allowNestedParts() const;

    void setIgnoreScrollBars(bool ignore);
    bool ignoreScrollBars() const;

    void setActivationButtonMask(short buttonMask);
    short activationButtonMask() const;

    bool eventFilter(QObject *object, QEvent *event) override;

    virtual void addPart(Part *part, bool setActive = true);
    virtual void removePart(Part *part);
    virtual void replacePart(Part *oldPart, Part *newPart, bool setActive = true);
    virtual void setActivePart(Part *part, QWidget *widget = nullptr);
    virtual Part *activePart() const;
    virtual QWidget *activeWidget() const;

    QList<Part *> parts() const;

    void addManagedTopLevelWidget(const QWidget *topLevel);
    void removeManagedTopLevelWidget(const QWidget *topLevel);

    // A Qt::FocusReason or an ActivationReason value: the cause of the
    // activation the event filter is making, NoActivationReason otherwise.
    int reason() const;

    // When set, focus that code gives with Qt::OtherFocusReason activates no
    // part under the Direct policy.
    void setIgnoreExplictFocusRequests(bool ignore);

Q_SIGNALS:
    void partAdded(Lintra::Part *part);
    void partRemoved(Lintra::Part *part);
    void activePartChanged(Lintra::Part *newPart);

protected Q_SLOTS:
    void slotObjectDestroyed();
    void slotWidgetDestroyed();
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
