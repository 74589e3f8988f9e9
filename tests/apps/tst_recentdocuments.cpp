// The recently-used file shared with the desktop: what other programs wrote
// stays as it was (GLib's bookmark reader, as they use it, still reads it),
// and the shell's own uses are read by GLib as it reads any program's.
#include <glib.h>

#include "recentdocuments.h"
#include "xbeldocument.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

namespace {

const char *const ourName = "lintra-test";

struct BookmarkFileDeleter {
    void operator()(GBookmarkFile *f) const { g_bookmark_file_free(f); }
};
using BookmarkFile = std::unique_ptr<GBookmarkFile, BookmarkFileDeleter>;

BookmarkFile glibLoad(const QByteArray &data)
{
    BookmarkFile file(g_bookmark_file_new());
    GError *error = nullptr;
    if (!g_bookmark_file_load_from_data(file.get(), data.constData(), gsize(data.size()), &error)) {
        g_clear_error(&error);
        return {};
    }
    return file;
}

QStringList glibUris(GBookmarkFile *file)
{
    gsize length = 0;
    gchar **uris = g_bookmark_file_get_uris(file, &length);
    QStringList list;
    for (gsize i = 0; i < length; ++i)
        list.append(QString::fromUtf8(uris[i]));
    g_strfreev(uris);
    list.sort();
    return list;
}

QStringList glibApplications(GBookmarkFile *file, const QString &uri)
{
    gsize length = 0;
    gchar **names = g_bookmark_file_get_applications(file, uri.toUtf8().constData(), &length, nullptr);
    QStringList list;
    for (gsize i = 0; i < length; ++i)
        list.append(QString::fromUtf8(names[i]));
    g_strfreev(names);
    return list;
}

struct AppInfo
{
    bool found = false;
    QString exec;
    uint count = 0;
    qint64 stamp = 0;
};

AppInfo glibAppInfo(GBookmarkFile *file, const QString &uri, const QString &name)
{
    AppInfo info;
    gchar *exec = nullptr;
    guint count = 0;
    GDateTime *stamp = nullptr;
    info.found = g_bookmark_file_get_application_info(file, uri.toUtf8().constData(), name.toUtf8().constData(),
                                                      &exec, &count, &stamp, nullptr);
    if (info.found) {
        info.exec = QString::fromUtf8(exec);
        info.count = count;
        info.stamp = stamp ? g_date_time_to_unix(stamp) : 0;
    }
    g_free(exec);
    return info;
}

QString glibMimeType(GBookmarkFile *file, const QString &uri)
{
    gchar *type = g_bookmark_file_get_mime_type(file, uri.toUtf8().constData(), nullptr);
    const QString result = QString::fromUtf8(type);
    g_free(type);
    return result;
}

QByteArrayList bookmarkElements(const QByteArray &data)
{
    static const QRegularExpression element(QStringLiteral("<bookmark [^>]*/>|<bookmark [\\s\\S]*?</bookmark>"));
    QByteArrayList list;
    const QString text = QString::fromUtf8(data);
    for (auto it = element.globalMatch(text); it.hasNext();)
        list.append(it.next().captured().toUtf8());
    return list;
}

const QByteArray glibStyle = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/u/Dokumente/Br%C3%BCcke%20%F0%9F%98%80.odt" added="2026-12-01T10:00:00.123456Z" modified="2026-12-01T10:00:00.123456Z" visited="2026-12-01T10:00:00.123456Z">
    <title>Brücke &amp; Steg 🌉</title>
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/vnd.oasis.opendocument.text"/>
        <bookmark:groups>
          <bookmark:group>Office</bookmark:group>
        </bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="LibreOffice" exec="&apos;soffice %u&apos;" modified="2026-12-01T10:00:00.123456Z" count="3"/>
        </bookmark:applications>
        <bookmark:private/>
      </metadata>
      <metadata owner="http://example.org/other">kept &amp; sound</metadata>
    </info>
  </bookmark>
  <bookmark href="https://example.org/report.pdf" added="2026-11-02T09:00:00Z" modified="2026-11-02T09:00:00Z" visited="2026-11-02T09:00:00Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/pdf"/>
        <bookmark:applications>
          <bookmark:application name="Document Viewer" exec="&apos;viewer %u&apos;" modified="2026-11-02T09:00:00Z" count="1"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

const QByteArray otherPrefixes = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bm="http://www.freedesktop.org/standards/desktop-bookmarks" xmlns:mt="http://www.freedesktop.org/standards/shared-mime-info" xmlns:bookmark="urn:example:not-the-one">
  <bookmark href="file:///srv/a.txt" added="2026-10-01T08:00:00Z" modified="2026-10-01T08:00:00Z" visited="2026-10-01T08:00:00Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mt:mime-type type="text/plain"/>
        <bm:applications>
          <bm:application name="gedit" exec="&apos;gedit %u&apos;" modified="2026-10-01T08:00:00Z" count="2"/>
        </bm:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

const QByteArray bareBookmarks = "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n"
                                 "  <bookmark href=\"file:///srv/plain.txt\"/>\n"
                                 "  <bookmark href=\"file:///srv/info.txt\"><info><metadata owner=\"urn:else\"/></info></bookmark>\n"
                                 "</xbel>\n";

QByteArray withCrLf(QByteArray data)
{
    return data.replace("\n", "\r\n");
}

} // namespace

class RecentDocumentsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foreignEntriesKept_data();
    void foreignEntriesKept();
    void sharedBookmarkUpdated_data();
    void sharedBookmarkUpdated();
    void localFilesNamedAsGLibNamesThem_data();
    void localFilesNamedAsGLibNamesThem();
    void readsWhatGLibWrites();
    void listedLatestFirst();
    void unreadableFileLeftAlone_data();
    void unreadableFileLeftAlone();
    void clearKeepsOtherPrograms();

private:
    QTemporaryDir m_dir;
};

void RecentDocumentsTest::foreignEntriesKept_data()
{
    QTest::addColumn<QByteArray>("input");
    // Recording a new document and clearing it again gives the file back
    // byte for byte (nothing had to be declared for it).
    QTest::addColumn<bool>("sameAfterClear");
    QTest::newRow("as GLib writes it") << glibStyle << true;
    QTest::newRow("CRLF, comments, a BOM")
        << QByteArray("\xEF\xBB\xBF")
            + withCrLf(QByteArray(glibStyle).replace("<xbel", "<!-- kept -->\n<xbel").replace("</xbel>", "  <!-- end -->\n</xbel>"))
        << true;
    QTest::newRow("other prefixes") << otherPrefixes << true;
    QTest::newRow("no namespaces declared") << bareBookmarks << false;
    QTest::newRow("empty root") << QByteArray("<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"/>\n") << false;
    QTest::newRow("elements and namespaces of others")
        << QByteArray(glibStyle)
               .replace("kept &amp; sound</metadata>",
                        "<x:thing xmlns:x=\"urn:example:x\" x:kind=\"odd\">kept</x:thing></metadata>")
               .replace("</xbel>", "  <folder><title>Old</title><bookmark href=\"file:///f\"/></folder>\n"
                                   "  <?app-state open?>\n</xbel>")
        << true;
    QTest::newRow("on one line") << QByteArray(glibStyle).replace("\n", "") << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void RecentDocumentsTest::foreignEntriesKept()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, sameAfterClear);

    XbelDocument document;
    QVERIFY2(document.parse(input), qPrintable(document.errorString()));
    const QList<XbelBookmark> before = document.bookmarks();
    const QUrl ours = QUrl::fromLocalFile(QStringLiteral("/tmp/a b/Übersicht & mehr.txt"));
    const QDateTime time = QDateTime(QDate(2026, 12, 24), QTime(1, 2, 3, 456), Qt::UTC);
    document.addUse(ours, QStringLiteral("text/plain"), QLatin1String(ourName), QStringLiteral("'lintra-test %u'"), time);
    const QByteArray output = document.toByteArray();

    // Every bookmark of the others, as it was written.
    for (const QByteArray &element : bookmarkElements(input))
        QVERIFY2(output.contains(element), element.constData());
    XbelDocument reread;
    QVERIFY2(reread.parse(output), qPrintable(reread.errorString()));
    const QList<XbelBookmark> after = reread.bookmarks();
    QCOMPARE(after.size(), before.size() + 1);
    QCOMPARE(after.last().url, ours);
    QCOMPARE(after.last().mimeType, QStringLiteral("text/plain"));
    QCOMPARE(after.last().applications, QStringList{QLatin1String(ourName)});
    QCOMPARE(after.last().lastUsed, time);

    // GLib reads what it read before, and the new entry as any program's.
    const BookmarkFile original = glibLoad(input);
    if (original || input.isEmpty()) {
        const BookmarkFile changed = glibLoad(output);
        QVERIFY2(changed, output.constData());
        const QString uri = QString::fromLatin1(ours.toEncoded());
        QStringList uris = original ? glibUris(original.get()) : QStringList();
        uris.append(uri);
        uris.sort();
        QCOMPARE(glibUris(changed.get()), uris);
        const AppInfo info = glibAppInfo(changed.get(), uri, QLatin1String(ourName));
        QVERIFY(info.found);
        QCOMPARE(info.count, 1u);
        QVERIFY2(info.exec.contains(QLatin1String("lintra-test")), qPrintable(info.exec));
        QCOMPARE(info.stamp, time.toSecsSinceEpoch());
        QCOMPARE(glibMimeType(changed.get(), uri), QStringLiteral("text/plain"));
        for (const QString &other : uris) {
            if (other == uri)
                continue;
            QCOMPARE(glibApplications(changed.get(), other), glibApplications(original.get(), other));
            for (const QString &name : glibApplications(original.get(), other)) {
                const AppInfo was = glibAppInfo(original.get(), other, name);
                const AppInfo is = glibAppInfo(changed.get(), other, name);
                QCOMPARE(is.count, was.count);
                QCOMPARE(is.exec, was.exec);
                QCOMPARE(is.stamp, was.stamp);
            }
        }
    }

    document.removeApplication(QLatin1String(ourName));
    if (sameAfterClear)
        QCOMPARE(document.toByteArray(), input);
    XbelDocument cleared;
    QVERIFY(cleared.parse(document.toByteArray()));
    QCOMPARE(cleared.bookmarks().size(), before.size());
}

