#ifndef LINTRAHOST_BASEMAINWINDOW_H
#define LINTRAHOST_BASEMAINWINDOW_H

#include <LintraHost/lintrahost_export.h>

#include <QtWidgets/QMainWindow>

#include <memory>

class ConfigGroup;
class BaseMainWindowPrivate;

// The main window of an application: captions that name the application,
// a close that asks queryClose() first, and window settings (size, layout,
// menu bar, status bar and tool bar visibility) kept in a settings group.
//
// Keys written by saveMainWindowSettings(): "Size", "State", "MenuBar" and
// "StatusBar" ("Enabled" or "Disabled"), and per tool bar a group
// "Toolbar <name>" with "Hidden" and "ToolButtonStyle". A client's tool bar
// that is out of the window keeps its "Hidden" until the client comes back.
class LINTRAHOST_EXPORT BaseMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // A main window; flags are the window flags of QMainWindow.
    explicit BaseMainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~BaseMainWindow() override;

    // Applies the window settings stored in config.
    virtual void applyMainWindowSettings(const ConfigGroup &config);
    // Stores the window settings in config.
    virtual void saveMainWindowSettings(ConfigGroup &config);

    // Applies the group groupName of the application's settings now and
    // saves the window into it whenever the window closes.
    void setAutoSaveSettings(const QString &groupName = QStringLiteral("MainWindow"), bool saveWindowSize = true);
    // Stops saving the window settings automatically.
    void resetAutoSaveSettings();
    // Whether the window settings are saved automatically.
    bool autoSaveSettings() const;
    // The group the settings are saved in automatically; empty when off.
    QString autoSaveGroup() const;
    // Saves into the auto-save group now.
    void saveAutoSaveSettings();

    // Restores window number (from 1) of the saved session; number 1 also
    // reads the global properties. False when the session has no such window.
    bool restore(int number, bool show = true);
    // Whether the saved session has a window number number.
    static bool canBeRestored(int number);
    // Saves every window and the first window's global properties into the
    // session file; called when the session manager asks.
    static void saveSession();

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
    // Application-wide state kept with the session; the first window's are used.
    virtual void saveGlobalProperties(ConfigGroup &config);
    // Reads what saveGlobalProperties() stored.
    virtual void readGlobalProperties(const ConfigGroup &config);
    // Closes the window when queryClose() agrees, saving its settings first.
    void closeEvent(QCloseEvent *event) override;
    // Handles the window's own shortcuts and passes the rest on.
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class BaseMainWindowPrivate;
    std::unique_ptr<BaseMainWindowPrivate> const d;
};

#endif
