// Settings files on disk: any content opens; every entry reads as each type;
// after a change and a write, the file holds what it held plus the change.
#include "fuzzcommon.h"

#include <LintraHost/configgroup.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QRect>
#include <QtCore/QSize>

namespace {

QString g_home;
int g_counter = 0;

// Appends one line per entry, own entries first, then the child groups depth first with the path
// as prefix: key k of group B inside A gives "/A/B:k=value".
void entries(const ConfigGroup &group, const QString &prefix, QStringList &out)
{
    const QMap<QString, QString> map = group.entryMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString &key = it.key();
        out.append(prefix + QLatin1Char(':') + key + QLatin1Char('=') + it.value());
        // The results are dropped: the calls are there to run every type's conversion over
        // whatever text the input put into the value.
        group.readEntry(key, 0);
        group.readEntry(key, qint64(0));
        group.readEntry(key, 0u);
        group.readEntry(key, false);
        group.readEntry(key, 0.0);
        group.readEntry(key, QStringList());
        group.readEntry(key, QByteArray());
        group.readEntry(key, QSize());
        group.readEntry(key, QPoint());
        group.readEntry(key, QRect());
        group.readXdgListEntry(key);
    }
    for (const QString &child : group.groupList())
        entries(group.group(child), prefix + QLatin1Char('/') + child, out);
}

QStringList allEntries(const SharedConfig::Ptr &config)
{
    QStringList out;
    entries(ConfigGroup(config, QString()), QString(), out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    g_home = Fuzz::setUp();
    // Not deleted, as it has to last for all inputs of the process.
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new name each time: the instances of one path are shared and re-read
    // by file stamp, which a fast rewrite may not change.
    const QString path = g_home + QStringLiteral("/config/fuzzrc%1").arg(g_counter++);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            Fuzz::fail("cannot write the settings file");
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QStringList before;
    {
        SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
        // Taken before the new entry is written, so it shows the input's content alone.
        before = allEntries(config);
        // The value has spaces at both ends, a control character, a list separator and a
        // backslash, all of which must survive the file.
        config->group(QStringLiteral("Fuzz Added")).writeEntry(QStringLiteral("added"), QStringLiteral(" v\x01;\\ "));
        Fuzz::check(config->sync(), "sync failed");
    }
    {
        SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
        QStringList after = allEntries(config);
        const QString added = QStringLiteral("/Fuzz Added:added=");
        // The input may already hold this very entry, whose old value the write replaces. The "="
        // in the prefix keeps keys such as "added2" in the comparison.
        before.removeIf([&added](const QString &line) { return line.startsWith(added); });
        // Checks that the entry is there exactly once and takes it out in the same step, so that
        // the two lists can then be compared whole.
        Fuzz::check(after.removeAll(QStringLiteral("/Fuzz Added:added= v\x01;\\ ")) == 1, "added entry lost",
                    after.join(QLatin1Char('\n')).toUtf8());
        Fuzz::check(after == before, "entries changed by a write",
                    before.join(QLatin1Char('\n')).toUtf8() + "\n----\n" + after.join(QLatin1Char('\n')).toUtf8());
    }
    QFile::remove(path);
    // Every input uses a new path, so leftovers would pile up over a long run.
    QFile::remove(path + QStringLiteral(".lock"));
    return 0;
}
