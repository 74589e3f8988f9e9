#include "sampleparts.h"

#include <Lintra/fileinfoextension.h>
#include <Lintra/listingfilterextension.h>
#include <Lintra/listingnotificationextension.h>
#include <Lintra/navigationextension.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

using Lintra::FileInfoExtension;
using Lintra::ListingFilterExtension;
using Lintra::ListingNotificationExtension;
using Lintra::NavigationExtension;

Q_DECLARE_METATYPE(ListingFilterExtension::FilterMode)

class FolderViewPartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listsFolderDirectoriesFirst();
    void filters_data();
    void filters();
    void typedFilterNarrowsTheListing();
    void doubleClickRequestsEntry();
    void contextMenuCarriesSelection();
    void changesAreNotified();
    void fileIsNotAFolder();
    void headerSortsInNaturalOrder_data();
    void headerSortsInNaturalOrder();
    void columnsShowSizeAndType();
    void largeFolderListsInTheBackground();

private:
    QStringList names(const FileItemList &items) const;
    QStringList listed() const;
    QTreeView *view() const { return m_part->widget()->findChild<QTreeView *>(); }
    QPoint rowCenter(const QString &name) const;
    void touch(const QString &name, const QByteArray &data = "x");

    QTemporaryDir *m_dir = nullptr;
    Lintra::ReadOnlyPart *m_part = nullptr;
};

void FolderViewPartTest::initTestCase()
{
    isolateUserFolders();
    qRegisterMetaType<FileItemList>();
}

void FolderViewPartTest::touch(const QString &name, const QByteArray &data)
{
    QFile file(m_dir->filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(name));
}

void FolderViewPartTest::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    touch(QStringLiteral("notes.txt"), "text\n");
    touch(QStringLiteral("Photo.png"), QByteArray::fromBase64("iVBORw0KGgo="));
    touch(QStringLiteral("readme.md"), "# Read me\n");
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    m_part = createSamplePart(QStringLiteral("folderview"));
    QVERIFY(m_part);
    m_part->widget()->resize(500, 400);
    m_part->widget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_part->widget()));
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(m_dir->path())));
}

void FolderViewPartTest::cleanup()
{
    delete m_part;
    m_part = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

QStringList FolderViewPartTest::names(const FileItemList &items) const
{
    QStringList result;
    for (const FileItem &item : items)
        result.append(item.name());
    return result;
}

QStringList FolderViewPartTest::listed() const
{
    return names(FileInfoExtension::childObject(m_part)->queryFor(FileInfoExtension::ListedItems));
}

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
    QCOMPARE(listed(), (QStringList{"sub", "notes.txt", "Photo.png", "readme.md"}));
    const FileItemList items = info->queryFor(FileInfoExtension::ListedItems);
    QVERIFY(items.first().isDir());
    QCOMPARE(items.at(1).url(), QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("notes.txt"))));
    QCOMPARE(items.at(1).mimeType(), QStringLiteral("text/plain"));
    QVERIFY(!info->hasSelection());
}

void FolderViewPartTest::filters_data()
{
    QTest::addColumn<ListingFilterExtension::FilterMode>("mode");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("appended");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("pattern") << ListingFilterExtension::NamePatternFilter << QVariant(QStringList{"*.txt"})
                             << QVariant() << QStringList{"notes.txt"};
    QTest::newRow("two patterns") << ListingFilterExtension::NamePatternFilter << QVariant(QStringList{"*.txt"})
                                  << QVariant(QStringLiteral("*.PNG")) << QStringList{"notes.txt", "Photo.png"};
    QTest::newRow("text ignores case") << ListingFilterExtension::NameTextFilter << QVariant(QStringLiteral("PHO"))
                                       << QVariant() << QStringList{"Photo.png"};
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
    filter->setFilter(mode, false, first);
    if (appended.isValid()) {
        QVERIFY(filter->supportsMultipleFilters(mode));
        filter->setFilter(mode, true, appended);
    }
    QCOMPARE(listed(), expected);
    QVERIFY(filter->filter(mode).isValid());

    filter->setFilter(mode, false, QVariant());
    QVERIFY(!filter->filter(mode).isValid());
    QCOMPARE(listed().size(), 4);
}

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
    QSignalSpy requests(Lintra::NavigationExtension::childObject(m_part), &NavigationExtension::openUrlRequestDelayed);
    const QPoint at = rowCenter(QStringLiteral("readme.md"));
    QVERIFY(at.x() >= 0);
    // QTest's double click lacks the first press of a real one.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(requests.isEmpty());
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(requests.wait());
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.first().at(0).toUrl(), QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("readme.md"))));
    QCOMPARE(requests.first().at(1).value<Lintra::OpenUrlArguments>().mimeType(), QStringLiteral("text/markdown"));
}

