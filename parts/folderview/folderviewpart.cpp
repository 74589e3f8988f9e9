/*
 * Shows a local folder or one on a web server as a list or as icons, and turns the user's actions
 * into changes there. Entries flow from the model through the filter to both views, which share
 * one selection model. openUrl() gives web addresses to openRemote(), whose job fills the model in
 * batches, and leaves others to the base class, with openFile() reading the local folder. Local
 * edits go through FolderEditor; remote ones run as jobs that change the model only after success.
 * Opening another entry is asked of the shell through the navigation extension.
 */
#include "folderviewpart.h"
#include "foldercolumns.h"
#include "foldereditor.h"
#include "folderextensions.h"
#include "folderfilter.h"
#include "foldericonview.h"
#include "thumbnailer.h"
#include "foldernamedelegate.h"
#include "folderpaste.h"
#include "folderproperties.h"
#include "folderstatus.h"
#include "foldermodel.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QSet>
#include "scrollrestorer.h"

#include <LintraHost/actioncollection.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/sharedconfig.h>
#include <LintraHost/davjob.h>
#include <LintraHost/filecopyjob.h>
#include <LintraHost/jobwidgets.h>
#include <LintraHost/listjob.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>
#include <LintraHost/pluginfactory.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtGui/QDropEvent>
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

#include <sys/stat.h>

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
    // Both views show the filter, so a row number taken from them or from the selection is a
    // filter row. It has to go through mapToSource() before the model is asked for it.
    m_filter->setSourceModel(m_model);

    m_container = new QWidget(parentWidget);
    m_container->setObjectName(QStringLiteral("folderView"));
    // Screen readers name the part and its two controls.
    m_container->setAccessibleName(LocalizedString::translate("lintra6", "Folder View"));
    auto *layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_filterEdit = new QLineEdit(m_container);
    m_filterEdit->setObjectName(QStringLiteral("nameFilter"));
    m_filterEdit->setPlaceholderText(LocalizedString::translate("lintra6", "Filter by name"));
    m_filterEdit->setAccessibleName(m_filterEdit->placeholderText());
    m_filterEdit->setClearButtonEnabled(true);
    layout->addWidget(m_filterEdit);
    m_view = new QTreeView(m_container);
    m_view->setObjectName(QStringLiteral("folderEntries"));
    m_view->setAccessibleName(LocalizedString::translate("lintra6", "Files"));
    m_view->setModel(m_filter);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    // One row's height then stands for all, so the view need not measure each entry.
    // fitTypeColumn() counts on this too when it works out how many rows are in view.
    m_view->setUniformRowHeights(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Names are edited in place through the rename action (F2).
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setItemDelegateForColumn(FolderModel::NameColumn, new FolderNameDelegate(m_view));
    m_columns = new FolderColumns(m_view);
    m_columns->setPreferredWidth(FolderModel::SizeColumn, 90);
    m_columns->setPreferredWidth(FolderModel::TypeColumn, 150);
    // Wide enough for any date in the user's format, without measuring every row.
    const QString longestDate =
        QLocale().toString(QDateTime(QDate(2000, 12, 30), QTime(23, 59)), QLocale::ShortFormat);
    m_columns->setPreferredWidth(FolderModel::ModifiedColumn, m_view->fontMetrics().horizontalAdvance(longestDate) + 24);
    m_view->setSortingEnabled(true);
    // This runs before setupActions() listens to the header, so the matching menu entry is checked
    // there by hand.
    m_view->sortByColumn(FolderModel::NameColumn, Qt::AscendingOrder);
    layout->addWidget(m_view, 1);
    m_iconView = new FolderIconView(m_container);
    m_iconView->setModel(m_filter);
    // The selection and the current entry thus survive a switch between list and icons, and the
    // other methods can ask m_view for them whichever view is shown. It must follow both
    // setModel() calls, because setModel() gives a view a new selection model.
    m_iconView->setSelectionModel(m_view->selectionModel());
    m_iconView->hide();
    layout->addWidget(m_iconView, 1);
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
            // By the time this runs the listing may be over, and then nothing is announced. The
            // flag pairs each started() with the completed() sent when the listing ends, and keeps
            // a second one from being sent meanwhile.
            if (m_model->isListing() && !m_listingAnnounced) {
                m_listingAnnounced = true;
                Q_EMIT started(nullptr);
            }
        });
    });
    connect(m_model, &FolderModel::listingEnded, this, [this] {
        // Sorted before fitting, because fitTypeColumn() measures the rows that are in view at
        // that moment. A listing that ended before it was announced sends no completed() from
        // here.
        m_filter->sortAll();
        fitTypeColumn();
        if (m_listingAnnounced) {
            m_listingAnnounced = false;
            Q_EMIT completed();
        }
    });
    connect(m_filterEdit, &QLineEdit::textChanged, m_filter, &FolderFilter::setNameText);
    connect(m_filter, &FolderFilter::filterChanged, this, [this] {
        // The filter's text can also be set from elsewhere, so it is carried back to the field.
        // While the user types, both are equal already, and writing the text again would move the
        // cursor to the end.
        if (m_filterEdit->text() != m_filter->nameText())
            m_filterEdit->setText(m_filter->nameText());
    });
    connect(m_view, &QAbstractItemView::activated, this, &FolderViewPart::openIndex);
    connect(m_view, &QWidget::customContextMenuRequested, this, &FolderViewPart::requestContextMenu);
    connect(m_iconView, &QAbstractItemView::activated, this, &FolderViewPart::openIndex);
    connect(m_iconView, &QWidget::customContextMenuRequested, this, &FolderViewPart::requestContextMenu);
    // One connection serves both views, since they share this selection model.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const FileItemList selected = selectedItems();
        Q_EMIT m_navigation->enableAction("copy", !selected.isEmpty());
        Q_EMIT m_navigation->enableAction("cut", !selected.isEmpty());
        updateEntryActions();
        Q_EMIT m_navigation->selectionInfo(selected);
    });

    new FolderStatus(this, m_filter, m_view->selectionModel(), [this] { return selectedItems(); });

    m_editor = new FolderEditor(m_model, this);
    // The editor shows nothing itself; its failures arrive here as text and are shown over the
    // view.
    connect(m_editor, &FolderEditor::failed, this,
            [this](const QString &message) { MessageBox::error(m_container, message); });
    // After the editor has closed: a message box must not open inside its commit.
    connect(m_model, &FolderModel::renameRequested, this, [this](const QString &path, const QString &name) {
        QTimer::singleShot(0, this, [this, path, name] { m_editor->rename(path, name); });
    });
    connect(m_model, &FolderModel::remoteRenameRequested, this, [this](const FileItem &item, const QString &name) {
        QTimer::singleShot(0, this, [this, item, name] { renameRemote(item, name); });
    });
    // Local files dropped onto a folder on a server are uploaded into it.
    m_view->setAcceptDrops(true);
    m_view->viewport()->setAcceptDrops(true);
    // An item view receives drag events on its viewport, not on the view widget, so the filter has
    // to sit there for eventFilter() to see them.
    m_dropTarget = m_view->viewport();
    m_dropTarget->installEventFilter(this);

    // These calls come last because they use what was built above: setupActions() may switch to
    // the icon view at once, and setupEditActions() connects to m_editor and its undo stack.
    setupActions();
    setupEditActions();
    setXMLFile(QStringLiteral(":/lintra/parts/folderview/folderviewui.rc"));
}