void RecentDocumentsTest::sharedBookmarkUpdated_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QByteArrayList>("kept");
    // Cleared, a bookmark that holds nothing but ours goes.
    QTest::addColumn<bool>("bookmarkStays");
    QTest::newRow("another program's")
        << glibStyle << QStringLiteral("file:///home/u/Dokumente/Br%C3%BCcke%20%F0%9F%98%80.odt")
        << QByteArrayList{"<bookmark:application name=\"LibreOffice\" exec=\"&apos;soffice %u&apos;\" "
                          "modified=\"2026-12-01T10:00:00.123456Z\" count=\"3\"/>",
                          "<metadata owner=\"http://example.org/other\">kept &amp; sound</metadata>",
                          "<bookmark:group>Office</bookmark:group>", "<title>Brücke &amp; Steg 🌉</title>"}
        << true;
    QTest::newRow("other prefixes") << otherPrefixes << QStringLiteral("file:///srv/a.txt")
                                    << QByteArrayList{"<bm:application name=\"gedit\""} << true;
    QTest::newRow("empty bookmark element") << bareBookmarks << QStringLiteral("file:///srv/plain.txt")
                                            << QByteArrayList{} << false;
    QTest::newRow("only foreign metadata") << bareBookmarks << QStringLiteral("file:///srv/info.txt")
                                           << QByteArrayList{"<metadata owner=\"urn:else\"/>"} << true;
}