void FolderViewPartTest::contextMenuCarriesSelection()
{
    NavigationExtension *navigation = Lintra::NavigationExtension::childObject(m_part);
    QSignalSpy menus(navigation,
                     qOverload<const QPoint &, const FileItemList &, const Lintra::OpenUrlArguments &,
                               NavigationExtension::PopupFlags, const NavigationExtension::ActionGroupMap &>(
                         &NavigationExtension::popupMenu));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowCenter(QStringLiteral("notes.txt")));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(QStringLiteral("Photo.png")));
    QVERIFY(FileInfoExtension::childObject(m_part)->hasSelection());
    QVERIFY(navigation->isActionEnabled("copy"));

    const QPoint at = rowCenter(QStringLiteral("Photo.png"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view()->viewport(), &event);
    QCOMPARE(menus.count(), 1);
    QCOMPARE(menus.first().at(0).toPoint(), view()->viewport()->mapToGlobal(at));
    QCOMPARE(names(menus.first().at(1).value<FileItemList>()), (QStringList{"notes.txt", "Photo.png"}));

    // Below the entries the menu is about the folder itself.
    const QPoint empty(10, view()->viewport()->height() - 5);
    QContextMenuEvent below(QContextMenuEvent::Mouse, empty, view()->viewport()->mapToGlobal(empty));
    QApplication::sendEvent(view()->viewport(), &below);
    QCOMPARE(menus.count(), 2);
    const FileItemList folder = menus.last().at(1).value<FileItemList>();
    QCOMPARE(folder.size(), 1);
    QCOMPARE(folder.first().url(), QUrl::fromLocalFile(m_dir->path()));
}

void FolderViewPartTest::changesAreNotified()
{
    ListingNotificationExtension *notifications = ListingNotificationExtension::childObject(m_part);
    QVERIFY(notifications);
    QCOMPARE(notifications->supportedNotificationEventTypes(),
             ListingNotificationExtension::ItemsAdded | ListingNotificationExtension::ItemsDeleted);
    QSignalSpy events(notifications, &ListingNotificationExtension::listingEvent);

    touch(QStringLiteral("added.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), 20000);
    QCOMPARE(events.first().at(0).value<ListingNotificationExtension::NotificationEventType>(),
             ListingNotificationExtension::ItemsAdded);
    QCOMPARE(names(events.first().at(1).value<FileItemList>()), QStringList{"added.txt"});
    QVERIFY(listed().contains(QStringLiteral("added.txt")));

    events.clear();
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("notes.txt"))));
    QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), 20000);
    QCOMPARE(events.first().at(0).value<ListingNotificationExtension::NotificationEventType>(),
             ListingNotificationExtension::ItemsDeleted);
    QCOMPARE(names(events.first().at(1).value<FileItemList>()), QStringList{"notes.txt"});
    QVERIFY(!listed().contains(QStringLiteral("notes.txt")));
}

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
    QTest::newRow("name, descending") << 0 << Qt::DescendingOrder
                                      << QStringList{"sub", "readme.md", "Photo.png", "notes.txt", "File10.txt",
                                                     "file2.txt"};
    QTest::newRow("size") << 1 << Qt::AscendingOrder
                          << QStringList{"sub", "File10.txt", "notes.txt", "Photo.png", "readme.md", "file2.txt"};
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
    QTRY_COMPARE(listed().size(), 6);
    QHeaderView *header = view()->header();
    // A click on a column sorts by it; a second click turns the order round.
    const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
    if (header->sortIndicatorSection() != column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(header->sortIndicatorSection(), column);
    }
    if (header->sortIndicatorOrder() != order)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(header->sortIndicatorOrder(), order);
    QCOMPARE(listed(), expected);
}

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
    QCOMPARE(rows.value(QStringLiteral("one")).first(), QStringLiteral("1 byte"));
    QCOMPARE(rows.value(QStringLiteral("notes.txt")).first(), QStringLiteral("5 bytes"));
    QCOMPARE(rows.value(QStringLiteral("notes.txt")).at(1), QStringLiteral("plain text document"));
    QCOMPARE(rows.value(QStringLiteral("picture")).at(1), QStringLiteral("PNG image"));
    QVERIFY(!rows.value(QStringLiteral("notes.txt")).at(2).isEmpty());
    const FileItemList items = FileInfoExtension::childObject(m_part)->queryFor(FileInfoExtension::ListedItems);
    const auto picture = std::find_if(items.cbegin(), items.cend(),
                                      [](const FileItem &item) { return item.name() == QLatin1String("picture"); });
    QVERIFY(picture != items.cend());
    QCOMPARE(picture->mimeType(), QStringLiteral("image/png"));
}

void FolderViewPartTest::largeFolderListsInTheBackground()
{
    QTemporaryDir dir;
    const int count = 10000;
    for (int i = 0; i < count; ++i) {
        QFile file(dir.filePath(QStringLiteral("entry%1.txt").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QSignalSpy completed(m_part, &Lintra::ReadOnlyPart::completed);
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(dir.path())));
    QCOMPARE(completed.size(), 1);
    // The first rows are there at once; the rest follow without blocking.
    const int first = view()->model()->rowCount();
    QVERIFY2(first > 0 && first < count, qPrintable(QString::number(first)));
    QTRY_COMPARE(view()->model()->rowCount(), count);
    const QAbstractItemModel *model = view()->model();
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("entry0.txt"));
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("entry2.txt"));
    QCOMPARE(model->index(count - 1, 0).data().toString(), QStringLiteral("entry%1.txt").arg(count - 1));
    // Leaving the folder while it is read stops the reading.
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(dir.path())));
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(m_dir->path())));
    QTest::qWait(50);
    QCOMPARE(listed(), (QStringList{"sub", "notes.txt", "Photo.png", "readme.md"}));
}

QTEST_MAIN(FolderViewPartTest)
#include "tst_folderviewpart.moc"