FolderViewPart::~FolderViewPart() = default;

// Creates the actions for moving up, hidden files, sorting, filtering and the icon view. Other
// methods fetch actions from the collection by the names given here, so a name that changes must
// change there too.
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
    // A folder on a server is also listed again from the start, so that the new setting applies to
    // what the server sends.
    connect(hidden, &QAction::toggled, this, [this](bool show) {
        m_model->setShowHidden(show);
        if (m_model->isRemote())
            openRemote(url());
    });

    // Sorting from the keyboard, as a click on a heading sorts.
    auto *sortGroup = new QActionGroup(this);
    // The place in this table is the column number, so the order must follow FolderModel::Column:
    // entry 2, "view_sort_type", sorts by TypeColumn. A new column that can be sorted needs its
    // entry at the same place.
    const std::pair<const char *, QString> sorts[] = {
        {"view_sort_name", LocalizedString::translate("lintra6", "&Name")},
        {"view_sort_size", LocalizedString::translate("lintra6", "&Size")},
        {"view_sort_type", LocalizedString::translate("lintra6", "&Type")},
        {"view_sort_modified", LocalizedString::translate("lintra6", "&Modified")},
    };
    for (int column = 0; column < int(std::size(sorts)); ++column) {
        QAction *sort = actions->addAction(QLatin1String(sorts[column].first), new QAction(sorts[column].second, this));
        sort->setCheckable(true);
        sort->setChecked(column == FolderModel::NameColumn);
        sortGroup->addAction(sort);
        // Connected to triggered(), which setChecked() does not emit. When the header's handler
        // below checks an action, the view is therefore not sorted a second time. The order stays
        // as it is and only the column changes.
        connect(sort, &QAction::triggered, this,
                [this, column] { m_view->sortByColumn(column, m_view->header()->sortIndicatorOrder()); });
    }
    QAction *descending = actions->addAction(QStringLiteral("view_sort_descending"),
                                             new QAction(LocalizedString::translate("lintra6", "&Descending"), this));
    descending->setCheckable(true);
    // Only the direction changes; the column is the one the header sorts by now.
    connect(descending, &QAction::triggered, this, [this](bool on) {
        m_view->sortByColumn(m_view->header()->sortIndicatorSection(), on ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    // Keeps the menu right when a click on a heading sorts. The table is captured as a copy
    // because the local array is gone once this method returns. Checking one action unchecks the
    // others, as the group is exclusive.
    connect(m_view->header(), &QHeaderView::sortIndicatorChanged, this, [this, sorts](int column, Qt::SortOrder order) {
        if (column >= 0 && column < int(std::size(sorts)))
            actionCollection()->action(QLatin1String(sorts[column].first))->setChecked(true);
        actionCollection()->action(QStringLiteral("view_sort_descending"))->setChecked(order == Qt::DescendingOrder);
    });

    QAction *filter = actions->addAction(QStringLiteral("edit_filter"),
                                         new QAction(LocalizedString::translate("lintra6", "&Filter…"), this));
    filter->setIcon(QIcon::fromTheme(QStringLiteral("view-filter")));
    filter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(filter, &QAction::triggered, this, [this] {
        m_filterEdit->setFocus(Qt::ShortcutFocusReason);
        m_filterEdit->selectAll();
    });

    QAction *icons = actions->addAction(QStringLiteral("view_icons"),
                                        new QAction(LocalizedString::translate("lintra6", "&Icons"), this));
    icons->setIcon(QIcon::fromTheme(QStringLiteral("view-list-icons")));
    icons->setCheckable(true);
    icons->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    // Must be connected before the stored choice is set below: setChecked(true) emits toggled()
    // and so switches the view. A stored false emits nothing, and the list stays as the
    // constructor left it.
    connect(icons, &QAction::toggled, this, &FolderViewPart::setIconsShown);
    // How the user last chose to see folders, for every folder view after.
    icons->setChecked(ConfigGroup(SharedConfig::openConfig(QStringLiteral("lintrafolderviewrc")), QStringLiteral("View"))
                          .readEntry(QStringLiteral("Icons"), false));
    // Only a choice made by the user emits triggered(), so restoring the setting does not write it
    // back.
    connect(icons, &QAction::triggered, this, [](bool on) {
        ConfigGroup settings(SharedConfig::openConfig(QStringLiteral("lintrafolderviewrc")), QStringLiteral("View"));
        settings.writeEntry(QStringLiteral("Icons"), on);
        settings.sync();
    });
}

// Swaps the two views. The selection is shared and needs no copying; what has to be carried over
// is the focus, the focus proxy and the scroll position, the last by bringing the current entry
// into sight.
void FolderViewPart::setIconsShown(bool icons)
{
    QAbstractItemView *from = icons ? static_cast<QAbstractItemView *>(m_view) : m_iconView;
    QAbstractItemView *to = icons ? static_cast<QAbstractItemView *>(m_iconView) : m_view;
    // Asked before hide(), because hiding a widget takes the focus from it.
    const bool hadFocus = from->hasFocus();
    from->hide();
    to->show();
    m_container->setFocusProxy(to);
    if (hadFocus)
        to->setFocus(Qt::OtherFocusReason);
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    if (current.isValid())
        to->scrollTo(current);
}

QAbstractItemView *FolderViewPart::currentView() const
{
    // isVisibleTo() looks only as far as the container, so the answer is right even while the part
    // itself is not on screen, where isVisible() would be false for both views.
    if (m_iconView->isVisibleTo(m_container))
        return m_iconView;
    return m_view;
}

QListView *FolderViewPart::iconView() const
{
    return m_iconView;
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
        // A shortcut with this context works only on widgets that own the action, so the container
        // must have it. The keys then reach both views and the filter field, which are its
        // children.
        m_container->addAction(action);
        // Undo and redo pass no slot, because they are connected to the editor below and not to a
        // method of the part.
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
    add("edit_move_to_trash", LocalizedString::translate("lintra6", "Mo&ve to Trash"), "user-trash",
        {QKeySequence(Qt::Key_Delete)}, &FolderViewPart::trashSelected);
    add("edit_delete", LocalizedString::translate("lintra6", "Delete Per&manently"), "edit-delete",
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete)}, &FolderViewPart::deleteSelected);
    add("file_properties", LocalizedString::translate("lintra6", "Propert&ies"), "document-properties",
        {QKeySequence(Qt::ALT | Qt::Key_Return)}, &FolderViewPart::showProperties);

    // Shift+F10 opens the context menu as the Menu key does, at the current entry.
    auto *menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    menuKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_container->addAction(menuKey);
    connect(menuKey, &QAction::triggered, this, [this] {
        const QModelIndex current = m_view->currentIndex();
        const QRect place = current.isValid() ? m_view->visualRect(current) : QRect();
        requestContextMenu(place.isValid() ? place.center() : QPoint(4, 4));
    });

    QUndoStack *stack = m_editor->undoStack();
    connect(stack, &QUndoStack::indexChanged, this, &FolderViewPart::updateUndoActions);
    connect(stack, &QUndoStack::cleanChanged, this, &FolderViewPart::updateUndoActions);
    // New actions are enabled, so both states are set once by hand; the signals above bring only
    // later changes.
    updateUndoActions();
    updateEntryActions();
}