void RecentDocumentsTest::sharedBookmarkUpdated()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, uri);
    QFETCH(QByteArrayList, kept);
    QFETCH(bool, bookmarkStays);

    XbelDocument document;
    QVERIFY(document.parse(input));
    const int count = int(document.bookmarks().size());
    const QDateTime first = QDateTime(QDate(2026, 12, 20), QTime(8, 0), Qt::UTC);
    const QDateTime second = first.addSecs(3600);
    const QUrl url(uri);
    document.addUse(url, QStringLiteral("text/plain"), QLatin1String(ourName), QStringLiteral("'lintra-test %u'"), first);
    document.addUse(url, QStringLiteral("text/plain"), QLatin1String(ourName), QStringLiteral("'lintra-test %u'"), second);
    const QByteArray output = document.toByteArray();
    for (const QByteArray &text : kept)
        QVERIFY2(output.contains(text), text.constData());

    XbelDocument reread;
    QVERIFY2(reread.parse(output), qPrintable(reread.errorString()));
    QCOMPARE(reread.bookmarks().size(), count);
    const BookmarkFile original = glibLoad(input);
    const BookmarkFile changed = glibLoad(output);
    QVERIFY2(changed, output.constData());
    QStringList expected = original ? glibApplications(original.get(), uri) : QStringList();
    expected.append(QLatin1String(ourName));
    QCOMPARE(glibApplications(changed.get(), uri), expected);
    const AppInfo ours = glibAppInfo(changed.get(), uri, QLatin1String(ourName));
    QCOMPARE(ours.count, 2u);
    QCOMPARE(ours.stamp, second.toSecsSinceEpoch());
    if (original) {
        for (const QString &name : glibApplications(original.get(), uri))
            QCOMPARE(glibAppInfo(changed.get(), uri, name).count, glibAppInfo(original.get(), uri, name).count);
    }

    // Taking out ours leaves the bookmark to the others.
    document.removeApplication(QLatin1String(ourName));
    const QByteArray cleared = document.toByteArray();
    for (const QByteArray &text : kept)
        QVERIFY2(cleared.contains(text), text.constData());
    const BookmarkFile afterClear = glibLoad(cleared);
    QVERIFY(afterClear);
    QCOMPARE(glibUris(afterClear.get()).size(), bookmarkStays ? count : count - 1);
    if (bookmarkStays)
        QCOMPARE(glibApplications(afterClear.get(), uri), expected.mid(0, expected.size() - 1));
}

void RecentDocumentsTest::localFilesNamedAsGLibNamesThem_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("brackets and signs") << QStringLiteral("/srv/a[b] c&d#e;f?g=h.txt");
    QTest::newRow("beyond ASCII") << QStringLiteral("/srv/Übersicht 😀.txt");
    QTest::newRow("percent and quotes") << QStringLiteral("/srv/100% \"sure\" 'so'.txt");
}

