#ifndef PANEAREA_H
#define PANEAREA_H

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class DocumentPane;
class QLabel;
class QSplitter;
class QStackedLayout;
class QTabWidget;

// The central widget of the shell: its document panes side by side (in
// rows of splitters) or as tabs, and a hint while there is none.
class PaneArea : public QWidget
{
    Q_OBJECT

public:
    enum Mode { SideBySide, Tabs };

    explicit PaneArea(Mode mode, QWidget *parent = nullptr);

    Mode mode() const;
    QList<DocumentPane *> panes() const;

    void addPane(DocumentPane *pane);
    // Takes the pane out; the caller deletes it.
    void removePane(DocumentPane *pane);
    // Brings the pane to the front (the current tab).
    void showPane(DocumentPane *pane);
    // Panes were added or removed and are laid out from the event loop.
    bool isRelayoutPending() const { return m_relayoutPending; }

    // The sizes the user gave the splitters, by the number of panes they
    // held: the rows' heights, then each row's widths. A layout of that
    // many panes gets them again.
    QMap<int, QList<int>> paneSizes() const { return m_paneSizes; }
    void setPaneSizes(const QMap<int, QList<int>> &sizes);

    // Moves the splitter beside pane by step pixels, as a drag of its handle
    // would: horizontally makes the pane wider (or narrower, step below 0),
    // vertically its row taller. False when there is nothing to move.
    bool resizePane(DocumentPane *pane, Qt::Orientation orientation, int step);

Q_SIGNALS:
    // The user chose another tab.
    void paneSelected(DocumentPane *pane);
    // The close button of the pane's tab was clicked.
    void paneCloseRequested(DocumentPane *pane);

private:
    void scheduleRelayout();
    void relayout();
    void updateTabTitle(DocumentPane *pane);
    void rememberSizes();
    void applySizes();

    Mode m_mode;
    QList<DocumentPane *> m_panes;
    QStackedLayout *m_stack;
    QLabel *m_hint;
    QTabWidget *m_tabs = nullptr;
    QSplitter *m_rows = nullptr;
    // The tab to bring to the front once the pending layout is done.
    QPointer<DocumentPane> m_current;
    bool m_relayoutPending = false;
    QMap<int, QList<int>> m_paneSizes;
};

#endif