// Sets which entry actions can be used, from the selection and from the kind of folder shown. The
// selection signal does not tell of a change of folder, so openFile(), openRemote() and closeUrl()
// call this as well, once the model has moved on.
void FolderViewPart::updateEntryActions()
{
    const bool selected = m_view->selectionModel()->hasSelection();
    for (const char *name : {"edit_rename", "edit_move_to_trash", "edit_delete"})
        actionCollection()->action(QLatin1String(name))->setEnabled(selected);
    // A server has no trash.
    if (m_model->isRemote())
        actionCollection()->action(QStringLiteral("edit_move_to_trash"))->setEnabled(false);
    // A new folder needs no selection, only a folder to be created in.
    actionCollection()->action(QStringLiteral("file_new_folder"))
        ->setEnabled(!m_model->folder().isEmpty() || m_model->isRemote());
}

void FolderViewPart::updateUndoActions()
{
    const QUndoStack *stack = m_editor->undoStack();
    QAction *undo = actionCollection()->action(QStringLiteral("edit_undo"));
    QAction *redo = actionCollection()->action(QStringLiteral("edit_redo"));
    undo->setEnabled(stack->canUndo());
    // The text names the step that would be taken back. Without one it returns to the bare word,
    // so that the name of an earlier step does not stay in the menu.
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

// Opens the name editor on one entry; nothing is renamed here. When the editor commits, the model
// emits a rename request, and the handlers connected in the constructor pass it to the editor or
// to renameRemote().
void FolderViewPart::startRename()
{
    QModelIndex current = m_view->currentIndex();
    // The current entry need not be selected: Ctrl+click can take it out of the selection, and
    // select() in requestContextMenu() does not move it. The first selected row is edited then,
    // and none without a selection.
    if (!current.isValid() || !m_view->selectionModel()->isSelected(current)) {
        const QModelIndexList rows = m_view->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return;
        current = rows.first();
    }
    const QModelIndex name = current.siblingAtColumn(FolderModel::NameColumn);
    QAbstractItemView *view = currentView();
    view->setCurrentIndex(name);
    view->scrollTo(name);
    // An explicit call to edit() works although the edit triggers are turned off.
    view->edit(name);
}

void FolderViewPart::createFolder()
{
    if (m_model->isRemote()) {
        createRemoteFolder();
        return;
    }
    if (!url().isLocalFile() || m_model->folder().isEmpty())
        return;
    const QString path = m_editor->createFolder(m_model->folder());
    if (path.isEmpty())
        return;
    // Its name is edited at once, if the filter lets it be seen.
    const int row = m_model->rowOf(QFileInfo(path).fileName());
    // When the name is not in the model, the row is -1 and the index invalid, and mapping an entry
    // that the filter hides gives an invalid index too. Either way the folder exists but no editor
    // opens.
    const QModelIndex index = m_filter->mapFromSource(m_model->index(row, FolderModel::NameColumn));
    if (!index.isValid())
        return;
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    currentView()->scrollTo(index);
    currentView()->edit(index);
}

void FolderViewPart::trashSelected()
{
    const FileItemList items = selectedItems();
    if (items.isEmpty() || m_model->isRemote())
        return;
    // Read before the removal, since the selection goes away together with its rows.
    const int first = firstSelectedRow();
    m_editor->moveToTrash(items);
    selectRowAfterRemoval(first);
}

int FolderViewPart::firstSelectedRow() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // selectedRows() promises no order, so the smallest row is searched for; -1 stands for an
    // empty selection and makes selectRowAfterRemoval() do nothing.
    int first = -1;
    for (const QModelIndex &index : rows)
        first = first < 0 ? index.row() : qMin(first, index.row());
    return first;
}

