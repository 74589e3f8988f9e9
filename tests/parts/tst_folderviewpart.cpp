/*
 * Drives a folder view part the way a user and a host window would, and checks the outcome on
 * disk, in the listing and in the part's extensions. The tests share one temporary folder and one
 * part, made anew by init() before each test or data row and taken down by cleanup(), so that no
 * test depends on another. Key presses need an active window and a focused view, so those tests
 * call focusView() and select() before sending keys. Tests that may raise a message box first
 * create a Boxes object, which answers the box and keeps its text for comparison. What the part
 * does at once is compared directly, while what arrives through the event loop, such as changes by
 * other programs, is waited for.
 */
#include "modaldriver.h"
#include "sampleparts.h"

#include <Lintra/fileinfoextension.h>
#include <Lintra/listingfilterextension.h>
#include <Lintra/listingnotificationextension.h>
#include <Lintra/navigationextension.h>
#include <Lintra/statusbarextension.h>
#include <LintraHost/actioncollection.h>

#include <QtCore/QLocale>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

#include <memory>

using Lintra::FileInfoExtension;
using Lintra::ListingFilterExtension;
using Lintra::ListingNotificationExtension;
using Lintra::NavigationExtension;

// Lets the filter mode travel in a QVariant, which the "mode" column of filters_data() and the
// matching QFETCH rely on.
Q_DECLARE_METATYPE(ListingFilterExtension::FilterMode)

class FolderViewPartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls these three by their names: the first once before the tests, the other two
    // around each test function and, where there is a data table, around each of its rows.
    void initTestCase();
    void init();
    void cleanup();

    // The test functions run in the order declared here. A slot whose name ends in _data only
    // fills the table for the function of the same name, which then runs once for each row.
    void listsFolderDirectoriesFirst();
    void filters_data();
    void filters();
    void typedFilterNarrowsTheListing();
    void doubleClickRequestsEntry();
    void contextMenuCarriesSelection();
    void keyboardReachesSortingAndMenus();
    void changesAreNotified();
    void fileIsNotAFolder();
    void headerSortsInNaturalOrder_data();
    void headerSortsInNaturalOrder();
    void columnsShowSizeAndType();
    void narrowListKeepsNamesReadable_data();
    void narrowListKeepsNamesReadable();
    void largeFolderListsInTheBackground();
    void statusBarCountsAndSizesTheSelection();
    void copyAndCutAsFileManagersDo();
    void pastesFiles_data();
    void pastesFiles();
    void pasteAsksBeforeReplacing_data();
    void pasteAsksBeforeReplacing();
    void propertiesOfAnEntry_data();
    void propertiesOfAnEntry();
    void renamesInPlace_data();
    void renamesInPlace();
    void outsideChangesKeepTheNameBeingEdited();
    void undoesRenameOnlyOntoAFreeName_data();
    void undoesRenameOnlyOntoAFreeName();
    void createsNewFolders();
    void deleteMovesToTheTrashAndUndoRestores();
    void refusedTrashDeletesNothing();
    void deleteSelectsTheNextEntry();
    void shiftDeleteAsksFirst_data();
    void shiftDeleteAsksFirst();
    void undoIsInTheWindowsEditMenu();
    void handbookListsEveryKey();

private:
    // Answers every message box with that button and keeps their texts.
    struct Boxes
    {
        // The driver's callback holds a pointer to this object and the button name as a bare
        // pointer, so the object must stay where it was built and the string must live at least as
        // long.
        explicit Boxes(const char *button = "ok");
        // Declared before the driver and therefore destroyed after it, so the callback never
        // appends to a list that is already gone.
        QStringList texts;
        std::unique_ptr<ModalDriver> driver;
    };
    void focusView();
    void select(const QStringList &names);
    void typeName(const QString &name);
    // Gives the content of a file in the test folder, or a marker text when it cannot be opened,
    // so one comparison covers both existence and content.
    QByteArray read(const QString &name) const;
    QStringList onDisk() const;
    QString trash() const;
    QStringList trashed() const;
    QStringList names(const FileItemList &items) const;
    QStringList listed() const;
    // Looked up at each call, so nothing has to be refreshed when init() makes a new part. It
    // needs a live m_part.
    QTreeView *view() const { return m_part->widget()->findChild<QTreeView *>(); }
    QPoint rowCenter(const QString &name) const;
    void touch(const QString &name, const QByteArray &data = "x");

    // Both are owned by the fixture through plain pointers: init() allocates them, cleanup()
    // deletes them. The part goes first because it shows this folder.
    QTemporaryDir *m_dir = nullptr;
    // A test may delete the part itself, but must then set this to null, as cleanup() deletes
    // whatever it finds here.
    Lintra::ReadOnlyPart *m_part = nullptr;
};

void FolderViewPartTest::initTestCase()
{
    // Has to come before the data location is read below and before a part is made. The trash path
    // used by the tests is derived from that location, and cleanup() removes it with all it holds.
    isolateUserFolders();
    // Qt keeps the trash only in a data folder that exists.
    QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    // The signal spies keep their arguments as QVariant, and several tests read item lists back
    // from them.
    qRegisterMetaType<FileItemList>();
}

// Creates the file or replaces its content, since opening for writing only truncates. The name may
// include a subfolder, which must exist already. Failure ends the whole program: a QVERIFY in a
// helper would merely return to the caller, and the test would go on without its file.
void FolderViewPartTest::touch(const QString &name, const QByteArray &data)
{
    QFile file(m_dir->filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(name));
}

// The fixture has one folder and three files with known sizes, on which sorting, status bar and
// properties tests depend: notes.txt has 5 bytes, Photo.png 8 (12 base64 characters, one of them
// padding) and readme.md 10.
void FolderViewPartTest::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    touch(QStringLiteral("notes.txt"), "text\n");
    touch(QStringLiteral("Photo.png"), QByteArray::fromBase64("iVBORw0KGgo="));
    touch(QStringLiteral("readme.md"), "# Read me\n");
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    // Made after the files, so that they belong to the first listing and are not reported as later
    // additions.
    m_part = createSamplePart(QStringLiteral("folderview"));
    QVERIFY(m_part);
    m_part->widget()->resize(500, 400);
    m_part->widget()->show();
    // Mouse tests take row positions from the view, which are only meaningful once the window has
    // been shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(m_part->widget()));
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(m_dir->path())));
}

// Runs after each test or row. The trash path may be a folder, a plain file left by
// refusedTrashDeletesNothing(), or nothing at all; in the last case the removal fails harmlessly
// and its result is ignored.
void FolderViewPartTest::cleanup()
{
    // Deleting null does nothing, which covers the test that has already deleted the part. The
    // part goes before its folder, so it does not see the folder vanish.
    delete m_part;
    m_part = nullptr;
    // The trash of this test's own data folder.
    if (QFileInfo(trash()).isDir())
        QVERIFY(QDir(trash()).removeRecursively());
    else
        QFile::remove(trash());
    delete m_dir;
    m_dir = nullptr;
}

// Keeps the order of the items, so comparing the result checks the sorting as well as the content.
QStringList FolderViewPartTest::names(const FileItemList &items) const
{
    QStringList result;
    for (const FileItem &item : items)
        result.append(item.name());
    return result;
}

// Asks the part's extension and not the tree's model, so the tests see the listing as a host
// program would.
QStringList FolderViewPartTest::listed() const
{
    return names(FileInfoExtension::childObject(m_part)->queryFor(FileInfoExtension::ListedItems));
}

// Finds the row by the text shown in the first column and answers in viewport coordinates, as the
// mouse events need them. An unknown name gives (-1, -1), which callers detect by the negative x.
// The view is not scrolled, so the row has to be in sight already.
QPoint FolderViewPartTest::rowCenter(const QString &name) const
{
    const QAbstractItemModel *model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data().toString() == name)
            return view()->visualRect(index).center();
    }
    return QPoint(-1, -1);
}

