// The metadata cache as separate processes see it: each run of pluginlister
// starts with only the cache file.
#include "savefaults.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ns = QStringLiteral(TEST_NAMESPACE);
// The folder that holds the plugins themselves. Tests put its parent, TEST_PLUGIN_DIR1, on the
// plugin path and expect file names that begin with dir1.
const QString dir1 = QStringLiteral(TEST_PLUGIN_DIR1) + QLatin1Char('/') + ns;

// The exit code stays -1 when the process did not finish in time or crashed, so comparing it with
// 0 catches both.
struct Run {
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

} // namespace

// Tests the cache from outside: list() starts a pluginlister process whose cache lives under
// m_cacheHome, and readCache() and writeCache() look at or replace the file between two such runs.
class tst_PluginCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void badFilesReportedOncePerProcess();
    void unreadableFolderReported();
    void damagedCacheIgnoredAndRebuilt_data();
    void damagedCacheIgnoredAndRebuilt();
    void entryTrustedOnlyWhileStampMatches();
    void writeFaults_data();
    void writeFaults();

private:
    Run list(const QString &pluginPath, int calls = 1) const;
    QString cacheFile() const { return m_cacheHome->path() + QStringLiteral("/lintra/plugin-metadata.cache"); }
    QByteArray readCache() const;
    void writeCache(const QByteArray &contents) const;

    std::unique_ptr<QTemporaryDir> m_cacheHome;
};

// Qt Test calls this before each test function and each data row. Replacing the pointer deletes
// the previous folder, so every row starts without a cache.
void tst_PluginCache::init()
{
    m_cacheHome = std::make_unique<QTemporaryDir>();
    QVERIFY(m_cacheHome->isValid());
}

Run tst_PluginCache::list(const QString &pluginPath, int calls) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Takes one folder or several joined by colons, as writeFaults() does to add a second one.
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), pluginPath);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_cacheHome->path());
    // Puts the category before each message, which is what the tests match as "zel.host: ".
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PLUGIN_LISTER), {ns, QString::number(calls)});
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const auto lines = [](const QByteArray &bytes) {
        return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    run.out = lines(process.readAllStandardOutput());
    run.err = lines(process.readAllStandardError());
    return run;
}