void FolderViewPart::selectRowAfterRemoval(int row)
{
    // The entry that took the first removed one's place, so that a second
    // Delete goes on where the first left off.
    if (row < 0 || m_view->selectionModel()->hasSelection() || m_filter->rowCount() == 0)
        return;
    // When the last rows went, the new last row is taken. With rows 0 to 9 and the last two
    // removed, row is 8 and rowCount() is 8, so row 7 is selected. A selection that is still
    // there, as after a failed removal, is left alone by the test above.
    const QModelIndex next = m_filter->index(qMin(row, m_filter->rowCount() - 1), FolderModel::NameColumn);
    m_view->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(next);
}

void FolderViewPart::deleteSelected()
{
    const FileItemList items = selectedItems();
    if (items.isEmpty())
        return;
    // The remote way leaves before the question below, because deleteRemote() asks its own, with a
    // text about the server.
    if (m_model->isRemote()) {
        deleteRemote(items);
        return;
    }
    const QString question = items.size() == 1
        ? LocalizedString("lintra6", "Delete “%1” permanently? It cannot be restored.").subs(items.first().name()).toString()
        : LocalizedString("lintra6", "Delete these %1 entries permanently? They cannot be restored.")
              .subs(int(items.size()))
              .toString();
    const MessageBox::ButtonCode answer = MessageBox::questionTwoActions(
        m_container, question, LocalizedString::translate("lintra6", "Delete Permanently"),
        GuiItem(LocalizedString::translate("lintra6", "&Delete"), QStringLiteral("edit-delete")),
        StandardGuiItem::cancel(), QString(), MessageBox::Notify | MessageBox::Dangerous);
    if (answer == MessageBox::PrimaryAction) {
        const int first = firstSelectedRow();
        m_editor->deletePermanently(items);
        selectRowAfterRemoval(first);
    }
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
    // Goes by the filter's rows, so the items come in the order shown and without those filtered
    // out. item() may look into a file to learn its type, which makes this costly for a large
    // folder.
    FileItemList items;
    for (int row = 0; row < m_filter->rowCount(); ++row)
        items.append(m_model->item(m_filter->mapToSource(m_filter->index(row, 0)).row()));
    return items;
}

