#include "folderviewpart.h"
#include "foldereditor.h"
#include "folderextensions.h"
#include "folderfilter.h"
#include "foldernamedelegate.h"
#include "folderpaste.h"
#include "folderproperties.h"
#include "folderstatus.h"
#include "foldermodel.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include "scrollrestorer.h"

#include <LintraHost/actioncollection.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>
#include <LintraHost/pluginfactory.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QUndoStack>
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
    // The model follows the folder entry by entry; reloading the whole
    // listing on each change would lose the selection and the scroll position.
    setDiskChangeReactionEnabled(false);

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
    // Names are edited in place through the rename action (F2).
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setItemDelegateForColumn(FolderModel::NameColumn, new FolderNameDelegate(m_view));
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
    connect(m_model, &FolderModel::listingStarted, this, [this] {
        m_filter->setDynamicSortFilter(false);
        // The rest of a large folder comes after openFile() has returned:
        // the folder is still loading until then, for a shell that waits.
        QTimer::singleShot(0, this, [this] {
            if (m_model->isListing() && !m_listingAnnounced) {
                m_listingAnnounced = true;
                Q_EMIT started(nullptr);
            }
        });
    });
    connect(m_model, &FolderModel::listingEnded, this, [this] {
        m_filter->setDynamicSortFilter(true);
        m_filter->sort(m_filter->sortColumn(), m_filter->sortOrder());
        if (m_listingAnnounced) {
            m_listingAnnounced = false;
            Q_EMIT completed();
        }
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
        Q_EMIT m_navigation->enableAction("cut", !selected.isEmpty());
        updateEntryActions();
        Q_EMIT m_navigation->selectionInfo(selected);
    });

    new FolderStatus(this, m_filter, m_view->selectionModel(), [this] { return selectedItems(); });

    m_editor = new FolderEditor(m_model, this);
    connect(m_editor, &FolderEditor::failed, this,
            [this](const QString &message) { MessageBox::error(m_container, message); });
    // After the editor has closed: a message box must not open inside its commit.
    connect(m_model, &FolderModel::renameRequested, this, [this](const QString &path, const QString &name) {
        QTimer::singleShot(0, this, [this, path, name] { m_editor->rename(path, name); });
    });

    setupActions();
    setupEditActions();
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

void FolderViewPart::setupEditActions()
{
    ActionCollection *actions = actionCollection();
    // Active while the folder view has the focus, so that the keys of a
    // text field elsewhere in the window never delete or rename files.
    auto add = [&](const char *name, const QString &text, const char *icon, const QList<QKeySequence> &keys,
                   void (FolderViewPart::*slot)()) {
        QAction *action = actions->addAction(QLatin1String(name), new QAction(text, this));
        action->setIcon(QIcon::fromTheme(QLatin1String(icon)));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_container->addAction(action);
        if (slot)
            connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("edit_undo", LocalizedString::translate("lintra6", "&Undo"), "edit-undo",
        QKeySequence::keyBindings(QKeySequence::Undo), nullptr);
    add("edit_redo", LocalizedString::translate("lintra6", "Re&do"), "edit-redo",
        QKeySequence::keyBindings(QKeySequence::Redo), nullptr);
    connect(actions->action(QStringLiteral("edit_undo")), &QAction::triggered, m_editor, &FolderEditor::undo);
    connect(actions->action(QStringLiteral("edit_redo")), &QAction::triggered, m_editor, &FolderEditor::redo);
    add("edit_rename", LocalizedString::translate("lintra6", "&Rename"), "edit-rename", {QKeySequence(Qt::Key_F2)},
        &FolderViewPart::startRename);
    add("file_new_folder", LocalizedString::translate("lintra6", "New &Folder"), "folder-new",
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), QKeySequence(Qt::SHIFT | Qt::Key_F2)},
        &FolderViewPart::createFolder);
    add("edit_move_to_trash", LocalizedString::translate("lintra6", "Move to &Trash"), "user-trash",
        {QKeySequence(Qt::Key_Delete)}, &FolderViewPart::trashSelected);
    add("edit_delete", LocalizedString::translate("lintra6", "&Delete Permanently"), "edit-delete",
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete)}, &FolderViewPart::deleteSelected);
    add("file_properties", LocalizedString::translate("lintra6", "P&roperties"), "document-properties",
        {QKeySequence(Qt::ALT | Qt::Key_Return)}, &FolderViewPart::showProperties);

    QUndoStack *stack = m_editor->undoStack();
    connect(stack, &QUndoStack::indexChanged, this, &FolderViewPart::updateUndoActions);
    connect(stack, &QUndoStack::cleanChanged, this, &FolderViewPart::updateUndoActions);
    updateUndoActions();
    updateEntryActions();
}

void FolderViewPart::updateEntryActions()
{
    const bool selected = m_view->selectionModel()->hasSelection();
    for (const char *name : {"edit_rename", "edit_move_to_trash", "edit_delete"})
        actionCollection()->action(QLatin1String(name))->setEnabled(selected);
    actionCollection()->action(QStringLiteral("file_new_folder"))->setEnabled(!m_model->folder().isEmpty());
}

