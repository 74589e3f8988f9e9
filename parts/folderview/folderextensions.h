#ifndef FOLDEREXTENSIONS_H
#define FOLDEREXTENSIONS_H

#include <Lintra/fileinfoextension.h>
#include <Lintra/listingfilterextension.h>
#include <Lintra/listingnotificationextension.h>
#include <Lintra/navigationextension.h>

class FolderViewPart;

// Scroll position as navigation state, and Edit > Cut, Copy and Paste of
// the entries, through the clipboard as desktop file managers use it.
class FolderNavigation : public Lintra::NavigationExtension
{
    Q_OBJECT

public:
    explicit FolderNavigation(FolderViewPart *part);

    int xOffset() override;
    int yOffset() override;

public Q_SLOTS:
    void copy();
    void cut();
    void paste();

private:
    FolderViewPart *const m_part;
};

// The listed and the selected entries, for the shell.
class FolderInfoExtension : public Lintra::FileInfoExtension
{
    Q_OBJECT

public:
    explicit FolderInfoExtension(FolderViewPart *part);

    bool hasSelection() const override;
    QueryModes supportedQueryModes() const override;
    FileItemList queryFor(QueryMode mode) const override;

private:
    FolderViewPart *const m_part;
};

// Name patterns (several at once), a name text and MIME types (several).
class FolderFilterExtension : public Lintra::ListingFilterExtension
{
    Q_OBJECT

public:
    explicit FolderFilterExtension(FolderViewPart *part);

    FilterModes supportedFilterModes() const override;
    bool supportsMultipleFilters(FilterMode mode) const override;
    QVariant filter(FilterMode mode) const override;
    void setFilter(FilterMode mode, bool append, const QVariant &filter) override;

private:
    FolderViewPart *const m_part;
};

// Entries that appear in or leave the folder.
class FolderNotificationExtension : public Lintra::ListingNotificationExtension
{
    Q_OBJECT

public:
    explicit FolderNotificationExtension(FolderViewPart *part);

    NotificationEventTypes supportedNotificationEventTypes() const override;
};

#endif