// Starts a paste of the clipboard's files into the local folder. True means only that it has
// begun; its end comes later through pasteFinished(), also when entries failed. False means that
// there was no folder or no files, and no signal follows.
bool FolderViewPart::pasteFiles()
{
    const QString folder = m_model->folder();
    if (folder.isEmpty())
        return false;
    const FolderClipboard::Content content = FolderClipboard::content(QGuiApplication::clipboard()->mimeData());
    if (content.urls.isEmpty())
        return false;
    // The paste has no parent and deletes itself after finished(). Because the part is the context
    // of the connection, the handler is dropped if the part goes first.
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
    // The selection lists rows in the order they were chosen, so they are sorted to give the items
    // in the order shown.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    FileItemList items;
    for (const QModelIndex &row : std::as_const(rows))
        items.append(m_model->item(m_filter->mapToSource(row).row()));
    return items;
}

// Takes the part back to showing nothing. The list job is stopped first so that no batch reaches
// the emptied model, and m_listingAnnounced is cleared before clear(), which can end a running
// listing and would otherwise send completed(). The actions come after the model because their
// state is read from it.
bool FolderViewPart::closeUrl()
{
    stopRemote();
    m_navigation->setURLDropHandlingEnabled(false);
    // A listing stopped on the way completes nothing.
    m_listingAnnounced = false;
    m_restorer->cancel();
    m_model->clear();
    updateEntryActions();
    return Lintra::ReadOnlyPart::closeUrl();
}

