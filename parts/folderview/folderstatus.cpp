/*
 * Keeps a label in the status bar in step with the rows shown and their selection. Signals from
 * the model and the selection model ask for an update, which runs once from the event loop however
 * many signals came before it. The entries selected come from a callback, so nothing here maps
 * rows.
 */
#include "folderstatus.h"

#include <Lintra/readonlypart.h>
#include <Lintra/statusbarextension.h>
#include <LintraHost/localizedstring.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>

FolderStatus::FolderStatus(Lintra::ReadOnlyPart *part, QAbstractItemModel *shown, QItemSelectionModel *selection,
                           std::function<FileItemList()> selected)
    : QObject(part)
    , m_shown(shown)
    , m_selected(std::move(selected))
    , m_selection(selection)
    , m_label(new QLabel)
{
    m_label->setObjectName(QStringLiteral("folderSummary"));
    auto *extension = Lintra::StatusBarExtension::childObject(part);
    // The part's extension is shared when there is one; a new one becomes the part's child.
    if (!extension)
        extension = new Lintra::StatusBarExtension(part);
    extension->addStatusBarItem(m_label, 0, true);
    connect(shown, &QAbstractItemModel::rowsInserted, this, &FolderStatus::scheduleUpdate);
    connect(shown, &QAbstractItemModel::rowsRemoved, this, &FolderStatus::scheduleUpdate);
    connect(shown, &QAbstractItemModel::modelReset, this, &FolderStatus::scheduleUpdate);
    connect(shown, &QAbstractItemModel::layoutChanged, this, &FolderStatus::scheduleUpdate);
    connect(selection, &QItemSelectionModel::selectionChanged, this, &FolderStatus::scheduleUpdate);
    update();
}

void FolderStatus::scheduleUpdate()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] { update(); });
}

void FolderStatus::update()
{
    // Cleared first, so that a change from here on schedules another update.
    m_pending = false;
    const int count = m_shown->rowCount();
    // Without a selection the callback is not called, which spares building the list of items.
    if (!m_selection->hasSelection()) {
        m_label->setText(LocalizedString("lintra6", "Items: %1").subs(QLocale().toString(count)).toString());
        return;
    }
    const FileItemList items = m_selected();
    qint64 bytes = 0;
    for (const FileItem &item : items) {
        // Folders count as entries but add no bytes: two files of 1024 bytes and a folder, out of
        // ten rows, read "Selected: 3 of 10 (2.00 KiB)" in an English locale.
        if (!item.isDir())
            bytes += item.size();
    }
    m_label->setText(LocalizedString("lintra6", "Selected: %1 of %2 (%3)")
                         .subs(QLocale().toString(items.size()))
                         .subs(QLocale().toString(count))
                         .subs(QLocale().formattedDataSize(bytes))
                         .toString());
}
