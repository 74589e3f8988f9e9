#include "folderviewpart.h"
#include "folderextensions.h"
#include "folderfilter.h"
#include "foldermodel.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include "scrollrestorer.h"

#include <LintraHost/actioncollection.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/pluginfactory.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

FolderViewPart::FolderViewPart(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                               const QVariantList &args)
    : Lintra::ReadOnlyPart(parent, metaData)
{
    Q_UNUSED(args)

    m_model = new FolderModel(this);
    m_filter = new FolderFilter(this);
    m_filter->setSourceModel(m_model);

    m_container = new QWidget(parentWidget);
    m_container->setObjectName(QStringLiteral("folderView"));
    auto *layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_filterEdit = new QLineEdit(m_container);
    m_filterEdit->setObjectName(QStringLiteral("nameFilter"));
    m_filterEdit->setPlaceholderText(LocalizedString::translate("lintra6", "Filter by name"));
    m_filterEdit->setClearButtonEnabled(true);
    layout->addWidget(m_filterEdit);
    m_view = new QTreeView(m_container);
    m_view->setObjectName(QStringLiteral("folderEntries"));
    m_view->setModel(m_filter);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->header()->setSectionResizeMode(FolderModel::NameColumn, QHeaderView::Stretch);
    m_view->header()->setSectionResizeMode(FolderModel::SizeColumn, QHeaderView::Interactive);
    m_view->header()->setSectionResizeMode(FolderModel::TypeColumn, QHeaderView::Interactive);
    m_view->header()->setSectionResizeMode(FolderModel::ModifiedColumn, QHeaderView::Interactive);
    m_view->header()->resizeSection(FolderModel::SizeColumn, 90);
    m_view->header()->resizeSection(FolderModel::TypeColumn, 150);
    // Wide enough for any date in the user's format, without measuring every row.
    const QString longestDate =
        QLocale().toString(QDateTime(QDate(2000, 12, 30), QTime(23, 59)), QLocale::ShortFormat);
    m_view->header()->resizeSection(FolderModel::ModifiedColumn,
                                    m_view->fontMetrics().horizontalAdvance(longestDate) + 24);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(FolderModel::NameColumn, Qt::AscendingOrder);
    m_view->header()->setStretchLastSection(false);
    layout->addWidget(m_view, 1);
    m_restorer = new ScrollRestorer(m_view);
    m_container->setFocusPolicy(Qt::StrongFocus);
    m_container->setFocusProxy(m_view);
    setWidget(m_container);

    m_navigation = new FolderNavigation(this);
    new FolderInfoExtension(this);
    new FolderFilterExtension(this);
    new FolderNotificationExtension(this);

    // Sorting each batch into place would move the view's rows for every
    // entry; the batches go to the end, and the whole is sorted once read.
    connect(m_model, &FolderModel::listingStarted, this, [this] { m_filter->setDynamicSortFilter(false); });
    connect(m_model, &FolderModel::listingEnded, this, [this] {
        m_filter->setDynamicSortFilter(true);
        m_filter->sort(m_filter->sortColumn(), m_filter->sortOrder());
    });
    connect(m_filterEdit, &QLineEdit::textChanged, m_filter, &FolderFilter::setNameText);
    connect(m_filter, &FolderFilter::filterChanged, this, [this] {
        if (m_filterEdit->text() != m_filter->nameText())
            m_filterEdit->setText(m_filter->nameText());
    });
    connect(m_view, &QAbstractItemView::activated, this, &FolderViewPart::openIndex);
    connect(m_view, &QWidget::customContextMenuRequested, this, &FolderViewPart::requestContextMenu);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const FileItemList selected = selectedItems();
        Q_EMIT m_navigation->enableAction("copy", !selected.isEmpty());
        Q_EMIT m_navigation->selectionInfo(selected);
    });

    setupActions();
    setXMLFile(QStringLiteral(":/lintra/parts/folderview/folderviewui.rc"));
}

FolderViewPart::~FolderViewPart() = default;