// Lists the local folder. True can be returned while the rest of a large folder is still being
// read; the listing handlers in the constructor then send started() and completed() for that rest.
// On failure canceled() carries the reason.
bool FolderViewPart::openFile()
{
    const QString path = localFilePath();
    if (!QFileInfo(path).isDir()) {
        Q_EMIT canceled(LocalizedString("lintra6", "%1 is not a folder.").subs(path).toString());
        return false;
    }
    // The thumbnails of the folder left are no longer wanted.
    m_iconView->thumbnailer()->cancelPending();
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

void FolderViewPart::fitTypeColumn()
{
    // Wide enough for the longest type in view (in German "Einfaches
    // Textdokument"), within reason. Only the rows in view: asking a row for
    // its type looks into the file.
    QSet<QString> types;
    const int rows = m_filter->rowCount();
    const QModelIndex top = m_view->indexAt(QPoint(0, 0));
    // With no rows indexAt() finds nothing; first is then 0, and the loop below runs over no rows.
    const int first = top.isValid() ? top.row() : 0;
    // sizeHintForRow() gives -1 when it has no row to measure, so the value is kept at 1 or more
    // for the division below.
    const int rowHeight = qMax(1, m_view->sizeHintForRow(first));
    // The 2 covers rows cut off at the top and bottom edge. With first at 10, a viewport 400 high
    // and rows of 20, last is 10 + 20 + 2 = 32, or the number of rows if that is less.
    const int last = qMin(rows, first + m_view->viewport()->height() / rowHeight + 2);
    for (int row = first; row < last; ++row)
        types.insert(m_filter->index(row, FolderModel::TypeColumn).data().toString());
    int widest = 0;
    for (const QString &type : std::as_const(types))
        widest = qMax(widest, m_view->fontMetrics().horizontalAdvance(type));
    const int padding = 2 * m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 12;
    // The width stays from 150, the column's starting width, to 320. With a style margin of 2 the
    // padding is 16, so a widest text of 200 gives 216, one of 50 gives 150 and one of 400 gives
    // 320.
    m_columns->setPreferredWidth(FolderModel::TypeColumn, qBound(150, widest + padding, 320));
}

// Does not open anything itself: the address goes to the shell together with the type known here.
// The index may come from either view, as both show the filter's rows.
void FolderViewPart::openIndex(const QModelIndex &index)
{
    const FileItem item = m_model->item(m_filter->mapToSource(index).row());
    if (item.isNull())
        return;
    Lintra::OpenUrlArguments args;
    args.setMimeType(item.mimeType());
    Q_EMIT m_navigation->openUrlRequest(item.url(), args);
}

// Gathers the entries and actions for a context menu and leaves showing it to the shell. pos is in
// the coordinates of the current view's viewport, which is why the same viewport maps it to the
// screen.
void FolderViewPart::requestContextMenu(const QPoint &pos)
{
    QAbstractItemView *view = currentView();
    const QModelIndex index = view->indexAt(pos);
    // A click on a selected row keeps the whole selection, so the menu is for all of it; a click
    // on another row selects that row alone first.
    if (index.isValid() && !m_view->selectionModel()->isRowSelected(index.row(), index.parent()))
        m_view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A click on empty space is about the folder itself, even while entries are selected. The
    // empty list marks this case below.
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
    Q_EMIT m_navigation->popupMenu(view->viewport()->mapToGlobal(pos), items, Lintra::OpenUrlArguments(),
                                   Lintra::NavigationExtension::PopupFlags(), groups);
}

void FolderViewPart::showProperties()
{
    // The one entry selected, or the folder itself.
    const FileItemList selected = selectedItems();
    // With several entries selected the item stays null, and no dialog is opened.
    FileItem item = selected.size() == 1 ? selected.first() : FileItem();
    if (selected.isEmpty() && !m_model->folder().isEmpty())
        item = FileItem::fromLocalPath(m_model->folder());
    if (item.isNull() || !item.isLocalFile())
        return;
    auto *dialog = new FolderProperties(item, m_container);
    // show() returns at once and nothing here keeps the pointer, so the dialog has to delete
    // itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void FolderViewPart::goUp()
{
    if (m_model->isRemote()) {
        const QUrl here = url().adjusted(QUrl::StripTrailingSlash);
        // A path "/a/b/" first becomes "/a/b" and then "/a/". The root "/" keeps its slash in both
        // steps, so parent equals here and there is nothing further up.
        const QUrl parent = here.adjusted(QUrl::RemoveFilename);
        if (parent == here || parent.path().isEmpty())
            return;
        Lintra::OpenUrlArguments args;
        args.setMimeType(QStringLiteral("inode/directory"));
        Q_EMIT m_navigation->openUrlRequest(parent, args);
        return;
    }
    if (!url().isLocalFile())
        return;
    QDir folder(url().toLocalFile());
    // cdUp() fails at the root of the file system, and the request is then not made.
    if (!folder.cdUp())
        return;
    Lintra::OpenUrlArguments args;
    args.setMimeType(QStringLiteral("inode/directory"));
    Q_EMIT m_navigation->openUrlRequest(QUrl::fromLocalFile(folder.absolutePath()), args);
}

// The metadata's name and description, for the catalog that its
// "TranslationDomain" names.
[[maybe_unused]] static const char *const metaDataTexts[] = {LINTRA_I18N_NOOP("Folder View"),
                                                             LINTRA_I18N_NOOP("Lists the files of a folder")};
// The caption of the View menu's sorting submenu (folderviewui.rc).
[[maybe_unused]] static const char *const menuTexts[] = {LINTRA_I18N_NOOP("&Sort By")};
namespace {

// Tells the addresses that are listed by a job from those left to the base class. QUrl keeps
// schemes in lower case, so a plain comparison is enough.
bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("webdav")
        || scheme == QLatin1String("webdavs");
}

// The address of an entry of the folder at folder.
QUrl childUrl(const QUrl &folder, const QString &name, bool isFolder)
{
    QUrl url = folder;
    // The path is taken in its encoded form and set again in strict mode, so escapes already in it
    // stay as they are. Folder "/docs" and name "a b" give "/docs/a%20b", and "/docs/a%20b/" for a
    // folder.
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // Encoding the name by itself keeps characters such as "#", "?" and "%" part of the name:
    // "50%" becomes "50%25".
    path += QString::fromLatin1(QUrl::toPercentEncoding(name));
    if (isFolder)
        path += QLatin1Char('/');
    url.setPath(path, QUrl::StrictMode);
    return url;
}

} // namespace

// Web addresses skip the base class's opening and are listed in place. For them true means only
// that the listing has begun; a failure comes later through canceled().
bool FolderViewPart::openUrl(const QUrl &url)
{
    if (!url.isValid() || !isWebScheme(url.scheme())) {
        stopRemote();
        return Lintra::ReadOnlyPart::openUrl(url);
    }
    // A folder on a server is listed, never downloaded.
    const Lintra::OpenUrlArguments args = arguments();
    if (!closeUrl())
        return false;
    // The arguments are read before closeUrl() and put back here, so that the scroll offsets are
    // there when the listing ends, whatever closing does to them.
    setArguments(args);
    QUrl folder = url;
    if (!folder.path().endsWith(QLatin1Char('/')))
        folder.setPath(folder.path(QUrl::FullyEncoded) + QLatin1Char('/'), QUrl::StrictMode);
    setUrl(folder);
    // A folder on a server has no local copy, so a path left from an earlier folder must not stay.
    setLocalFilePath(QString());
    openRemote(folder);
    return true;
}

bool FolderViewPart::isListingRemote() const
{
    return !m_listJob.isNull();
}

// Ends a running list job, and does nothing when there is none. finishRemote() is called here
// because the result handler, which does it otherwise, ignores a job that is no longer m_listJob.
void FolderViewPart::stopRemote()
{
    if (m_listJob) {
        m_listJob->kill(Fetch::Job::Quietly);
        m_listJob = nullptr;
        m_model->finishRemote();
    }
}

// Starts the listing of a folder on a server, also to read the shown one again. The old job is
// stopped before the model gets its new folder, so that entries of the two cannot mix.
void FolderViewPart::openRemote(const QUrl &folder)
{
    stopRemote();
    m_restorer->cancel();
    m_model->setRemoteFolder(folder);
    // Files dropped onto a folder on a server are the part's to upload, not
    // the shell's to open.
    m_navigation->setURLDropHandlingEnabled(true);
    updateEntryActions();
    Fetch::ListJob *job = Fetch::listFolder(folder, isProgressInfoEnabled() ? Fetch::DefaultFlags : Fetch::HideProgressInfo);
    job->setFinishedNotificationHidden(true);
    JobWidgets::setWindow(job, widget());
    // Set before the handlers are connected, as they compare the sender with it to tell the
    // current listing from an earlier one.
    m_listJob = job;
    connect(job, &Fetch::ListJob::entries, this, [this](Fetch::ListJob *from, const FileItemList &items) {
        if (from == m_listJob)
            m_model->appendRemote(items);
    });
    connect(job, &Fetch::Job::result, this, [this](Fetch::Job *done) {
        if (done != m_listJob)
            return;
        // Cleared before the model and the signals below, so that whoever reacts to them finds
        // isListingRemote() false and can start a new listing.
        m_listJob = nullptr;
        m_model->finishRemote();
        if (done->error()) {
            Q_EMIT canceled(done->errorText());
            return;
        }
        const Lintra::OpenUrlArguments args = arguments();
        // The position is restored only now, when the last batch is in and the view has all its
        // rows.
        if (args.xOffset() != 0 || args.yOffset() != 0)
            m_restorer->restore(QPoint(args.xOffset(), args.yOffset()));
        // An address can carry a password, which must not appear in the window's title.
        Q_EMIT setWindowCaption(url().toDisplayString(QUrl::RemovePassword));
        Q_EMIT completed();
    });
    Q_EMIT started(job);
}

// Shared by the jobs that change the server: true means that the job failed and the user has been
// told, so the caller leaves the model as it is.
bool FolderViewPart::reportFailure(Fetch::Job *job)
{
    if (!job->error())
        return false;
    MessageBox::error(m_container, job->errorText());
    return true;
}

void FolderViewPart::renameRemote(const FileItem &item, const QString &name)
{
    if (name == item.name())
        return;
    // The name becomes the last part of a path. A slash would point into another folder, and "."
    // and ".." stand for folders themselves.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String("..")) {
        MessageBox::error(m_container,
                          LocalizedString("lintra6", "“%1” cannot name an entry.").subs(name).toString());
        return;
    }
    const QUrl dest = childUrl(m_model->remoteFolder(), name, item.isDir());
    Fetch::DavJob *job = Fetch::rename(item.url(), dest, Fetch::HideProgressInfo);
    JobWidgets::setWindow(job, widget());
    connect(job, &Fetch::Job::result, this, [this, item, dest, name](Fetch::Job *done) {
        if (reportFailure(done))
            return;
        // The new item is put together from the old one's details, which spares listing the folder
        // again. Only the address and the name differ.
        FileItem renamed(dest, item.mimeType(), item.mode());
        renamed.setName(name);
        renamed.setSize(item.size());
        renamed.setModificationTime(item.modificationTime());
        renamed.setEntityTag(item.entityTag());
        // The row changes only here, so after a failed rename it still shows the old name.
        m_model->applyRemoteRenamed(item.url(), renamed);
    });
}