void FolderViewPartTest::listsFolderDirectoriesFirst()
{
    FileInfoExtension *info = FileInfoExtension::childObject(m_part);
    QVERIFY(info);
    QCOMPARE(info->supportedQueryModes(), FileInfoExtension::ListedItems | FileInfoExtension::SelectedItems);
    // "notes.txt" comes before "Photo.png" because case is ignored; by plain character codes the
    // capital P would come first, as it does in the lists from onDisk().
    QCOMPARE(listed(), (QStringList{"sub", "notes.txt", "Photo.png", "readme.md"}));
    const FileItemList items = info->queryFor(FileInfoExtension::ListedItems);
    QVERIFY(items.first().isDir());
    QCOMPARE(items.at(1).url(), QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("notes.txt"))));
    QCOMPARE(items.at(1).mimeType(), QStringLiteral("text/plain"));
    QVERIFY(!info->hasSelection());
}

// An invalid variant in "appended" means that the row sets only one filter.
void FolderViewPartTest::filters_data()
{
    QTest::addColumn<ListingFilterExtension::FilterMode>("mode");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("appended");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("pattern") << ListingFilterExtension::NamePatternFilter << QVariant(QStringList{"*.txt"})
                             << QVariant() << QStringList{"notes.txt"};
    // The first filter comes as a list and the second as a single string, so both forms must be
    // accepted. "*.PNG" finding Photo.png shows that patterns ignore case too, and both names
    // appearing shows that appended patterns widen the match.
    QTest::newRow("two patterns") << ListingFilterExtension::NamePatternFilter << QVariant(QStringList{"*.txt"})
                                  << QVariant(QStringLiteral("*.PNG")) << QStringList{"notes.txt", "Photo.png"};
    QTest::newRow("text ignores case") << ListingFilterExtension::NameTextFilter << QVariant(QStringLiteral("PHO"))
                                       << QVariant() << QStringList{"Photo.png"};
    // readme.md is text/markdown, a subtype of text/plain, so asking for the parent type lists it
    // as well. Photo.png is left out.
    QTest::newRow("mime type and its subtypes")
        << ListingFilterExtension::MimeTypeFilter << QVariant(QStringList{"text/plain"}) << QVariant()
        << QStringList{"notes.txt", "readme.md"};
}

void FolderViewPartTest::filters()
{
    QFETCH(ListingFilterExtension::FilterMode, mode);
    QFETCH(QVariant, first);
    QFETCH(QVariant, appended);
    QFETCH(QStringList, expected);

    ListingFilterExtension *filter = ListingFilterExtension::childObject(m_part);
    QVERIFY(filter);
    QVERIFY(filter->supportedFilterModes() & mode);
    // With false the value replaces the filter of that mode; with true, as below, it is added to
    // the one already set.
    filter->setFilter(mode, false, first);
    if (appended.isValid()) {
        QVERIFY(filter->supportsMultipleFilters(mode));
        filter->setFilter(mode, true, appended);
    }
    QCOMPARE(listed(), expected);
    QVERIFY(filter->filter(mode).isValid());

    // An invalid variant removes the filter: the mode reports none afterwards, and all four
    // entries of the fixture are listed again.
    filter->setFilter(mode, false, QVariant());
    QVERIFY(!filter->filter(mode).isValid());
    QCOMPARE(listed().size(), 4);
}

// The line edit and the extension's text filter are two faces of one state. Typing must show up in
// the extension, and clearing the filter through the extension must empty the line edit.
void FolderViewPartTest::typedFilterNarrowsTheListing()
{
    auto *edit = m_part->widget()->findChild<QLineEdit *>(QStringLiteral("nameFilter"));
    QVERIFY(edit);
    QTest::keyClicks(edit, "read");
    QCOMPARE(listed(), QStringList{"readme.md"});
    QCOMPARE(ListingFilterExtension::childObject(m_part)->filter(ListingFilterExtension::NameTextFilter).toString(),
             QStringLiteral("read"));
    ListingFilterExtension::childObject(m_part)->setFilter(ListingFilterExtension::NameTextFilter, false, QVariant());
    QCOMPARE(edit->text(), QString());
}

void FolderViewPartTest::doubleClickRequestsEntry()
{
    // The spy must exist before the clicks, as it records only what is emitted after its creation.
    QSignalSpy requests(Lintra::NavigationExtension::childObject(m_part), &NavigationExtension::openUrlRequestDelayed);
    const QPoint at = rowCenter(QStringLiteral("readme.md"));
    QVERIFY(at.x() >= 0);
    // QTest's double click lacks the first press of a real one.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, at);
    // A single click selects and must not ask the host to open anything.
    QVERIFY(requests.isEmpty());
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, at);
    // wait() succeeds only if the signal comes while it runs the event loop, so this also checks
    // that the request is sent after the mouse event has been handled and not from within it.
    QVERIFY(requests.wait());
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.first().at(0).toUrl(), QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("readme.md"))));
    QCOMPARE(requests.first().at(1).value<Lintra::OpenUrlArguments>().mimeType(), QStringLiteral("text/markdown"));
}

void FolderViewPartTest::contextMenuCarriesSelection()
{
    NavigationExtension *navigation = Lintra::NavigationExtension::childObject(m_part);
    // popupMenu has several overloads; this one carries item list and action groups, which the spy
    // then holds as arguments 1 and 4.
    QSignalSpy menus(navigation,
                     qOverload<const QPoint &, const FileItemList &, const Lintra::OpenUrlArguments &,
                               NavigationExtension::PopupFlags, const NavigationExtension::ActionGroupMap &>(
                         &NavigationExtension::popupMenu));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowCenter(QStringLiteral("notes.txt")));
    // The plain click before it starts a new selection and the Ctrl click extends it, giving two
    // entries for the menu.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(QStringLiteral("Photo.png")));
    QVERIFY(FileInfoExtension::childObject(m_part)->hasSelection());
    QVERIFY(navigation->isActionEnabled("copy"));

    const QPoint at = rowCenter(QStringLiteral("Photo.png"));
    // The event needs the same point twice, relative to the viewport and on the screen. The part
    // has to pass on the screen position, since the host shows the menu there.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view()->viewport(), &event);
    QCOMPARE(menus.count(), 1);
    QCOMPARE(menus.first().at(0).toPoint(), view()->viewport()->mapToGlobal(at));
    QCOMPARE(names(menus.first().at(1).value<FileItemList>()), (QStringList{"notes.txt", "Photo.png"}));
    // The part's own actions for the entries go with the request.
    const auto actionNames = [](const QVariant &groups, const char *group) {
        QStringList found;
        // A group that is missing yields an empty list, so the check for no edit actions further
        // down holds whether the group is absent or empty.
        const QList<QAction *> actions =
            groups.value<NavigationExtension::ActionGroupMap>().value(QLatin1String(group));
        for (const QAction *action : actions)
            found.append(action->objectName());
        return found;
    };
    QCOMPARE(actionNames(menus.first().at(4), "editactions"),
             (QStringList{"edit_rename", "edit_move_to_trash", "edit_delete"}));

    // Below the entries the menu is about the folder itself.
    const QPoint empty(10, view()->viewport()->height() - 5);
    QContextMenuEvent below(QContextMenuEvent::Mouse, empty, view()->viewport()->mapToGlobal(empty));
    QApplication::sendEvent(view()->viewport(), &below);
    QCOMPARE(menus.count(), 2);
    const FileItemList folder = menus.last().at(1).value<FileItemList>();
    // Although two entries were selected before, the request now carries one item, the folder
    // shown.
    QCOMPARE(folder.size(), 1);
    QCOMPARE(folder.first().url(), QUrl::fromLocalFile(m_dir->path()));
    QCOMPARE(actionNames(menus.last().at(4), "newactions"), QStringList{"file_new_folder"});
    QCOMPARE(actionNames(menus.last().at(4), "editactions"), QStringList());
}