QByteArray tst_PluginCache::readCache() const
{
    // A file that cannot be opened gives the same empty array as an empty one, so callers check
    // the size or the first bytes.
    QFile file(cacheFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Does not create the folder, so a run of list() must have made it first. The test macros return
// from this helper alone: after a failure the calling test still goes on.
void tst_PluginCache::writeCache(const QByteArray &contents) const
{
    QFile file(cacheFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(contents), contents.size());
}

void tst_PluginCache::badFilesReportedOncePerProcess()
{
    const QString dir = QStringLiteral(TEST_PLUGIN_DIR1);
    const QStringList expected = {"alpha|Alpha|" + dir1 + "/alpha.so", "beta|Beta|" + dir1 + "/beta.so"};
    const QString pfx = QStringLiteral("zel.host: ");
    // In byte order of the file names.
    const QStringList warnings = {
        pfx + "Skipping \"" + dir1 + "/README\", not a usable Qt plugin: ",
        pfx + "Skipping \"" + dir1 + "/badcbor.so\", not a usable Qt plugin: ",
        pfx + "Skipping plugin \"" + dir1 + "/nometa.so\": it embeds no \"MetaData\" object",
        pfx + "Skipping \"" + dir1 + "/notaplugin.so\", not a usable Qt plugin: ",
        pfx + "Skipping plugin \"" + dir1 + "/notobject.so\": its \"MetaData\" is not a JSON object",
    };
    // Cold, then from the cache: the same list and the same single report per file.
    for (int round = 0; round < 2; ++round) {
        // Three calls in one process over five bad files must give five warnings, not fifteen. The
        // second round starts a new process, which has to report them once more although the cache
        // now exists.
        const Run run = list(dir, 3);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, expected);
        // Qt's loader adds a line of its own for the broken metadata.
        const QStringList ours = run.err.filter(QRegularExpression(QStringLiteral("^zel\\.host: ")));
        QCOMPARE(ours.size(), warnings.size());
        for (int i = 0; i < warnings.size(); ++i)
            QVERIFY2(ours.at(i).startsWith(warnings.at(i)), qPrintable(ours.at(i)));
        // Index 3 is notaplugin.so. The loop above compares the text up to the reason, so the
        // reason itself is checked here.
        QVERIFY(ours.at(3).contains(QLatin1String("not a Qt plugin")));
    }
}

void tst_PluginCache::unreadableFolderReported()
{
    if (geteuid() == 0)
        QSKIP("root reads every folder");
    QTemporaryDir root;
    const QString dir = root.path() + QLatin1Char('/') + ns;
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(QFile::copy(dir1 + "/alpha.so", dir + "/alpha.so"));
    // Without read and execute permission the folder can be neither listed nor entered, though it
    // still exists on the plugin path.
    QVERIFY(QFile::setPermissions(dir, QFileDevice::WriteOwner));
    const Run run = list(root.path(), 2);
    // Restored before the checks, since a failing one returns at once and QTemporaryDir could not
    // then clear the folder.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.err.size(), 1);
    QVERIFY2(run.err.at(0).startsWith("zel.host: Cannot read the plugin folder \"" + dir + "\": "),
             qPrintable(run.err.at(0)));
}

void tst_PluginCache::damagedCacheIgnoredAndRebuilt_data()
{
    QTest::addColumn<QString>("damage");
    for (const char *damage : {"empty", "truncated header", "truncated body", "flipped byte", "foreign text",
                               "wrong version", "counts beyond the file", "entry outside its folder",
                               "metadata that does not decode"})
        QTest::newRow(damage) << QString::fromLatin1(damage);
}

void tst_PluginCache::damagedCacheIgnoredAndRebuilt()
{
    QFETCH(QString, damage);
    const QString dir = QStringLiteral(TEST_PLUGIN_DIR1);
    const Run first = list(dir);
    QCOMPARE(first.out.size(), 2);
    const QByteArray good = readCache();
    // The fixed part takes 44 bytes: 8 of signature, 4 up to offset 12, and 32 of SHA-256
    // checksum. The body follows, and the edits below rely on these offsets.
    QVERIFY(good.size() > 44);
    QVERIFY(good.startsWith("LntrPMC\n"));

    // A body with a correct checksum but impossible content.
    const auto withChecksum = [&good](const QByteArray &body) {
        return good.left(12) + QCryptographicHash::hash(body, QCryptographicHash::Sha256) + body;
    };
    QByteArray bad;
    if (damage == "empty") {
    } else if (damage == "truncated header") {
        // Cuts the file 8 bytes into the checksum, so there is no body at all.
        bad = good.left(20);
    } else if (damage == "truncated body") {
        bad = good.left(good.size() - 7);
    } else if (damage == "flipped byte") {
        bad = good;
        // The size check above keeps this index within the file: with 100 bytes it is 70, well
        // inside the body. The XOR flips a single bit, leaving the size unchanged.
        bad[bad.size() / 2 + 20] = char(bad.at(bad.size() / 2 + 20) ^ 0x10);
    } else if (damage == "foreign text") {
        bad = "[General]\nthis=is not a cache\n";
    } else if (damage == "wrong version") {
        bad = good;
        // Offset 11 is the last byte before the checksum. The checksum covers the body alone, so
        // it still matches and the header is all that differs.
        bad[11] = char(bad.at(11) + 1);
    } else if (damage == "counts beyond the file") {
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        // Claims 2147483647 entries for the folder but ends after the first name, so a reader that
        // trusted the count would run past the data or reserve far too much.
        out << quint32(1) << dir1 << quint32(0x7fffffff) << QStringLiteral("alpha.so");
        bad = withChecksum(body);
    } else if (damage == "entry outside its folder") {
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        // The entry is complete and well formed; what is wrong is the name, which leads out of
        // dir1.
        out << quint32(1) << dir1 << quint32(1) << QStringLiteral("../alpha.so") << qint64(1) << qint64(1)
            << quint64(1) << quint8(0) << QString() << QByteArray();
        bad = withChecksum(body);
    } else if (damage == "metadata that does not decode") {
        // The right stamp for the plugin, so the entry is believed.
        struct stat st;
        QCOMPARE(stat(QFile::encodeName(dir1 + "/alpha.so").constData(), &st), 0);
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        // After the name come size, modification time, inode, a flag byte, a string and the
        // metadata bytes. The time is in nanoseconds: 5 s and 7 ns become 5000000007. These three
        // values must equal what stat() reports, or the entry would be dropped as stale before its
        // metadata is looked at.
        out << quint32(1) << dir1 << quint32(1) << QStringLiteral("alpha.so") << qint64(st.st_size)
            << qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec << quint64(st.st_ino) << quint8(0)
            << QString() << QByteArray("\xff\xff\xff");
        bad = withChecksum(body);
    }
    writeCache(bad);

    const Run second = list(dir);
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.out, first.out);
    const QByteArray rebuilt = readCache();
    QVERIFY(rebuilt.startsWith("LntrPMC\n"));
    // The damaged file must have been replaced by one as large as the first; the run after it then
    // starts from that rebuilt cache.
    QCOMPARE(rebuilt.size(), good.size());
    QCOMPARE(list(dir).out, first.out);
}