void FolderViewPart::createRemoteFolder()
{
    const QString base = LocalizedString::translate("lintra6", "New Folder");
    QString name = base;
    // Tries "New Folder", then "New Folder 2", "New Folder 3" and so on. Only the entries listed
    // here are looked at; if the server refuses the name after all, the job's error is shown.
    for (int number = 2; m_model->rowOf(childUrl(m_model->remoteFolder(), name, true)) >= 0; ++number)
        name = LocalizedString("lintra6", "New Folder %1").subs(number).toString();
    const QUrl dest = childUrl(m_model->remoteFolder(), name, true);
    Fetch::DavJob *job = Fetch::mkdir(dest, Fetch::HideProgressInfo);
    JobWidgets::setWindow(job, widget());
    connect(job, &Fetch::Job::result, this, [this, dest, name](Fetch::Job *done) {
        if (reportFailure(done))
            return;
        // The mode holds just the folder bit, with no permissions, since the server was not asked
        // for them.
        FileItem item(dest, QStringLiteral("inode/directory"), S_IFDIR);
        item.setName(name);
        m_model->applyRemoteAdded(item);
        const QModelIndex index =
            m_filter->mapFromSource(m_model->index(m_model->rowOf(dest), FolderModel::NameColumn));
        // The folder exists on the server even if the filter hides its row; there is just nothing
        // to select or edit then.
        if (!index.isValid())
            return;
        m_view->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_view->scrollTo(index);
        m_view->edit(index);
    });
}

