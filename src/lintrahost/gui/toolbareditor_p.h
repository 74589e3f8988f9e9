#ifndef LINTRAHOST_TOOLBAREDITOR_P_H
#define LINTRAHOST_TOOLBAREDITOR_P_H

#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class GuiClient;
class GuiWindow;

// Lets the user choose the actions of each tool bar, per client that
// contributes to it. Confirmed changes are written to each client's local
// XML file, the window's clients are merged again and the window's
// saveNewToolbarConfig() is called.
class ToolBarEditor : public QDialog
{
    Q_OBJECT
public:
    explicit ToolBarEditor(GuiWindow *window);

    // Writes the edited tool bar into the local copy of client's XML file;
    // a failed write is told in *error, for the user.
    static bool saveLocalFile(GuiClient *client, const QString &toolBar, const QStringList &items,
                              QString *error = nullptr);

private:
    struct Entry {
        GuiClient *client;
        QString toolBar;
        QStringList items; // action names; empty for a separator
        bool changed = false;
    };

    bool isMerged(GuiClient *client) const;
    void showEntry(int index);
    void storeCurrent();
    void updateButtons();
    void addItem();
    void removeItem();
    void moveItem(int delta);
    bool apply();
    QListWidgetItem *makeItem(GuiClient *client, const QString &name) const;

    GuiWindow *m_window;
    QList<Entry> m_entries;
    int m_current = -1;
    QComboBox *m_combo;
    QListWidget *m_available;
    QListWidget *m_active;
    QPushButton *m_add;
    QPushButton *m_remove;
    QPushButton *m_up;
    QPushButton *m_down;
};

#endif