void tst_PluginCache::writeFaults_data()
{
    using SaveFaults::Fault;
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("written");
    QTest::newRow("full disk") << Fault::FullDisk << false;
    QTest::newRow("hard link") << Fault::HardLink << true;
}

void tst_PluginCache::writeFaults()
{
    QFETCH(SaveFaults::Fault, fault);
    QFETCH(bool, written);
    const QString dir = QStringLiteral(TEST_PLUGIN_DIR1);
    const Run first = list(dir);
    QCOMPARE(first.out.size(), 2);
    const QByteArray good = readCache();
    // Removes the folder made by the first run before its path is handed to the fixture along with
    // the good contents.
    QVERIFY(QDir(QFileInfo(cacheFile()).absolutePath()).removeRecursively());

    SaveFaults::FaultFixture fixture;
    if (!fixture.setUp(fault, QFileInfo(cacheFile()).absolutePath(), QFileInfo(cacheFile()).fileName(), good))
        QSKIP(qPrintable(fixture.skip()));
    QVERIFY(fixture.strike());
    // A second folder changes the cache.
    const Run second = list(dir + QLatin1Char(':') + QStringLiteral(TEST_PLUGIN_DIR2));
    QCOMPARE(second.exitCode, 0);
    // The list must be complete, two plugins plus one from the second folder, whether or not the
    // cache could be saved.
    QCOMPARE(second.out.size(), 3);
    const QByteArray now = readCache();
    // With written false the old bytes must survive untouched; with written true they must have
    // changed. In both cases the file still has to begin with the signature.
    QCOMPARE(now == good, !written);
    QVERIFY(now.startsWith("LntrPMC\n"));
    const QString wrong = fixture.verify(now);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void tst_PluginCache::entryTrustedOnlyWhileStampMatches()
{
    QTemporaryDir root;
    const QString dir = root.path() + QLatin1Char('/') + ns;
    QVERIFY(QDir().mkpath(dir));
    const QString plugin = dir + QStringLiteral("/alpha.so");
    QVERIFY(QFile::copy(dir1 + "/alpha.so", plugin));
    // This first run also fills the cache with the stamp of the copied plugin, which the steps
    // below depend on.
    QCOMPARE(list(root.path()).out, QStringList({"alpha|Alpha|" + plugin}));

    // Same inode, size and modification time, other bytes: the cache answers.
    struct stat before;
    QCOMPARE(stat(QFile::encodeName(plugin).constData(), &before), 0);
    {
        // Opened without truncating, the file is overwritten in place and keeps its inode and
        // size. The block closes it before the times are set, because a later flush would change
        // the modification time again.
        QFile file(plugin);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.write(QByteArray(before.st_size, 'x')) == before.st_size);
    }
    // utimensat() takes the access time first and the modification time second.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(plugin).constData(), times, 0), 0);
    QCOMPARE(list(root.path()).out, QStringList({"alpha|Alpha|" + plugin}));

    // A new modification time makes it read the file again.
    const struct timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 10, before.st_mtim.tv_nsec}};
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(plugin).constData(), later, 0), 0);
    const Run changed = list(root.path());
    // The file now holds nothing but "x" bytes, so reading it again drops the plugin from the list
    // and gives one warning. That shows the earlier answer came from the cache.
    QVERIFY(changed.out.isEmpty());
    QCOMPARE(changed.err.size(), 1);
}

QTEST_GUILESS_MAIN(tst_PluginCache)
#include "tst_plugincache.moc"