void FolderViewPart::deleteRemote(const FileItemList &items)
{
    const QString question = items.size() == 1
        ? LocalizedString("lintra6", "Delete “%1” from the server? There is no trash on the server: it cannot be "
                                     "restored.")
              .subs(items.first().name())
              .toString()
        : LocalizedString("lintra6", "Delete these %1 entries from the server? There is no trash on the server: "
                                     "they cannot be restored.")
              .subs(int(items.size()))
              .toString();
    const MessageBox::ButtonCode answer = MessageBox::questionTwoActions(
        m_container, question, LocalizedString::translate("lintra6", "Delete Permanently"),
        GuiItem(LocalizedString::translate("lintra6", "&Delete"), QStringLiteral("edit-delete")),
        StandardGuiItem::cancel(), QString(), MessageBox::Notify | MessageBox::Dangerous);
    if (answer != MessageBox::PrimaryAction)
        return;
    // Each entry has a job of its own, started without waiting for the one before. A row goes when
    // its own job succeeds, so if one of three fails, two rows go and the third stays with an
    // error shown.
    for (const FileItem &item : items) {
        Fetch::DavJob *job = Fetch::del(item.url(), Fetch::HideProgressInfo);
        JobWidgets::setWindow(job, widget());
        const QUrl gone = item.url();
        connect(job, &Fetch::Job::result, this, [this, gone](Fetch::Job *done) {
            if (!reportFailure(done))
                m_model->applyRemoteRemoved({gone});
        });
    }
}

void FolderViewPart::upload(const QList<QUrl> &localFiles)
{
    // Asked again because the upload starts from the event loop after the drop, and another folder
    // may have been opened in between.
    if (!m_model->isRemote())
        return;
    for (const QUrl &source : localFiles) {
        const QFileInfo info(source.toLocalFile());
        // A folder or an address that is not local is reported and passed over; the other files
        // still go up.
        if (!source.isLocalFile() || !info.isFile()) {
            MessageBox::error(m_container, LocalizedString("lintra6", "Only files can be uploaded; %1 is not one.")
                                               .subs(source.toDisplayString(QUrl::PreferLocalFile))
                                               .toString());
            continue;
        }
        const QUrl dest = childUrl(m_model->remoteFolder(), info.fileName(), false);
        // Without Overwrite: an entry of that name on the server stays.
        Fetch::FileCopyJob *job = Fetch::file_copy(source, dest, -1, Fetch::DefaultFlags);
        JobWidgets::setWindow(job, widget());
        const qint64 size = info.size();
        connect(job, &Fetch::Job::result, this, [this, dest, size](Fetch::Job *done) {
            if (reportFailure(done))
                return;
            // The type is told from the name's extension alone, without reading the file. The
            // decoded name is used so that the row shows "a b.txt" and not its escaped form.
            FileItem item(dest, QMimeDatabase().mimeTypeForFile(dest.fileName(QUrl::FullyDecoded),
                                                                QMimeDatabase::MatchExtension).name(), S_IFREG);
            item.setName(dest.fileName(QUrl::FullyDecoded));
            item.setSize(size);
            // The server is not asked for its own time, so the row shows this computer's clock
            // until the folder is listed again.
            item.setModificationTime(QDateTime::currentDateTimeUtc());
            m_model->applyRemoteAdded(item);
        });
    }
}

// Takes over drags above the list while a folder on a server is shown. Events for a local folder,
// and those of other kinds, go on to the base class. Returning true keeps the view's own drag
// handling from seeing the event.
bool FolderViewPart::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool dragging = type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
    // The view may be going away (its destruction sends events too).
    if (dragging && m_dropTarget && watched == m_dropTarget && m_model->isRemote()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The enter and move events both derive from QDropEvent, so one cast serves the two
            // cases.
            auto *drag = static_cast<QDropEvent *>(event);
            const QList<QUrl> urls = drag->mimeData()->urls();
            // std::all_of() is true for an empty list, so a drag without URLs, such as text, needs
            // the first test to be refused. One address that is not local refuses the whole drag.
            const bool local = !urls.isEmpty()
                && std::all_of(urls.cbegin(), urls.cend(), [](const QUrl &u) { return u.isLocalFile(); });
            if (local) {
                // The action is set to a copy so that the program the files come from does not
                // take the drop for a move and remove them.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const QList<QUrl> urls = drop->mimeData()->urls();
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // After the drop has ended: a message box must not run inside it.
            QTimer::singleShot(0, this, [this, urls] { upload(urls); });
            return true;
        }
        default:
            break;
        }
    }
    return Lintra::ReadOnlyPart::eventFilter(watched, event);
}

LINTRA_PLUGIN_FACTORY_WITH_JSON(FolderViewFactory, "folderview.json", FolderViewPart)

#include "folderviewpart.moc"
