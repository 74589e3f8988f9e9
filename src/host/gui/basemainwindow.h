#ifndef LINTRAHOST_BASEMAINWINDOW_H
#define LINTRAHOST_BASEMAINWINDOW_H

#include <LintraHost/lintrahost_export.h>

#include <QtWidgets/QMainWindow>

#include <memory>

class BaseMainWindowPrivate;

// The main window of an application: captions that name the application,
// a close that asks queryClose() first, and window settings (size, layout,
// status bar and tool bar visibility) kept in the application's settings.
class LINTRAHOST_EXPORT BaseMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit BaseMainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~BaseMainWindow() override;

    // Every BaseMainWindow alive, oldest first.
    static QList<BaseMainWindow *> memberList();

public Q_SLOTS:
    // Shows caption followed by the application's display name.
    virtual void setCaption(const QString &caption);
    // The same, marked when the document has unsaved changes.
    virtual void setCaption(const QString &caption, bool modified);
    // Shows caption exactly.
    virtual void setPlainCaption(const QString &caption);

protected:
    // Asked before the window closes; false keeps it open.
    virtual bool queryClose();
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<BaseMainWindowPrivate> const d;
};

#endif
