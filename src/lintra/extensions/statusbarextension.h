#ifndef LINTRA_STATUSBAREXTENSION_H
#define LINTRA_STATUSBAREXTENSION_H

#include <Lintra/lintra_export.h>

#include <QtCore/QObject>

#include <memory>

class QStatusBar;
class QWidget;

namespace Lintra {

class Part;
class ReadOnlyPart;
class StatusBarExtensionPrivate;

// Puts a part's own widgets into the status bar of the main window that holds
// the part's widget, while the part's GUI is merged there: the extension
// watches the part's GUI activation events, shows its widgets on activation
// and takes them out on deactivation, each time in the order of addition.
//
// The extension owns the widgets handed to it; removeStatusBarItem() gives one
// back, and the destructor deletes the rest through the event loop.
class LINTRA_EXPORT StatusBarExtension : public QObject
{
    Q_OBJECT

public:
    // Creates the extension as a child of parent.
    explicit StatusBarExtension(Part *parent);
    // Creates the extension as a child of a document part.
    explicit StatusBarExtension(ReadOnlyPart *parent);
    ~StatusBarExtension() override;

    // The first direct child of obj that is a status-bar extension, or null.
    static StatusBarExtension *childObject(QObject *obj);

    // Shows and hides the part's status-bar widgets as the part's GUI is merged and taken out.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The bar set with setStatusBar(), else that of the BaseMainWindow around
    // the part's widget; null when there is none (yet).
    QStatusBar *statusBar() const;
    // Uses status from now on; nothing is moved. Null looks the bar up again.
    void setStatusBar(QStatusBar *status);

    // Shown at once when a bar is known and the part's GUI is active,
    // otherwise at the next activation.
    void addStatusBarItem(QWidget *widget, int stretch, bool permanent);
    // Takes out and forgets the first item of widget (null: the first item
    // whose widget was destroyed); the widget is not deleted.
    void removeStatusBarItem(QWidget *widget);

private:
    Q_DISABLE_COPY(StatusBarExtension)
    std::unique_ptr<StatusBarExtensionPrivate> const d;
};

} // namespace Lintra

#endif
