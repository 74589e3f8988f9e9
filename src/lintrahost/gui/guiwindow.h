#ifndef LINTRAHOST_GUIWINDOW_H
#define LINTRAHOST_GUIWINDOW_H

#include <LintraHost/basemainwindow.h>
#include <LintraHost/guibuilder.h>
#include <LintraHost/guiclient.h>
#include <LintraHost/lintrahost_export.h>

#include <memory>

class QToolBar;
class GuiFactory;
class GuiWindowPrivate;

// A main window whose menu bar and tool bars are built from the XML GUI of
// GUI clients: the window's own (it is a client itself) and those merged
// into its factory.
class LINTRAHOST_EXPORT GuiWindow : public BaseMainWindow, public GuiBuilder, virtual public GuiClient
{
    Q_OBJECT
public:
    // A window with an empty factory; flags are the window flags of QMainWindow.
    explicit GuiWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~GuiWindow() override;

    // The window's factory; never null.
    GuiFactory *guiFactory();

    // Whether the window's GUI gets the standard Help menu; true by default.
    bool isHelpMenuEnabled() const;
    // Sets whether the window's GUI gets the standard Help menu.
    void setHelpMenuEnabled(bool enabled);

    // For windows without parts: loads the standard description, merges
    // xmlFile (component name + "ui.rc" when empty) into it and merges the
    // window's own client.
    void setupGUI(const QString &xmlFile = QString());

    // Warns once for each shortcut that two or more merged actions share.
    void checkAmbiguousShortcuts();

    // The tool bar of that object name, made when it does not exist yet.
    QToolBar *toolBar(const QString &name);
    // The window's tool bars.
    QList<QToolBar *> toolBars() const;

    // Standard actions in the window's own collection, for its description.
    QAction *createStandardStatusBarAction();  // "options_show_statusbar"
    QAction *createConfigureToolbarsAction();  // "options_configure_toolbars"

public Q_SLOTS:
    // Opens the tool bar editor; once the user confirms a change, it is
    // saved in the owning client's local XML file, the clients are merged
    // again and saveNewToolbarConfig() is called.
    virtual void configureToolbars();

protected Q_SLOTS:
    // Called after the user changed the tool bars.
    virtual void saveNewToolbarConfig();

private:
    friend class ToolBarEditor;
    // Takes all clients out and merges them again in their order.
    void remergeClients();
    std::unique_ptr<GuiWindowPrivate> const d;
};

#endif