void FolderViewPartTest::keyboardReachesSortingAndMenus()
{
    // View > Sort By does what a click on a heading does, and follows it.
    ActionCollection *actions = m_part->actionCollection();
    QHeaderView *header = view()->header();
    // A new part sorts by name, so this action starts out checked; the trigger that follows really
    // changes the column.
    QVERIFY(actions->action(QStringLiteral("view_sort_name"))->isChecked());
    actions->action(QStringLiteral("view_sort_size"))->trigger();
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    actions->action(QStringLiteral("view_sort_name"))->trigger();
    actions->action(QStringLiteral("view_sort_descending"))->trigger();
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Turning the order round affects the files among themselves; the folder stays on top.
    QCOMPARE(listed(), (QStringList{"sub", "readme.md", "Photo.png", "notes.txt"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    QVERIFY(actions->action(QStringLiteral("view_sort_type"))->isChecked());
    // Which order the click leaves is not fixed here, only that the menu's check mark agrees with
    // the arrow in the heading.
    QCOMPARE(actions->action(QStringLiteral("view_sort_descending"))->isChecked(),
             header->sortIndicatorOrder() == Qt::DescendingOrder);

    // Shift+F10 opens the entry's context menu, as the Menu key does.
    NavigationExtension *navigation = Lintra::NavigationExtension::childObject(m_part);
    QSignalSpy menus(navigation,
                     qOverload<const QPoint &, const FileItemList &, const Lintra::OpenUrlArguments &,
                               NavigationExtension::PopupFlags, const NavigationExtension::ActionGroupMap &>(
                         &NavigationExtension::popupMenu));
    // The steps before this one clicked on the heading and triggered actions, so window and view
    // are made active before a key is sent.
    focusView();
    select({QStringLiteral("readme.md")});
    QTest::keyClick(view(), Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(menus.count(), 1);
    QCOMPARE(names(menus.first().at(1).value<FileItemList>()), QStringList{"readme.md"});
}

void FolderViewPartTest::changesAreNotified()
{
    ListingNotificationExtension *notifications = ListingNotificationExtension::childObject(m_part);
    QVERIFY(notifications);
    // Compared for equality, so offering a further event type makes this fail as well.
    QCOMPARE(notifications->supportedNotificationEventTypes(),
             ListingNotificationExtension::ItemsAdded | ListingNotificationExtension::ItemsDeleted);
    QSignalSpy events(notifications, &ListingNotificationExtension::listingEvent);

    touch(QStringLiteral("added.txt"));
    // The change is made behind the part's back and is noticed in its own time, hence a waiting
    // check with a generous limit of 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), 20000);
    QCOMPARE(events.first().at(0).value<ListingNotificationExtension::NotificationEventType>(),
             ListingNotificationExtension::ItemsAdded);
    // The event names only what was added, not the whole listing.
    QCOMPARE(names(events.first().at(1).value<FileItemList>()), QStringList{"added.txt"});
    QVERIFY(listed().contains(QStringLiteral("added.txt")));

    // Without this, first() would still be the event for the added file.
    events.clear();
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("notes.txt"))));
    QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), 20000);
    QCOMPARE(events.first().at(0).value<ListingNotificationExtension::NotificationEventType>(),
             ListingNotificationExtension::ItemsDeleted);
    QCOMPARE(names(events.first().at(1).value<FileItemList>()), QStringList{"notes.txt"});
    QVERIFY(!listed().contains(QStringLiteral("notes.txt")));
}

// Opening a file must fail in two ways at once: openUrl() returns false, and canceled carries a
// message for the user. The spy is created first because the signal may come during the call.
void FolderViewPartTest::fileIsNotAFolder()
{
    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    QVERIFY(!m_part->openUrl(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("notes.txt")))));
    QVERIFY(!canceled.isEmpty());
    QVERIFY(canceled.first().first().toString().contains(QLatin1String("not a folder")));
}

void FolderViewPartTest::headerSortsInNaturalOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QStringList>("expected");
    // Folders stay first either way; ties go by name.
    QTest::newRow("name") << 0 << Qt::AscendingOrder
                          << QStringList{"sub", "file2.txt", "File10.txt", "notes.txt", "Photo.png", "readme.md"};
    // In natural order the number counts as a number, so file2 comes before File10 and case plays
    // no part. Descending, that pair is reversed too.
    QTest::newRow("name, descending") << 0 << Qt::DescendingOrder
                                      << QStringList{"sub", "readme.md", "Photo.png", "notes.txt", "File10.txt",
                                                     "file2.txt"};
    // The sizes are 0, 5, 8, 10 and 4000 bytes in this order, counting the two files that the test
    // adds.
    QTest::newRow("size") << 1 << Qt::AscendingOrder
                          << QStringList{"sub", "File10.txt", "notes.txt", "Photo.png", "readme.md", "file2.txt"};
    // The order is that of the MIME names image/png, text/markdown and text/plain. By the texts in
    // the column, "plain text document" would come before "PNG image". The last three files share
    // a type and are therefore ordered by name.
    QTest::newRow("type") << 2 << Qt::AscendingOrder
                          << QStringList{"sub", "Photo.png", "readme.md", "file2.txt", "File10.txt", "notes.txt"};
}

void FolderViewPartTest::headerSortsInNaturalOrder()
{
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QStringList, expected);
    touch(QStringLiteral("file2.txt"), QByteArray(4000, 'x'));
    touch(QStringLiteral("File10.txt"), "");
    // Four entries from the fixture and two added here. Clicking before both are listed would make
    // the final comparison depend on timing.
    QTRY_COMPARE(listed().size(), 6);
    QHeaderView *header = view()->header();
    // A click on a column sorts by it; a second click turns the order round.
    const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
    // The part starts sorted by name in ascending order, so the name rows skip this click; an
    // extra one would reverse the order instead of choosing the column.
    if (header->sortIndicatorSection() != column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(header->sortIndicatorSection(), column);
    }
    // For a newly chosen column this click is needed only if the first one did not already give
    // the wanted order.
    if (header->sortIndicatorOrder() != order)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(header->sortIndicatorOrder(), order);
    QCOMPARE(listed(), expected);
}

// Gathers the texts of each row under its name and then checks single cells. The name column is
// left out of the lists, so index 0 is the size, 1 the type and 2 the time of change.
void FolderViewPartTest::columnsShowSizeAndType()
{
    touch(QStringLiteral("one"), "1");
    // No name to go by: the content says PNG, once someone looks.
    touch(QStringLiteral("picture"), QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
    QTRY_COMPARE(listed().size(), 6);
    const QAbstractItemModel *model = view()->model();
    QHash<QString, QStringList> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList texts;
        for (int column = 1; column < model->columnCount(); ++column)
            texts.append(model->index(row, column).data().toString());
        rows.insert(model->index(row, 0).data().toString(), texts);
    }
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Type"));
    // One byte is the case with its own singular form; the 5 bytes of notes.txt show the plural.
    QCOMPARE(rows.value(QStringLiteral("one")).first(), QStringLiteral("1 byte"));
    QCOMPARE(rows.value(QStringLiteral("notes.txt")).first(), QStringLiteral("5 bytes"));
    QCOMPARE(rows.value(QStringLiteral("notes.txt")).at(1), QStringLiteral("plain text document"));
    QCOMPARE(rows.value(QStringLiteral("picture")).at(1), QStringLiteral("PNG image"));
    // The text depends on the time and the locale, so only its presence is checked.
    QVERIFY(!rows.value(QStringLiteral("notes.txt")).at(2).isEmpty());
    const FileItemList items = FileInfoExtension::childObject(m_part)->queryFor(FileInfoExtension::ListedItems);
    const auto picture = std::find_if(items.cbegin(), items.cend(),
                                      [](const FileItem &item) { return item.name() == QLatin1String("picture"); });
    QVERIFY(picture != items.cend());
    // The item handed out by the extension must give the same type as the column, although the
    // file name has no extension.
    QCOMPARE(picture->mimeType(), QStringLiteral("image/png"));
}

void FolderViewPartTest::narrowListKeepsNamesReadable_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("410") << 410;
    QTest::newRow("470") << 470;
    QTest::newRow("300") << 300;
    QTest::newRow("wide") << 1100;
}

