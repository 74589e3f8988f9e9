#ifndef FOLDERSTATUS_H
#define FOLDERSTATUS_H

#include <LintraHost/fileitemlist.h>

#include <QtCore/QObject>

#include <functional>

class QAbstractItemModel;
class QItemSelectionModel;
class QLabel;

namespace Lintra {
class ReadOnlyPart;
}

// The folder view's item in the window's status bar: how many entries are
// shown, and how many of them are selected with the size of their files.
class FolderStatus : public QObject
{
public:
    FolderStatus(Lintra::ReadOnlyPart *part, QAbstractItemModel *shown, QItemSelectionModel *selection,
                 std::function<FileItemList()> selected);

    QLabel *label() const { return m_label; }

private:
    // Counted once for changes that come together (a listing's batches).
    void scheduleUpdate();
    void update();

    QAbstractItemModel *const m_shown;
    std::function<FileItemList()> m_selected;
    QItemSelectionModel *const m_selection;
    QLabel *m_label;
    bool m_pending = false;
};

#endif
