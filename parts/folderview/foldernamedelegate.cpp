/*
 * Fills the name editor from the model's edit text, then narrows the selection one event-loop turn
 * later.
 */
#include "foldernamedelegate.h"
#include "foldermodel.h"

#include <QtCore/QTimer>
#include <QtWidgets/QLineEdit>

void FolderNameDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    if (line->isModified())
        return;
    const QString name = index.data(Qt::EditRole).toString();
    line->setText(name);
    const bool folder = index.data(FolderModel::FileItemRole).value<FileItem>().isDir();
    // In “notes.txt” the dot is at 5, so “notes” gets selected. A leading dot, as in “.profile”,
    // gives 0 and leaves the whole name selected.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (folder || dot <= 0)
        return;
    // The view selects the whole text once the editor is set up.
    QTimer::singleShot(0, line, [line, dot] {
        if (!line->isModified())
            line->setSelection(0, int(dot));
    });
}