// Resizes the part and measures the columns that result. At 300 pixels only the headings have to
// fit; from 410 on the share of the name column and the exact fill are checked too.
void FolderViewPartTest::narrowListKeepsNamesReadable()
{
    QFETCH(int, width);
    m_part->widget()->resize(width, 400);
    QTRY_COMPARE(m_part->widget()->width(), width);
    // Lets pending layout events run, so that the sections measured below belong to the new width.
    QCoreApplication::processEvents();
    QHeaderView *header = view()->header();
    // The viewport is what the columns can really use, without frame and vertical scroll bar, so
    // it is the measure and not the width asked for.
    const int room = view()->viewport()->width();
    const int name = header->sectionSize(0);
    int others = 0;
    // Size, Type, Modified.
    for (int column = 1; column < header->count(); ++column) {
        const int size = header->sectionSize(column);
        others += size;
        // Each other column still shows its heading.
        const QString title = view()->model()->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(size >= header->fontMetrics().horizontalAdvance(title), qPrintable(title));
    }
    // From 410 pixels on, Name keeps half the width at least, and the
    // columns fill the list without a horizontal scroll bar.
    if (width >= 410) {
        // The division drops a half pixel and one more pixel is allowed: with 409 pixels of room
        // the name needs at least 204 - 1 = 203.
        QVERIFY2(name >= room / 2 - 1, qPrintable(QStringLiteral("%1 of %2").arg(name).arg(room)));
        QCOMPARE(name + others, room);
    }
    if (width == 1100) {
        // Spare room does not widen the size column, which leaves it to the name and the type.
        QCOMPARE(header->sectionSize(1), 90);
        // With room, every type name fits (also the long ones in German).
        for (int row = 0; row < view()->model()->rowCount(); ++row) {
            const QString type = view()->model()->index(row, 2).data().toString();
            QVERIFY2(view()->fontMetrics().horizontalAdvance(type) < header->sectionSize(2), qPrintable(type));
        }
    }
}

// A big folder is listed in two stages: openUrl() returns with a first part of the rows and one
// completed signal, then the rest arrives through the event loop and ends with a second one. The
// row count is noted at each completion, to show that the last signal does not come too early.
void FolderViewPartTest::largeFolderListsInTheBackground()
{
    QTemporaryDir dir;
    const int count = 10000;
    for (int i = 0; i < count; ++i) {
        // The files are empty and close at the end of each round; only their number and names
        // matter.
        QFile file(dir.filePath(QStringLiteral("entry%1.txt").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The fixture opened its own folder before these spies existed, so the counts belong to this
    // folder alone.
    QSignalSpy completed(m_part, &Lintra::ReadOnlyPart::completed);
    QSignalSpy started(m_part, &Lintra::ReadOnlyPart::started);
    // What the view shows each time the part says it has completed.
    QList<int> rowsAtCompletion;
    // The callback writes to a local variable of this function while the part lives on until
    // cleanup(), so the connection has to be cut before the function ends.
    connect(m_part, &Lintra::ReadOnlyPart::completed, this,
            [&] { rowsAtCompletion.append(view()->model()->rowCount()); });
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(dir.path())));
    QCOMPARE(completed.size(), 1);
    // The first rows are there at once; the rest follow without blocking.
    const int first = view()->model()->rowCount();
    // All rows being there already would mean that openUrl() had blocked for the whole listing;
    // none would mean that the user first sees an empty folder.
    QVERIFY2(first > 0 && first < count, qPrintable(QString::number(first)));
    // The rest of the listing is a load of its own, done once all is there.
    QTRY_COMPARE(completed.size(), 2);
    QVERIFY(started.size() >= 2);
    QCOMPARE(rowsAtCompletion.last(), count);
    QCOMPARE(view()->model()->rowCount(), count);
    // Must happen before the folders are opened again below and before the list goes out of scope.
    disconnect(m_part, &Lintra::ReadOnlyPart::completed, this, nullptr);
    const QAbstractItemModel *model = view()->model();
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("entry0.txt"));
    // By plain text comparison row 2 would be entry10.txt, so this shows that rows added later are
    // sorted in natural order with the first ones.
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("entry2.txt"));
    QCOMPARE(model->index(count - 1, 0).data().toString(), QStringLiteral("entry%1.txt").arg(count - 1));
    // Leaving the folder while it is read stops the reading.
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(dir.path())));
    // Opened while the large folder may still be loading, as the call before it returns after the
    // first rows.
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(m_dir->path())));
    // Gives rows of the abandoned listing time to turn up by mistake; the comparison after it
    // allows only the four entries of the fixture.
    QTest::qWait(50);
    QCOMPARE(listed(), (QStringList{"sub", "notes.txt", "Photo.png", "readme.md"}));
}

// The label belongs to the part but sits in the host window's status bar, so the part must be
// hosted before it can be found there. The texts are awaited, since they need not follow the
// selection at once.
void FolderViewPartTest::statusBarCountsAndSizesTheSelection()
{
    auto *extension = Lintra::StatusBarExtension::childObject(m_part);
    QVERIFY(extension);
    HostWindow window;
    window.host(m_part);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *label = window.statusBar()->findChild<QLabel *>(QStringLiteral("folderSummary"));
    QVERIFY(label);
    QTRY_COMPARE(label->text(), QStringLiteral("Items: 4"));
    // notes.txt (5 bytes) and readme.md (10), by mouse with Ctrl.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowCenter(QStringLiteral("notes.txt")));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(QStringLiteral("readme.md")));
    QTRY_COMPARE(label->text(), QStringLiteral("Selected: 2 of 4 (%1)").arg(QLocale().formattedDataSize(15)));
    // With the folder: folders add no size.
    QTest::keyClick(view(), Qt::Key_A, Qt::ControlModifier);
    // The sum is 5 + 10 + 8 = 23 bytes. All four entries are counted as selected, while "sub"
    // contributes nothing to the size.
    const qint64 all = 5 + 10 + QFileInfo(m_dir->filePath(QStringLiteral("Photo.png"))).size();
    QTRY_COMPARE(label->text(), QStringLiteral("Selected: 4 of 4 (%1)").arg(QLocale().formattedDataSize(all)));
    // A new file is counted.
    touch(QStringLiteral("new.txt"));
    QTRY_COMPARE(view()->model()->rowCount(), 5);
    // Without a selection the label falls back to the plain count, which now includes the new
    // file.
    view()->clearSelection();
    QTRY_COMPARE(label->text(), QStringLiteral("Items: 5"));
    // The window is a local variable and would delete its central widget along with itself. The
    // part is detached first and its widget taken out, so that cleanup() can still delete the
    // part.
    window.createGUI(nullptr);
    window.takeCentralWidget();
}

// Like read(), but for a full path, which the paste tests need for files outside the test folder.
// The marker text keeps an unreadable file from passing as an empty one.
static QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void FolderViewPartTest::copyAndCutAsFileManagersDo()
{
    select({QStringLiteral("notes.txt"), QStringLiteral("readme.md")});
    auto *navigation = NavigationExtension::childObject(m_part);
    // The clipboard form shared by file managers: the verb on the first line, then one encoded
    // address per line, without a line break at the end.
    const QByteArray urls = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("notes.txt"))).toEncoded() + '\n'
        + QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("readme.md"))).toEncoded();
    for (const char *verb : {"copy", "cut"}) {
        QVERIFY(navigation->isActionEnabled(verb));
        // The slot is called by its name, as a host does it. The result is false if the extension
        // has no slot of that name.
        QVERIFY(QMetaObject::invokeMethod(navigation, verb));
        // Fetched anew for each verb, because the clipboard owns the data and replaces it with the
        // next copy or cut.
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")), QByteArray(verb) + '\n' + urls);
        QCOMPARE(data->urls().size(), 2);
        // As plain text the clipboard gives local paths and not addresses, so that pasting into an
        // editor or a terminal is useful.
        QCOMPARE(data->text(), m_dir->filePath(QStringLiteral("notes.txt")) + u'\n' + m_dir->filePath(QStringLiteral("readme.md")));
    }
}

