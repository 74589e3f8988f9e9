#ifndef LINTRA_MAINWINDOW_H
#define LINTRA_MAINWINDOW_H

#include <Lintra/lintra_export.h>
#include <Lintra/partbase.h>
#include <LintraHost/guiwindow.h>

#include <memory>

namespace Lintra {

class MainWindowPrivate;
class Part;

// The main window of a shell. It is a GUI client itself (the shell GUI,
// merged over the standard description) and merges into its menus and tool
// bars the GUI of one part at a time, normally the active part of a
// PartManager whose activePartChanged is connected to createGUI.
class LINTRA_EXPORT MainWindow : public GuiWindow, virtual public PartBase
{
    Q_OBJECT

public:
    // A shell window with no part merged; flags are the window flags of QMainWindow.
    explicit MainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MainWindow() override;

public Q_SLOTS:
    // Opens the tool-bar editor for the window with the merged part's tool bars.
    void configureToolbars() override;

protected Q_SLOTS:
    // Takes the previous part's GUI out, builds the shell GUI on first use
    // and merges the GUI of part (which may be null).
    void createGUI(Lintra::Part *part);
    // Whether parts merged from now on set the window title.
    void setWindowTitleHandling(bool enabled);
    // Shows text in the window's status bar; connected to the merged part's setStatusBarText().
    virtual void slotSetStatusBarText(const QString &text);
    // Merges the shell GUI and the part GUI again after the tool bars were edited.
    void saveNewToolbarConfig() override;

protected:
    // Merges (create true) or takes out the window's own GUI client.
    virtual void createShellGUI(bool create = true);

private:
    Q_DISABLE_COPY(MainWindow)
    std::unique_ptr<MainWindowPrivate> const d;
};

} // namespace Lintra

#endif
