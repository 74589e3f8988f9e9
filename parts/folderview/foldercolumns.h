#ifndef FOLDERCOLUMNS_H
#define FOLDERCOLUMNS_H

#include <QtCore/QObject>
#include <QtCore/QVector>

class QTreeView;

// Shares a folder list's width among its columns: the Name column takes what
// is left, and when the list is narrow the other columns give way first,
// down to the room their headings need, so that names stay readable.
class FolderColumns : public QObject
{
public:
    // view's model has FolderModel's columns, Name first.
    explicit FolderColumns(QTreeView *view);

    // The widths the other columns have when there is room, from the Size
    // column on; set by the part and by the user dragging a heading.
    void setPreferredWidth(int column, int width);
    int preferredWidth(int column) const;

    // Shares the width out again.
    void relayout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int minimumWidth(int column) const;

    QTreeView *m_view;
    QObject *m_viewport;
    QVector<int> m_preferred;
    bool m_laying = false;
};

#endif