void FolderViewPartTest::pastesFiles_data()
{
    QTest::addColumn<QString>("form"); // of the clipboard: "copy", "cut", "uris"
    QTest::addColumn<QString>("source"); // %1: another folder, %2: the folder shown
    QTest::addColumn<QString>("pasted"); // the entry it becomes in the folder shown
    QTest::addColumn<bool>("sourceStays");
    QTest::newRow("copied in a file manager") << "copy" << "%1/a.txt" << "a.txt" << true;
    QTest::newRow("cut in a file manager") << "cut" << "%1/a.txt" << "a.txt" << false;
    QTest::newRow("a list of addresses") << "uris" << "%1/a.txt" << "a.txt" << true;
    QTest::newRow("a folder with what it holds") << "copy" << "%1/dir" << "dir/inner.txt" << true;
    // Pasting a copy next to its source must not ask or overwrite; the copy gets a number before
    // the extension.
    QTest::newRow("into its own folder") << "copy" << "%2/notes.txt" << "notes (2).txt" << true;
    // Source and target are the same file, so it has to stay. Moving a file onto itself must not
    // lose it.
    QTest::newRow("cut and pasted where it is") << "cut" << "%2/notes.txt" << "notes.txt" << true;
}

// Puts one address on the clipboard in the form the row asks for, pastes, and waits for the part
// to say it has finished. Then the target, the source and the listing are checked.
void FolderViewPartTest::pastesFiles()
{
    QFETCH(QString, form);
    QFETCH(QString, source);
    QFETCH(QString, pasted);
    QFETCH(bool, sourceStays);
    QTemporaryDir other;
    {
        // The inner block closes both files, so their content is on disk before anything is
        // pasted.
        QFile file(other.filePath(QStringLiteral("a.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("from elsewhere\n") > 0);
        QVERIFY(QDir(other.path()).mkdir(QStringLiteral("dir")));
        QFile inner(other.filePath(QStringLiteral("dir/inner.txt")));
        QVERIFY(inner.open(QIODevice::WriteOnly) && inner.write("inside\n") > 0);
    }
    const QString path = QString(source).replace(QLatin1String("%1"), other.path()).replace(QLatin1String("%2"), m_dir->path());
    // Read before pasting, because a cut takes the source away. For a folder it stays empty and
    // the content check is skipped; the row then checks that the inner file exists.
    const QByteArray before = QFileInfo(path).isFile() ? readAll(path) : QByteArray();
    auto *data = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(path);
    if (form == QLatin1String("uris"))
        data->setUrls({url});
    else
        data->setData(QStringLiteral("x-special/gnome-copied-files"), form.toLatin1() + '\n' + url.toEncoded());
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);

    // The signal is given by its text because m_part is held as a general part, and the name is
    // looked up in the object's own class at run time.
    QSignalSpy finished(m_part, SIGNAL(pasteFinished()));
    // No question is expected in these rows. Should one appear, it is answered, so the test fails
    // on the recorded text and does not hang.
    Boxes none("ok");
    QVERIFY(QMetaObject::invokeMethod(NavigationExtension::childObject(m_part), "paste"));
    QVERIFY(finished.wait(10000));
    QCOMPARE(none.texts, QStringList());
    const QString target = m_dir->filePath(pasted);
    QVERIFY2(QFileInfo(target).isFile(), qPrintable(target));
    if (!before.isEmpty())
        QCOMPARE(readAll(target), before);
    QCOMPARE(QFileInfo::exists(path), sourceStays);
    // It shows in the listing.
    const QString shown = pasted.section(QLatin1Char('/'), 0, 0);
    QTRY_VERIFY2(listed().contains(shown), qPrintable(listed().join(u' ')));
}

void FolderViewPartTest::pasteAsksBeforeReplacing_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("expected"); // what notes.txt holds then
    QTest::addColumn<bool>("bPasted"); // the entry after it
    // Skipping leaves out only the file in question and goes on with the next, while cancelling
    // ends the whole paste. The fate of b.txt tells the two apart.
    QTest::newRow("replace") << QByteArray("primaryAction") << QByteArray("new notes\n") << true;
    QTest::newRow("skip") << QByteArray("secondaryAction") << QByteArray("text\n") << true;
    QTest::newRow("cancel") << QByteArray("cancel") << QByteArray("text\n") << false;
}

void FolderViewPartTest::pasteAsksBeforeReplacing()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, expected);
    QFETCH(bool, bPasted);
    QTemporaryDir other;
    for (const auto &[name, content] : {std::pair<const char *, QByteArray>{"notes.txt", "new notes\n"},
                                        std::pair<const char *, QByteArray>{"b.txt", "bee\n"}}) {
        QFile file(other.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) > 0);
    }
    auto *data = new QMimeData;
    // The clashing file comes first on purpose: with b.txt in front, it could be pasted before the
    // question and cancelling would leave it there.
    data->setUrls({QUrl::fromLocalFile(other.filePath(QStringLiteral("notes.txt"))),
                   QUrl::fromLocalFile(other.filePath(QStringLiteral("b.txt")))});
    QGuiApplication::clipboard()->setMimeData(data);
    QSignalSpy finished(m_part, SIGNAL(pasteFinished()));
    // The button name stays valid while boxes are answered, as the byte array it points into
    // outlives this object.
    Boxes answer(button.constData());
    QVERIFY(QMetaObject::invokeMethod(NavigationExtension::childObject(m_part), "paste"));
    QVERIFY(finished.wait(10000));
    // One question for two files, since b.txt has no counterpart in the folder.
    QCOMPARE(answer.texts.size(), 1);
    QVERIFY2(answer.texts.first().contains(QLatin1String("notes.txt")), qPrintable(answer.texts.first()));
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("notes.txt"))), expected);
    QCOMPARE(QFileInfo::exists(m_dir->filePath(QStringLiteral("b.txt"))), bPasted);
}

void FolderViewPartTest::propertiesOfAnEntry_data()
{
    QTest::addColumn<QString>("entry"); // empty: nothing selected, the folder itself
    QTest::addColumn<QString>("size");
    QTest::newRow("file") << QStringLiteral("readme.md")
                          << QStringLiteral("%1 (10 bytes)").arg(QLocale().formattedDataSize(10));
    QTest::newRow("folder") << QStringLiteral("sub") << QStringLiteral("0 entries");
    // Counts direct entries, the subfolder being one of them.
    QTest::newRow("the folder shown") << QString() << QStringLiteral("4 entries");
}

void FolderViewPartTest::propertiesOfAnEntry()
{
    QFETCH(QString, entry);
    QFETCH(QString, size);
    // Sets the permissions outright, so that the text expected below does not depend on the user's
    // file creation mask: read and write for the owner, read for the group, nothing for others
    // gives "rw-r-----".
    QVERIFY(QFile::setPermissions(m_dir->filePath(QStringLiteral("readme.md")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    if (!entry.isEmpty())
        select({entry});
    else
        view()->clearSelection();
    focusView();
    // Alt+Return, as in file managers.
    QAction *properties = m_part->actionCollection()->action(QStringLiteral("file_properties"));
    QVERIFY(properties);
    // The key is checked as a property of the action, which is then triggered directly.
    QVERIFY(properties->shortcuts().contains(QKeySequence(Qt::ALT | Qt::Key_Return)));
    properties->trigger();
    QDialog *dialog = nullptr;
    // The dialog is searched for again at each try until it exists; the assignment inside the
    // check keeps the pointer for the lines below.
    QTRY_VERIFY((dialog = m_part->widget()->findChild<QDialog *>(QStringLiteral("propertiesDialog"))));
    // A missing label yields a marker, so the comparison fails with a readable text and no null
    // pointer is used.
    auto value = [dialog](const char *name) {
        auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<none>");
    };
    // With nothing selected the dialog describes the folder shown, so its own name is expected.
    const QString name = entry.isEmpty() ? QFileInfo(m_dir->path()).fileName() : entry;
    QCOMPARE(value("name"), name);
    QCOMPARE(value("size"), size);
    if (entry == QLatin1String("readme.md")) {
        QCOMPARE(value("permissions"), QStringLiteral("rw-r-----"));
        QCOMPARE(value("location"), m_dir->path());
    }
    dialog->close();
}

// Handles dialogs as they are shown. The text is taken before the button is pressed, since
// pressing it ends the dialog. A dialog without a label called "text" is answered as well but
// leaves no entry in the list.
FolderViewPartTest::Boxes::Boxes(const char *button)
    : driver(ModalDriver::whenShown<QDialog>(
        [this, button](QDialog *box) {
            if (auto *text = box->findChild<QLabel *>(QStringLiteral("text")))
                texts.append(text->text());
            ModalDriver::click(box, button);
        },
        true))
{
}

// Shortcuts only work in the active window, and the window system grants activation in its own
// time, hence the waiting. A failure here is recorded, but returns only to the calling test.
void FolderViewPartTest::focusView()
{
    m_part->widget()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_part->widget()));
    view()->setFocus();
    QTRY_VERIFY(view()->hasFocus());
}

// Selects with real clicks. The first name is clicked plainly, which drops any earlier selection,
// and the others with Ctrl, which adds them. An empty list leaves the selection as it is.
void FolderViewPartTest::select(const QStringList &names)
{
    for (const QString &name : names) {
        const QPoint at = rowCenter(name);
        QVERIFY2(at.x() >= 0, qPrintable(name));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton,
                          name == names.first() ? Qt::NoModifier : Qt::ControlModifier, at);
    }
}

