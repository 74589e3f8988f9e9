#ifndef FOLDERNAMEDELEGATE_H
#define FOLDERNAMEDELEGATE_H

#include <QtWidgets/QStyledItemDelegate>

// Edits names in place: the part before the extension is selected, so that
// typing keeps the extension, and a name being typed survives an update of
// its row.
class FolderNameDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
};

#endif
