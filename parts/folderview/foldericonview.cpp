#include "foldericonview.h"
#include "foldermodel.h"
#include "foldernamedelegate.h"
#include "thumbnailer.h"

namespace {

constexpr int thumbnailSize = ThumbnailCache::Normal;

// Names are edited in place as in the list.
class ThumbnailDelegate : public FolderNameDelegate
{
public:
    ThumbnailDelegate(Thumbnailer *thumbnailer, QObject *parent)
        : FolderNameDelegate(parent)
        , m_thumbnailer(thumbnailer)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        FolderNameDelegate::initStyleOption(option, index);
        // Only what is painted is asked for: the rows on screen.
        const FileItem item = index.data(FolderModel::FileItemRole).value<FileItem>();
        if (item.isNull() || item.isDir() || !Thumbnailer::canThumbnail(item.mimeType()))
            return;
        const QPixmap thumbnail = m_thumbnailer->thumbnail(item.localPath(), item.modificationTime().toSecsSinceEpoch());
        if (!thumbnail.isNull())
            option->icon = QIcon(thumbnail);
    }

private:
    Thumbnailer *m_thumbnailer;
};

} // namespace

FolderIconView::FolderIconView(QWidget *parent)
    : QListView(parent)
    // Sharp on a screen of twice the pixels.
    , m_thumbnailer(new Thumbnailer(ThumbnailCache(), devicePixelRatioF() > 1 ? ThumbnailCache::Large : ThumbnailCache::Normal,
                                    this))
{
    setObjectName(QStringLiteral("folderIcons"));
    setViewMode(QListView::IconMode);
    setIconSize(QSize(thumbnailSize, thumbnailSize));
    setGridSize(QSize(thumbnailSize + 32, thumbnailSize + 2 * fontMetrics().height() + 12));
    // Every cell alike: a folder of many thousand entries is laid out at once.
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWordWrap(true);
    setTextElideMode(Qt::ElideMiddle);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The whole row, as the list selects it: both views share the selection.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new ThumbnailDelegate(m_thumbnailer, this));
    connect(m_thumbnailer, &Thumbnailer::thumbnailReady, viewport(), qOverload<>(&QWidget::update));
}

Thumbnailer *FolderIconView::thumbnailer() const
{
    return m_thumbnailer;
}