// Fills in the editor that renaming opens inside the list and confirms it with Return. The
// ancestor check matters because the name filter is a line edit too and might have the focus.
void FolderViewPartTest::typeName(const QString &name)
{
    QLineEdit *editor = nullptr;
    QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
                && view()->viewport()->isAncestorOf(editor));
    editor->selectAll();
    // Clears the field even when the new name is empty, for then keyClicks() types nothing and the
    // old name would be confirmed.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
}

QByteArray FolderViewPartTest::read(const QString &name) const
{
    QFile file(m_dir->filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Includes hidden entries, so that leftovers of a failed action show up in comparisons. The final
// sort goes by character codes, which puts Photo.png before notes.txt, unlike the order in the
// view.
QStringList FolderViewPartTest::onDisk() const
{
    QStringList names = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

QString FolderViewPartTest::trash() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/Trash");
}

// What the trash holds: "files/NAME" and "info/NAME.trashinfo" entries.
QStringList FolderViewPartTest::trashed() const
{
    // A folder that does not exist contributes nothing, so an unused trash gives an empty list.
    QStringList found;
    for (const char *sub : {"files", "info"}) {
        const QDir dir(trash() + QLatin1Char('/') + QLatin1String(sub));
        const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &name : names)
            found.append(QLatin1String(sub) + QLatin1Char('/') + name);
    }
    found.sort();
    return found;
}

void FolderViewPartTest::renamesInPlace_data()
{
    // An empty message marks the row in which renaming succeeds. Otherwise the message, or a part
    // of it, has to appear in a box and the disk has to stay as it was.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("free name") << QStringLiteral("letter.txt") << QString();
    QTest::newRow("name of another file") << QStringLiteral("readme.md")
                                          << QStringLiteral("“notes.txt” could not be renamed to “readme.md”: an "
                                                            "entry of that name already exists.");
    QTest::newRow("name of a folder") << QStringLiteral("sub") << QStringLiteral("already exists");
    QTest::newRow("empty") << QString() << QStringLiteral("“notes.txt” was not renamed: the new name is empty.");
    QTest::newRow("blank") << QStringLiteral("  ") << QStringLiteral("the new name is empty");
    QTest::newRow("slash") << QStringLiteral("sub/notes.txt")
                           << QStringLiteral("“notes.txt” was not renamed: a name cannot contain “/”.");
    QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("“.” cannot be used as a name");
    QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("“..” cannot be used as a name");
}

void FolderViewPartTest::renamesInPlace()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QStringList before = onDisk();
    // A model reset would throw away selection and scroll position, so a rename has to do without
    // one.
    QSignalSpy resets(view()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy events(ListingNotificationExtension::childObject(m_part), &ListingNotificationExtension::listingEvent);
    Boxes boxes;
    focusView();
    select({QStringLiteral("notes.txt")});
    QTest::keyClick(view(), Qt::Key_F2);
    typeName(name);

    if (message.isEmpty()) {
        QTRY_VERIFY(QFile::exists(m_dir->filePath(name)));
        QCOMPARE(read(name), QByteArray("text\n"));
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("notes.txt"))));
        // The row changed in place and stays selected.
        QTRY_VERIFY(listed().contains(name));
        QVERIFY(!listed().contains(QStringLiteral("notes.txt")));
        QCOMPARE(names(FileInfoExtension::childObject(m_part)->queryFor(FileInfoExtension::SelectedItems)),
                 QStringList{name});
        // A rename is reported as two events, the second of which carries the entry under its new
        // name.
        QCOMPARE(events.size(), 2);
        QCOMPARE(names(events.at(1).at(1).value<FileItemList>()), QStringList{name});
        // Whatever the folder's watcher reports afterwards keeps the rows.
        QTest::qWait(200);
        QCOMPARE(resets.size(), 0);
        QVERIFY(boxes.texts.isEmpty());
        return;
    }
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(message), qPrintable(boxes.texts.first()));
    // Neither file may have been touched, in particular not the one whose name was asked for.
    QCOMPARE(onDisk(), before);
    QCOMPARE(read(QStringLiteral("notes.txt")), QByteArray("text\n"));
    QCOMPARE(read(QStringLiteral("readme.md")), QByteArray("# Read me\n"));
    // A refused rename leaves no step in the history, so Undo has nothing to offer.
    QVERIFY(!m_part->actionCollection()->action(QStringLiteral("edit_undo"))->isEnabled());
}

// The listing is refreshed while a name is being typed. The editor must survive this with its
// text, which the test proves by typing one half before the change and the other half after it.
void FolderViewPartTest::outsideChangesKeepTheNameBeingEdited()
{
    focusView();
    select({QStringLiteral("notes.txt")});
    QTest::keyClick(view(), Qt::Key_F2);
    // Becomes null if the refresh deletes the editor, so the later check can tell without touching
    // freed memory.
    QPointer<QLineEdit> editor;
    QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
    // Typing replaces the name and keeps the extension.
    QTRY_COMPARE(editor->selectedText(), QStringLiteral("notes"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("let"));
    // Another program changes the folder meanwhile.
    touch(QStringLiteral("added.txt"));
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("readme.md"))));
    QTRY_VERIFY_WITH_TIMEOUT(listed().contains(QStringLiteral("added.txt")), 20000);
    QTRY_VERIFY(!listed().contains(QStringLiteral("readme.md")));
    // The same editor must still be there and still have the focus; a new one opened in its place
    // would have lost "let".
    QVERIFY(editor && QApplication::focusWidget() == editor);
    QTest::keyClicks(editor, QStringLiteral("ter.txt"));
    QTest::keyClick(editor, Qt::Key_Return);
    // "let" and "ter.txt" join to the final name, and the content shows that it is the renamed
    // notes.txt.
    QTRY_COMPARE(read(QStringLiteral("letter.txt")), QByteArray("text\n"));
}

void FolderViewPartTest::undoesRenameOnlyOntoAFreeName_data()
{
    // A small command of the form "verb name", carried out between the rename and its undoing.
    // Empty means that nothing happens.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QString() << QString();
    QTest::newRow("old name taken") << QStringLiteral("touch notes.txt")
                                    << QStringLiteral("“letter.txt” could not be renamed to “notes.txt”: an entry "
                                                      "of that name already exists.");
    QTest::newRow("new name gone") << QStringLiteral("remove letter.txt") << QStringLiteral("could not be renamed");
}

