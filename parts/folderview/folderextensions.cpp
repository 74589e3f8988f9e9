/*
 * Connects the shell's navigation, file info, filter and notification interfaces to one folder
 * view part. The first three keep a pointer to the part and pass requests on to its view,
 * selection or filter, so an answer reflects the part at the moment of asking. The notification
 * class instead connects at construction to the part's model and passes its signals on as listing
 * events. Since it listens to the model and not to the filter, entries the filter hides are
 * reported too.
 */
#include "folderextensions.h"
#include "folderfilter.h"
#include "folderpaste.h"
#include "foldermodel.h"
#include "folderviewpart.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeView>

FolderNavigation::FolderNavigation(FolderViewPart *part)
    : Lintra::NavigationExtension(part)
    , m_part(part)
{
    // Paste is offered without asking the clipboard, which on X11 is a
    // round trip to its owner for each folder opened; one with nothing to
    // paste does nothing.
    Q_EMIT enableAction("paste", true);
}

int FolderNavigation::xOffset()
{
    return m_part->view()->horizontalScrollBar()->value();
}

int FolderNavigation::yOffset()
{
    return m_part->view()->verticalScrollBar()->value();
}

void FolderNavigation::copy()
{
    const FileItemList items = m_part->selectedItems();
    // An empty selection leaves the clipboard as it is. The false marks a copy; cut() differs just
    // in passing true.
    if (!items.isEmpty())
        QGuiApplication::clipboard()->setMimeData(FolderClipboard::mimeData(items.urlList(), false));
}

void FolderNavigation::cut()
{
    const FileItemList items = m_part->selectedItems();
    if (!items.isEmpty())
        QGuiApplication::clipboard()->setMimeData(FolderClipboard::mimeData(items.urlList(), true));
}

void FolderNavigation::paste()
{
    m_part->pasteFiles();
}

FolderInfoExtension::FolderInfoExtension(FolderViewPart *part)
    : Lintra::FileInfoExtension(part)
    , m_part(part)
{
}

bool FolderInfoExtension::hasSelection() const
{
    return !m_part->selectedItems().isEmpty();
}

FolderInfoExtension::QueryModes FolderInfoExtension::supportedQueryModes() const
{
    return ListedItems | SelectedItems;
}

FileItemList FolderInfoExtension::queryFor(QueryMode mode) const
{
    switch (mode) {
    case ListedItems:
        return m_part->listedItems();
    case SelectedItems:
        return m_part->selectedItems();
    }
    return FileItemList();
}

FolderFilterExtension::FolderFilterExtension(FolderViewPart *part)
    : Lintra::ListingFilterExtension(part)
    , m_part(part)
{
}

FolderFilterExtension::FilterModes FolderFilterExtension::supportedFilterModes() const
{
    return NamePatternFilter | NameTextFilter | MimeTypeFilter;
}

bool FolderFilterExtension::supportsMultipleFilters(FilterMode mode) const
{
    return mode == NamePatternFilter || mode == MimeTypeFilter;
}

// An unset filter is answered with an invalid QVariant, the same form that setFilter() takes to
// clear one.
QVariant FolderFilterExtension::filter(FilterMode mode) const
{
    const FolderFilter *filter = m_part->filter();
    switch (mode) {
    case NamePatternFilter:
        return filter->namePatterns().isEmpty() ? QVariant() : QVariant(filter->namePatterns());
    case NameTextFilter:
        return filter->nameText().isEmpty() ? QVariant() : QVariant(filter->nameText());
    case MimeTypeFilter:
        return filter->mimeTypes().isEmpty() ? QVariant() : QVariant(filter->mimeTypes());
    }
    return QVariant();
}

// An invalid value clears the filter even with append set: after *.txt, appending *.md gives both
// patterns, while an invalid value leaves none.
void FolderFilterExtension::setFilter(FilterMode mode, bool append, const QVariant &value)
{
    FolderFilter *filter = m_part->filter();
    // A single string counts as a list of one.
    QStringList list = value.isValid() ? value.toStringList() : QStringList();
    // Replacing with an empty string thus clears the list, and appending one adds nothing. Kept as
    // the sole pattern, it would match no name and hide the whole folder.
    list.removeAll(QString());
    switch (mode) {
    case NamePatternFilter:
        filter->setNamePatterns(append && value.isValid() ? filter->namePatterns() + list : list);
        break;
    case NameTextFilter:
        // append has no effect here, since one text holds at a time. An invalid value becomes an
        // empty string, which lifts the filter.
        filter->setNameText(value.toString());
        break;
    case MimeTypeFilter:
        filter->setMimeTypes(append && value.isValid() ? filter->mimeTypes() + list : list);
        break;
    }
}

FolderNotificationExtension::FolderNotificationExtension(FolderViewPart *part)
    : Lintra::ListingNotificationExtension(part)
{
    connect(part->model(), &FolderModel::itemsAdded, this,
            [this](const FileItemList &items) { Q_EMIT listingEvent(ItemsAdded, items); });
    connect(part->model(), &FolderModel::itemsDeleted, this,
            [this](const FileItemList &items) { Q_EMIT listingEvent(ItemsDeleted, items); });
}

FolderNotificationExtension::NotificationEventTypes FolderNotificationExtension::supportedNotificationEventTypes() const
{
    return ItemsAdded | ItemsDeleted;
}