void FolderViewPart::updateUndoActions()
{
    const QUndoStack *stack = m_editor->undoStack();
    QAction *undo = actionCollection()->action(QStringLiteral("edit_undo"));
    QAction *redo = actionCollection()->action(QStringLiteral("edit_redo"));
    undo->setEnabled(stack->canUndo());
    undo->setText(stack->canUndo()
                      ? LocalizedString("lintra6", "&Undo: %1").subs(stack->undoText()).toString()
                      : LocalizedString::translate("lintra6", "&Undo"));
    redo->setEnabled(stack->canRedo());
    redo->setText(stack->canRedo()
                      ? LocalizedString("lintra6", "Re&do: %1").subs(stack->redoText()).toString()
                      : LocalizedString::translate("lintra6", "Re&do"));
}

FolderEditor *FolderViewPart::editor() const
{
    return m_editor;
}

void FolderViewPart::startRename()
{
    QModelIndex current = m_view->currentIndex();
    if (!current.isValid() || !m_view->selectionModel()->isSelected(current)) {
        const QModelIndexList rows = m_view->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return;
        current = rows.first();
    }
    const QModelIndex name = current.siblingAtColumn(FolderModel::NameColumn);
    m_view->setCurrentIndex(name);
    m_view->scrollTo(name);
    m_view->edit(name);
}

void FolderViewPart::createFolder()
{
    if (!url().isLocalFile() || m_model->folder().isEmpty())
        return;
    const QString path = m_editor->createFolder(m_model->folder());
    if (path.isEmpty())
        return;
    // Its name is edited at once, if the filter lets it be seen.
    const int row = m_model->rowOf(QFileInfo(path).fileName());
    const QModelIndex index = m_filter->mapFromSource(m_model->index(row, FolderModel::NameColumn));
    if (!index.isValid())
        return;
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
    m_view->edit(index);
}

void FolderViewPart::trashSelected()
{
    const FileItemList items = selectedItems();
    if (!items.isEmpty())
        m_editor->moveToTrash(items);
}

void FolderViewPart::deleteSelected()
{
    const FileItemList items = selectedItems();
    if (items.isEmpty())
        return;
    const QString question = items.size() == 1
        ? LocalizedString("lintra6", "Delete “%1” permanently? It cannot be restored.").subs(items.first().name()).toString()
        : LocalizedString("lintra6", "Delete these %1 entries permanently? They cannot be restored.")
              .subs(int(items.size()))
              .toString();
    const MessageBox::ButtonCode answer = MessageBox::questionTwoActions(
        m_container, question, LocalizedString::translate("lintra6", "Delete Permanently"),
        GuiItem(LocalizedString::translate("lintra6", "&Delete"), QStringLiteral("edit-delete")),
        StandardGuiItem::cancel(), QString(), MessageBox::Notify | MessageBox::Dangerous);
    if (answer == MessageBox::PrimaryAction)
        m_editor->deletePermanently(items);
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

bool FolderViewPart::pasteFiles()
{
    const QString folder = m_model->folder();
    if (folder.isEmpty())
        return false;
    const FolderClipboard::Content content = FolderClipboard::content(QGuiApplication::clipboard()->mimeData());
    if (content.urls.isEmpty())
        return false;
    auto *paste = new FolderPaste(content.urls, folder, content.cut, m_container);
    connect(paste, &FolderPaste::finished, this, [this, cut = content.cut](const QStringList &errors) {
        if (!errors.isEmpty())
            MessageBox::error(m_container, errors.join(QLatin1Char('\n')));
        // What was cut is where it was pasted now: not a second time.
        else if (cut)
            QGuiApplication::clipboard()->clear();
        Q_EMIT pasteFinished();
    });
    paste->start();
    return true;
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
    // A listing stopped on the way completes nothing.
    m_listingAnnounced = false;
    m_restorer->cancel();
    m_model->clear();
    updateEntryActions();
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
    updateEntryActions();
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
    // The part's own actions for the entries, or for the folder itself.
    Lintra::NavigationExtension::ActionGroupMap groups;
    const ActionCollection *actions = actionCollection();
    if (items.isEmpty()) {
        items.append(FileItem(url()));
        groups.insert(QStringLiteral("newactions"), {actions->action(QStringLiteral("file_new_folder"))});
    } else {
        groups.insert(QStringLiteral("editactions"),
                      {actions->action(QStringLiteral("edit_rename")), actions->action(QStringLiteral("edit_move_to_trash")),
                       actions->action(QStringLiteral("edit_delete"))});
    }
    groups.insert(QStringLiteral("properties"), {actions->action(QStringLiteral("file_properties"))});
    Q_EMIT m_navigation->popupMenu(m_view->viewport()->mapToGlobal(pos), items, Lintra::OpenUrlArguments(),
                                   Lintra::NavigationExtension::PopupFlags(), groups);
}

void FolderViewPart::showProperties()
{
    // The one entry selected, or the folder itself.
    const FileItemList selected = selectedItems();
    FileItem item = selected.size() == 1 ? selected.first() : FileItem();
    if (selected.isEmpty() && !m_model->folder().isEmpty())
        item = FileItem::fromLocalPath(m_model->folder());
    if (item.isNull() || !item.isLocalFile())
        return;
    auto *dialog = new FolderProperties(item, m_container);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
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