void FolderViewPartTest::undoesRenameOnlyOntoAFreeName()
{
    // The name is what follows the first space: "touch notes.txt" makes a new notes.txt with other
    // content.
    QFETCH(QString, meanwhile);
    QFETCH(QString, message);
    Boxes boxes;
    focusView();
    select({QStringLiteral("notes.txt")});
    QTest::keyClick(view(), Qt::Key_F2);
    typeName(QStringLiteral("letter.txt"));
    QTRY_VERIFY(QFile::exists(m_dir->filePath(QStringLiteral("letter.txt"))));
    QAction *undo = m_part->actionCollection()->action(QStringLiteral("edit_undo"));
    QAction *redo = m_part->actionCollection()->action(QStringLiteral("edit_redo"));
    QVERIFY(undo->isEnabled());
    if (meanwhile.startsWith(QLatin1String("touch")))
        touch(meanwhile.section(QLatin1Char(' '), 1), "new");
    else if (meanwhile.startsWith(QLatin1String("remove")))
        QVERIFY(QFile::remove(m_dir->filePath(meanwhile.section(QLatin1Char(' '), 1))));
    // Taken after the outside change, so that it describes exactly what a refused undo has to
    // leave alone.
    const QStringList before = onDisk();

    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    if (message.isEmpty()) {
        QCOMPARE(read(QStringLiteral("notes.txt")), QByteArray("text\n"));
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("letter.txt"))));
        QTRY_VERIFY(listed().contains(QStringLiteral("notes.txt")));
        // And again.
        QVERIFY(redo->isEnabled());
        QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(read(QStringLiteral("letter.txt")), QByteArray("text\n"));
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("notes.txt"))));
        QVERIFY(boxes.texts.isEmpty());
        return;
    }
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(message), qPrintable(boxes.texts.first()));
    QCOMPARE(onDisk(), before);
    if (meanwhile.startsWith(QLatin1String("touch"))) {
        // The file that took the old name keeps its own content, and the renamed one keeps its new
        // name.
        QCOMPARE(read(QStringLiteral("notes.txt")), QByteArray("new"));
        QCOMPARE(read(QStringLiteral("letter.txt")), QByteArray("text\n"));
    }
    // A step that cannot be taken back leaves the history.
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
}

// Builds a history of four steps: create "New Folder", rename it to "Projects", create "New
// Folder" again, create "New Folder 2". Then it takes them back one at a time, the newest first.
void FolderViewPartTest::createsNewFolders()
{
    Boxes boxes;
    focusView();
    // A new folder's name is edited at once.
    QTest::keyClick(view(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    // The folder is on disk before its name is confirmed, so typing a name is already a rename and
    // a step of its own.
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("New Folder"))).isDir());
    typeName(QStringLiteral("Projects"));
    QTRY_VERIFY(QFileInfo(m_dir->filePath(QStringLiteral("Projects"))).isDir());
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("New Folder"))));
    // The next key is sent to the view, so the editor must have closed and given the focus back.
    QTRY_VERIFY(view()->hasFocus());

    // The name is free again; then the next number. Escape keeps the name.
    for (const QString &name : {QStringLiteral("New Folder"), QStringLiteral("New Folder 2")}) {
        QTest::keyClick(view(), Qt::Key_F2, Qt::ShiftModifier);
        QVERIFY(QFileInfo(m_dir->filePath(name)).isDir());
        QLineEdit *editor = nullptr;
        QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
        QCOMPARE(editor->text(), name);
        // The whole name is selected, so typing replaces all of it.
        QCOMPARE(editor->selectedText(), name);
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(view()->hasFocus());
    }
    // Four folders, including the fixture's "sub", in name order above the files.
    QCOMPARE(listed().mid(0, 4), (QStringList{"New Folder", "New Folder 2", "Projects", "sub"}));

    // Undo takes the folders back, and the rename; the first folder goes
    // only while it is empty.
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("New Folder 2"))));
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("New Folder"))));
    // This third step undoes the rename, which is why "Projects" disappears and "New Folder" comes
    // back.
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("Projects"))));
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("New Folder"))).isDir());
    // Puts a file into the folder that the last step would remove. Undo must then refuse with a
    // message and keep both.
    touch(QStringLiteral("New Folder/kept.txt"));
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(QLatin1String("was not removed: it is no longer empty")),
             qPrintable(boxes.texts.first()));
    QCOMPARE(read(QStringLiteral("New Folder/kept.txt")), QByteArray("x"));
    QTRY_COMPARE(listed().mid(0, 2), (QStringList{"New Folder", "sub"}));
}

void FolderViewPartTest::deleteMovesToTheTrashAndUndoRestores()
{
    // Gives the folder some content, to show that it goes to the trash and comes back whole.
    touch(QStringLiteral("sub/inside.txt"), "inside");
    Boxes boxes;
    focusView();
    select({QStringLiteral("notes.txt"), QStringLiteral("sub")});
    QTest::keyClick(view(), Qt::Key_Delete);
    QCOMPARE(onDisk(), (QStringList{"Photo.png", "readme.md"}));
    QCOMPARE(listed(), (QStringList{"Photo.png", "readme.md"}));
    QCOMPARE(trashed(), (QStringList{"files/notes.txt", "files/sub", "info/notes.txt.trashinfo",
                                     "info/sub.trashinfo"}));
    QSettings info(trash() + QLatin1String("/info/notes.txt.trashinfo"), QSettings::IniFormat);
    // The record keeps the full original path, from which an entry can be put back where it was.
    QCOMPARE(info.value(QStringLiteral("Trash Info/Path")).toString(), m_dir->filePath(QStringLiteral("notes.txt")));

    // One step brings both back, and their trash records go.
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(onDisk(), (QStringList{"Photo.png", "notes.txt", "readme.md", "sub"}));
    QCOMPARE(read(QStringLiteral("sub/inside.txt")), QByteArray("inside"));
    // Restoring has to clear the record as well as the file, or the trash would list an entry it
    // no longer holds.
    QCOMPARE(trashed(), QStringList());
    QTRY_COMPARE(listed(), (QStringList{"sub", "notes.txt", "Photo.png", "readme.md"}));

    // Redo trashes them again; an entry whose place is taken meanwhile stays
    // in the trash when undone.
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(onDisk(), (QStringList{"Photo.png", "readme.md"}));
    // Takes the place of one of the two trashed entries. The undo that follows must restore "sub"
    // all the same, report the other and leave the new file untouched.
    touch(QStringLiteral("notes.txt"), "new");
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(QLatin1String("could not be restored from the trash")),
             qPrintable(boxes.texts.first()));
    QCOMPARE(read(QStringLiteral("notes.txt")), QByteArray("new"));
    QCOMPARE(read(QStringLiteral("sub/inside.txt")), QByteArray("inside"));
    // Only the entry that could not return is still in the trash, with its record, so nothing is
    // lost.
    QCOMPARE(trashed(), (QStringList{"files/notes.txt", "info/notes.txt.trashinfo"}));
}

void FolderViewPartTest::refusedTrashDeletesNothing()
{
    // A file where the trash folder belongs: Qt cannot move anything there.
    QVERIFY(QDir().mkpath(QFileInfo(trash()).absolutePath()));
    // An ordinary file under the trash folder's name makes moving to the trash fail. cleanup()
    // removes it again.
    QFile blocker(trash());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Boxes boxes;
    focusView();
    select({QStringLiteral("readme.md")});
    QTest::keyClick(view(), Qt::Key_Delete);
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(QStringLiteral("“%1” could not be moved to the trash, and was not deleted")
                                              .arg(m_dir->filePath(QStringLiteral("readme.md")))),
             qPrintable(boxes.texts.first()));
    QCOMPARE(read(QStringLiteral("readme.md")), QByteArray("# Read me\n"));
    QVERIFY(listed().contains(QStringLiteral("readme.md")));
    // Nothing was moved, so there must be no step to undo.
    QVERIFY(!m_part->actionCollection()->action(QStringLiteral("edit_undo"))->isEnabled());
    // Nothing was put anywhere else either.
    QVERIFY(!QFile::exists(QStringLiteral("files")));
    // These relative names refer to the current working directory, where the trash's subfolders
    // must not have been created instead.
    QVERIFY(!QFile::exists(QStringLiteral("info")));
}