void RecentDocumentsTest::localFilesNamedAsGLibNamesThem()
{
    QFETCH(QString, path);
    gchar *uri = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr);
    QVERIFY(uri);
    const QString glibUri = QString::fromUtf8(uri);
    g_free(uri);

    // The same file recorded by another program first: one bookmark for both.
    BookmarkFile other(g_bookmark_file_new());
    g_bookmark_file_add_application(other.get(), glibUri.toUtf8().constData(), "gedit", "'gedit %u'");
    gsize length = 0;
    gchar *data = g_bookmark_file_to_data(other.get(), &length, nullptr);
    XbelDocument shared;
    QVERIFY(shared.parse(QByteArray(data, qsizetype(length))));
    g_free(data);
    shared.addUse(QUrl::fromLocalFile(path), QStringLiteral("text/plain"), QLatin1String(ourName),
                  QStringLiteral("'lintra-test %u'"), QDateTime::currentDateTimeUtc());
    const BookmarkFile both = glibLoad(shared.toByteArray());
    QVERIFY(both);
    QCOMPARE(glibUris(both.get()), QStringList{glibUri});
    QCOMPARE(glibApplications(both.get(), glibUri), (QStringList{QStringLiteral("gedit"), QLatin1String(ourName)}));

    // Recorded first here, it has the name that other programs look for.
    XbelDocument mine;
    mine.addUse(QUrl::fromLocalFile(path), QStringLiteral("text/plain"), QLatin1String(ourName),
                QStringLiteral("'lintra-test %u'"), QDateTime::currentDateTimeUtc());
    const BookmarkFile read = glibLoad(mine.toByteArray());
    QVERIFY(read);
    QCOMPARE(glibUris(read.get()), QStringList{glibUri});
    QCOMPARE(mine.bookmarks().first().url, QUrl::fromLocalFile(path));
}

void RecentDocumentsTest::readsWhatGLibWrites()
{
    QVERIFY(m_dir.isValid());
    const QString existing = m_dir.filePath(QStringLiteral("exists.txt"));
    QFile touch(existing);
    QVERIFY(touch.open(QIODevice::WriteOnly));
    touch.close();

    BookmarkFile file(g_bookmark_file_new());
    struct Entry
    {
        QByteArray uri;
        const char *app;
        const char *mime;
        qint64 stamp;
    };
    const QList<Entry> entries{
        {QUrl::fromLocalFile(existing).toEncoded(), "gedit", "text/plain", 1800000000},
        {"http://user:secret@127.0.0.1:8080/doc.txt", "browser", "text/plain", 1800000300},
        {QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.txt"))).toEncoded(), "gedit", "text/plain", 1800000600},
    };
    for (const Entry &entry : entries) {
        g_bookmark_file_add_application(file.get(), entry.uri.constData(), entry.app, "'app %u'");
        g_bookmark_file_set_mime_type(file.get(), entry.uri.constData(), entry.mime);
        GDateTime *time = g_date_time_new_from_unix_utc(entry.stamp);
        g_bookmark_file_set_modified_date_time(file.get(), entry.uri.constData(), time);
        g_bookmark_file_set_visited_date_time(file.get(), entry.uri.constData(), time);
        g_date_time_unref(time);
    }
    const QString path = m_dir.filePath(QStringLiteral("recently-used.xbel"));
    QVERIFY(g_bookmark_file_to_file(file.get(), QFile::encodeName(path).constData(), nullptr));

    RecentDocuments recent(QLatin1String(ourName), path);
    const QList<XbelBookmark> shown = recent.documents();
    // The gone file is left out; the password is not shown.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).url, QUrl(QStringLiteral("http://user@127.0.0.1:8080/doc.txt")));
    QCOMPARE(shown.at(0).applications, QStringList{QStringLiteral("browser")});
    QCOMPARE(shown.at(1).url, QUrl::fromLocalFile(existing));
    QCOMPARE(shown.at(1).mimeType, QStringLiteral("text/plain"));
    QVERIFY(shown.at(1).lastUsed.isValid());
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::remove(existing));
}