void FolderViewPart::setupActions()
{
    ActionCollection *actions = actionCollection();

    QAction *up =
        actions->addAction(QStringLiteral("go_up"), new QAction(LocalizedString::translate("lintra6", "&Up"), this));
    up->setIcon(QIcon::fromTheme(QStringLiteral("go-up"), m_view->style()->standardIcon(QStyle::SP_FileDialogToParent)));
    up->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    connect(up, &QAction::triggered, this, &FolderViewPart::goUp);

    QAction *hidden =
        actions->addAction(QStringLiteral("view_show_hidden"),
                           new QAction(LocalizedString::translate("lintra6", "Show &Hidden Files"), this));
    hidden->setCheckable(true);
    connect(hidden, &QAction::toggled, m_model, &FolderModel::setShowHidden);

    QAction *filter = actions->addAction(QStringLiteral("edit_filter"),
                                         new QAction(LocalizedString::translate("lintra6", "&Filter…"), this));
    filter->setIcon(QIcon::fromTheme(QStringLiteral("view-filter")));
    filter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(filter, &QAction::triggered, this, [this] {
        m_filterEdit->setFocus(Qt::ShortcutFocusReason);
        m_filterEdit->selectAll();
    });
}

FolderModel *FolderViewPart::model() const
{
    return m_model;
}

FolderFilter *FolderViewPart::filter() const
{
    return m_filter;
}

QTreeView *FolderViewPart::view() const
{
    return m_view;
}

QLineEdit *FolderViewPart::filterEdit() const
{
    return m_filterEdit;
}

FileItemList FolderViewPart::listedItems() const
{
    FileItemList items;
    for (int row = 0; row < m_filter->rowCount(); ++row)
        items.append(m_model->item(m_filter->mapToSource(m_filter->index(row, 0)).row()));
    return items;
}

FileItemList FolderViewPart::selectedItems() const
{
    QModelIndexList rows = m_view->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    FileItemList items;
    for (const QModelIndex &row : std::as_const(rows))
        items.append(m_model->item(m_filter->mapToSource(row).row()));
    return items;
}

bool FolderViewPart::closeUrl()
{
    m_restorer->cancel();
    m_model->clear();
    return Lintra::ReadOnlyPart::closeUrl();
}

bool FolderViewPart::openFile()
{
    const QString path = localFilePath();
    if (!QFileInfo(path).isDir()) {
        Q_EMIT canceled(LocalizedString("lintra6", "%1 is not a folder.").subs(path).toString());
        return false;
    }
    if (!m_model->setFolder(path)) {
        Q_EMIT canceled(LocalizedString("lintra6", "The folder %1 cannot be read.").subs(path).toString());
        return false;
    }
    const Lintra::OpenUrlArguments args = arguments();
    if (args.xOffset() != 0 || args.yOffset() != 0)
        m_restorer->restore(QPoint(args.xOffset(), args.yOffset()));
    return true;
}

void FolderViewPart::openIndex(const QModelIndex &index)
{
    const FileItem item = m_model->item(m_filter->mapToSource(index).row());
    if (item.isNull())
        return;
    Lintra::OpenUrlArguments args;
    args.setMimeType(item.mimeType());
    Q_EMIT m_navigation->openUrlRequest(item.url(), args);
}

void FolderViewPart::requestContextMenu(const QPoint &pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    if (index.isValid() && !m_view->selectionModel()->isRowSelected(index.row(), index.parent()))
        m_view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FileItemList items = index.isValid() ? selectedItems() : FileItemList();
    if (items.isEmpty())
        items.append(FileItem(url()));
    Q_EMIT m_navigation->popupMenu(m_view->viewport()->mapToGlobal(pos), items);
}

void FolderViewPart::goUp()
{
    if (!url().isLocalFile())
        return;
    QDir folder(url().toLocalFile());
    if (!folder.cdUp())
        return;
    Lintra::OpenUrlArguments args;
    args.setMimeType(QStringLiteral("inode/directory"));
    Q_EMIT m_navigation->openUrlRequest(QUrl::fromLocalFile(folder.absolutePath()), args);
}

LINTRA_PLUGIN_FACTORY_WITH_JSON(FolderViewFactory, "folderview.json", FolderViewPart)

#include "folderviewpart.moc"