void FolderViewPartTest::deleteSelectsTheNextEntry()
{
    // Delete goes on with the entry that took the removed one's place, so
    // that pressing it again goes on through the list.
    Boxes boxes;
    focusView();
    QTRY_COMPARE(listed(), (QStringList{"sub", "notes.txt", "Photo.png", "readme.md"}));
    // This is row 1. Once it is gone Photo.png moves up to row 1 and is selected, then readme.md
    // after the second Delete. The third leaves no row 1, so the selection falls back to "sub".
    select({QStringLiteral("notes.txt")});
    QTest::keyClick(view(), Qt::Key_Delete);
    QCOMPARE(listed(), (QStringList{"sub", "Photo.png", "readme.md"}));
    QCOMPARE(names(FileInfoExtension::childObject(m_part)->queryFor(FileInfoExtension::SelectedItems)),
             QStringList{"Photo.png"});
    QTest::keyClick(view(), Qt::Key_Delete);
    QTest::keyClick(view(), Qt::Key_Delete);
    // The last one gone, the one before it.
    QCOMPARE(listed(), QStringList{"sub"});
    QCOMPARE(names(FileInfoExtension::childObject(m_part)->queryFor(FileInfoExtension::SelectedItems)),
             QStringList{"sub"});
    // Moving to the trash works without a question, unlike deleting for good.
    QCOMPARE(boxes.texts, QStringList());
}

void FolderViewPartTest::shiftDeleteAsksFirst_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("left");
    // The names are in the order of onDisk(), capitals first. "kept" and "link" are added by the
    // test itself.
    QTest::newRow("cancel") << QByteArray("secondaryAction")
                            << QStringList{"Photo.png", "kept", "link", "notes.txt", "readme.md", "sub"};
    QTest::newRow("delete") << QByteArray("primaryAction") << QStringList{"kept", "notes.txt"};
}

void FolderViewPartTest::shiftDeleteAsksFirst()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, left);
    touch(QStringLiteral("sub/inside.txt"), "inside");
    // A link to a folder: deleting it must leave what it points to.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kept")));
    touch(QStringLiteral("kept/inside.txt"), "kept");
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("kept")), m_dir->filePath(QStringLiteral("link"))));
    // The entry must have its row before select() can click on it.
    QTRY_VERIFY(listed().contains(QStringLiteral("link")));
    Boxes boxes(answer.constData());
    focusView();
    select({QStringLiteral("link"), QStringLiteral("sub"), QStringLiteral("Photo.png"), QStringLiteral("readme.md")});
    // The question is answered while the key press is still being handled, so the results can be
    // compared without waiting.
    QTest::keyClick(view(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(boxes.texts.first(), QStringLiteral("Delete these 4 entries permanently? They cannot be restored."));
    QCOMPARE(onDisk(), left);
    // The link is gone, but the folder it pointed to still has its file. Following the link while
    // deleting would have removed it.
    QCOMPARE(read(QStringLiteral("kept/inside.txt")), QByteArray("kept"));
    // Permanent deletion goes past the trash and cannot be undone, whichever answer was given.
    QCOMPARE(trashed(), QStringList());
    QVERIFY(!m_part->actionCollection()->action(QStringLiteral("edit_undo"))->isEnabled());
}

// Checks the menu that the host window builds from its own entries and those of the part: texts
// and order, when entries are enabled, and how the undo and redo texts name the step.
void FolderViewPartTest::undoIsInTheWindowsEditMenu()
{
    HostWindow window;
    window.host(m_part);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QMenu *edit = nullptr;
    for (QAction *action : window.menuBar()->actions()) {
        // Found by object name, as the visible title may be translated.
        if (action->menu() && action->menu()->objectName() == QLatin1String("edit"))
            edit = action->menu();
    }
    QVERIFY(edit);
    // Separators are left out, so the fixed indexes used below count real entries: 0 Undo, 1 Redo,
    // 3 Rename, 4 Move to Trash, 5 Delete Permanently.
    QList<QAction *> entries;
    for (QAction *action : edit->actions()) {
        if (!action->isSeparator())
            entries.append(action);
    }
    QStringList texts;
    for (QAction *action : std::as_const(entries))
        texts.append(action->text());
    QCOMPARE(texts, (QStringList{"&Undo", "Re&do", "&Filter…", "&Rename", "Mo&ve to Trash", "Delete Per&manently"}));

    // What acts on entries waits for a selection.
    QCOMPARE(entries.at(3)->isEnabled(), false);
    QCOMPARE(entries.at(4)->isEnabled(), false);
    QCOMPARE(entries.at(5)->isEnabled(), false);
    view()->setFocus();
    select({QStringLiteral("readme.md")});
    QVERIFY(entries.at(3)->isEnabled() && entries.at(4)->isEnabled() && entries.at(5)->isEnabled());
    QTest::keyClick(view(), Qt::Key_Delete);
    // The entry before it is selected now, ready for the next Delete.
    QVERIFY(entries.at(4)->isEnabled());
    // The text names the step that would be taken back, so it has to change with the history; the
    // same pointer shows the new text.
    QCOMPARE(entries.at(0)->text(), QStringLiteral("&Undo: Move to Trash"));
    QVERIFY(entries.at(0)->isEnabled());
    entries.at(0)->trigger();
    QCOMPARE(read(QStringLiteral("readme.md")), QByteArray("# Read me\n"));
    QCOMPARE(entries.at(1)->text(), QStringLiteral("Re&do: Move to Trash"));
    // The part goes before its window, as in a shell.
    delete m_part;
    // Keeps cleanup() from deleting the part a second time.
    m_part = nullptr;
}

// The handbook's table of the folder view's keys names a key of each of its
// actions, and only keys that they have. (Which further keys a standard
// action gets depends on the platform.)
void FolderViewPartTest::handbookListsEveryKey()
{
    // The path is a macro, expected to be a string literal from the build, so the test reads the
    // handbook in the source tree.
    QFile handbook(QStringLiteral(LINTRA_SOURCE_HANDBOOK));
    QVERIFY(handbook.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(handbook.readAll());
    // The search starts at the heading for the keys. If that is missing, the start is -1, which
    // for QString means the last character, so nothing is found and the next check fails.
    const int table = text.indexOf(QLatin1String("\nIn the folder view"), text.indexOf(QLatin1String("\n## Keys\n")));
    QVERIFY(table >= 0);
    QStringList listed;
    for (const QString &line : text.mid(table).split(u'\n')) {
        // Takes the first cell of each table row and skips the ruler line below the heading. A row
        // such as "| F2, Shift+F2 | Rename |" yields the two keys "F2" and "Shift+F2".
        if (line.startsWith(u'|') && !line.startsWith(QLatin1String("|-")))
            listed += line.section(u'|', 1, 1).trimmed().split(QLatin1String(", "));
    }
    // Removes the column heading, which is not a key. It must occur exactly once: none means that
    // no table was read, two that another table with such a heading follows.
    QVERIFY(listed.removeAll(QStringLiteral("Key")) == 1);
    QStringList keys;
    for (const QAction *action : m_part->actionCollection()->actions()) {
        // An action without a shortcut has nothing to document. For the others one listed key is
        // enough.
        bool documented = action->shortcuts().isEmpty();
        for (const QKeySequence &key : action->shortcuts()) {
            // toString() gives the portable form by default, such as "Ctrl+Z", so the comparison
            // does not depend on the language or the platform's key symbols.
            keys.append(key.toString());
            documented = documented || listed.contains(key.toString());
        }
        QVERIFY2(documented, qPrintable(action->objectName()));
    }
    // The opposite direction: a key in the handbook that no action has any more is an error too.
    for (const QString &key : std::as_const(listed))
        QVERIFY2(keys.contains(key), qPrintable(key));
}

// Supplies main() with an application object and runs the slots above. The moc file is included
// below it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(FolderViewPartTest)
#include "tst_folderviewpart.moc"