void RecentDocumentsTest::listedLatestFirst()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("recent.xbel"));
    QStringList files;
    {
        RecentDocuments recent(QLatin1String(ourName), path);
        for (int i = 0; i < 12; ++i) {
            files.append(m_dir.filePath(QStringLiteral("file%1.txt").arg(i)));
            QFile file(files.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            recent.add(QUrl::fromLocalFile(files.last()), QStringLiteral("text/plain"));
            QTest::qWait(2);
        }
        // Used again: first again.
        recent.add(QUrl::fromLocalFile(files.at(3)), QStringLiteral("text/plain"));
        QTest::qWait(2);
        recent.add(QUrl(QStringLiteral("https://me:secret@127.0.0.1/x.png")), QStringLiteral("image/png"));
    }
    const QByteArray written = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!written.contains("secret"));
    // A new file is the user's alone.
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QVERIFY(glibLoad(written));

    RecentDocuments again(QLatin1String(ourName), path);
    const QList<XbelBookmark> shown = again.documents(10);
    QCOMPARE(shown.size(), 10);
    QCOMPARE(shown.at(0).url, QUrl(QStringLiteral("https://me@127.0.0.1/x.png")));
    QCOMPARE(shown.at(1).url, QUrl::fromLocalFile(files.at(3)));
    QCOMPARE(shown.at(2).url, QUrl::fromLocalFile(files.at(11)));
    QCOMPARE(shown.at(9).url, QUrl::fromLocalFile(files.at(4)));
    const BookmarkFile glib = glibLoad(written);
    QCOMPARE(glibAppInfo(glib.get(), QString::fromLatin1(QUrl::fromLocalFile(files.at(3)).toEncoded()),
                         QLatin1String(ourName))
                 .count,
             2u);
    for (const QString &name : std::as_const(files))
        QVERIFY(QFile::remove(name));
    QVERIFY(QFile::remove(path));
}

void RecentDocumentsTest::unreadableFileLeftAlone_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not XML") << QByteArray("recent: a.txt, b.txt\n");
    QTest::newRow("cut short") << glibStyle.left(glibStyle.size() / 2);
    QTest::newRow("another format") << QByteArray("<?xml version=\"1.0\"?>\n<html><body/></html>\n");
    QTest::newRow("not UTF-8") << QByteArray(glibStyle).replace("Br%C3%BCcke", "Br\xFC" "cke");
    QTest::newRow("ends in a cut UTF-8 sequence") << glibStyle + "\xC3";
    QTest::newRow("only the first byte of a byte-order mark") << QByteArray("\xEF");
    QTest::newRow("a NUL character") << QByteArray(glibStyle).replace("Steg", QByteArray("St\0eg", 6));
    // Entities of its own move the text under the reader's offsets.
    QTest::newRow("an entity declared in the file")
        << QByteArray(glibStyle).replace("<xbel", "<!DOCTYPE xbel [<!ENTITY who \"a program\">]>\n<xbel")
               .replace("kept &amp; sound", "kept by &who;");
}

void RecentDocumentsTest::unreadableFileLeftAlone()
{
    QFETCH(QByteArray, content);
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("broken.xbel"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    RecentDocuments recent(QLatin1String(ourName), path);
    recent.add(QUrl::fromLocalFile(path), QStringLiteral("text/plain"));
    QVERIFY(!recent.flush());
    QVERIFY(!recent.clear());
    QVERIFY(recent.documents().isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    file.close();
    QVERIFY(QFile::remove(path));
}

void RecentDocumentsTest::clearKeepsOtherPrograms()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("shared.xbel"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(glibStyle);
    }
    const QString shared = QStringLiteral("file:///home/u/Dokumente/Br%C3%BCcke%20%F0%9F%98%80.odt");
    RecentDocuments recent(QLatin1String(ourName), path);
    recent.add(QUrl(shared), QString());
    recent.add(QUrl::fromLocalFile(QStringLiteral("/tmp/mine.txt")), QStringLiteral("text/plain"));
    QVERIFY(recent.flush());
    QVERIFY(recent.clear());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    file.close();
    const BookmarkFile glib = glibLoad(data);
    QVERIFY(glib);
    QCOMPARE(glibUris(glib.get()), glibUris(glibLoad(glibStyle).get()));
    QCOMPARE(glibApplications(glib.get(), shared), QStringList{QStringLiteral("LibreOffice")});
    QVERIFY(QFile::remove(path));
}

QTEST_GUILESS_MAIN(RecentDocumentsTest)
#include "tst_recentdocuments.moc"
