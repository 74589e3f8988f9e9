// Reads generated settings files with GLib's key-file reader and ours and
// compares every value and list; then writes random contents with ours and
// reads them back with both.
#include <glib.h>

#include <LintraHost/configgroup.h>
#include <LintraHost/sharedconfig.h>

#include "logcapture.h"

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStringDecoder>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

namespace {

// unique_ptr calls this only for a non-null pointer, so the empty KeyFile that loadKeyFile()
// returns on failure needs no check here.
struct KeyFileDeleter {
    void operator()(GKeyFile *f) const { g_key_file_free(f); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// fromUtf8() would drop a leading U+FEFF.
QString fromUtf8(const char *text)
{
    // ConvertInitialBom keeps the mark as an ordinary character. Without it the groups "G" and
    // U+FEFF followed by "G" would both decode to "G", and a mix-up between them would go
    // unnoticed.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(text, qsizetype(strlen(text))));
}

// Gives a null KeyFile when GLib refuses the data. readsAsGlib() skips such a row, while
// writtenFilesReadTheSame() counts it as a failure.
KeyFile loadKeyFile(const QByteArray &data)
{
    KeyFile file(g_key_file_new());
    // Without this flag GLib drops translated keys such as "Name[de]" that don't fit the current
    // locale, so the key lists would depend on the environment.
    if (!g_key_file_load_from_data(file.get(), data.constData(), gsize(data.size()), G_KEY_FILE_KEEP_TRANSLATIONS,
                                   nullptr))
        return {};
    return file;
}

// An empty optional means that GLib gave no string, which stays distinct from an empty value. The
// copy GLib allocates is freed here.
std::optional<QString> glibString(GKeyFile *file, const QString &group, const QString &key)
{
    gchar *value = g_key_file_get_string(file, group.toUtf8().constData(), key.toUtf8().constData(), nullptr);
    if (!value)
        return std::nullopt;
    const QString result = fromUtf8(value);
    g_free(value);
    return result;
}

// A null array gives an empty optional, an array of length 0 an empty list, so a list that can't
// be read is never taken for one without items.
std::optional<QStringList> glibList(GKeyFile *file, const QString &group, const QString &key)
{
    gsize length = 0;
    gchar **items =
        g_key_file_get_string_list(file, group.toUtf8().constData(), key.toUtf8().constData(), &length, nullptr);
    if (!items)
        return std::nullopt;
    QStringList result;
    for (gsize i = 0; i < length; ++i)
        result.append(fromUtf8(items[i]));
    g_strfreev(items);
    return result;
}

// Takes ownership of the names and frees them, so a caller must not touch the array afterwards.
// The result is sorted because file order isn't compared; callers sort their own list as well.
// Duplicates stay in.
QStringList glibList(gchar **names, gsize length)
{
    QStringList result;
    for (gsize i = 0; i < length; ++i)
        result.append(fromUtf8(names[i]));
    g_strfreev(names);
    result.sort();
    return result;
}

// Makes failure messages readable: each UTF-16 unit outside printable ASCII becomes its hex number
// in angle brackets. ESC turns into "<1b>", and U+1F600, being a surrogate pair, into
// "<d83d><de00>".
QString visible(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            out += QStringLiteral("<%1>").arg(c.unicode(), 0, 16);
        else
            out += c;
    }
    return out;
}

// Generates file texts and contents from a fixed seed.
class Generator
{
public:
    // All draws advance this one random sequence, so adding or removing a call anywhere changes
    // every file or text generated after it.
    explicit Generator(quint32 seed) : m_random(seed) { }

    // Gives 0 to n - 1; n must be positive.
    int below(int n) { return int(m_random.bounded(n)); }
    // chance(20) holds for the draws 0 to 19 out of 0 to 99.
    bool chance(int percent) { return below(100) < percent; }
    // Every array element is equally likely, so an entry listed twice comes up twice as often.
    template <typename T, size_t N>
    const T &pick(const T (&items)[N]) { return items[below(int(N))]; }

    QByteArray file()
    {
        QByteArray out;
        if (chance(20))
            out += pick(comments) + lineEnd();
        // A header has to precede the first key line, because GLib refuses a file with a key
        // outside any group and the row would then test nothing.
        out += header();
        const int lines = 1 + below(14);
        for (int i = 0; i < lines; ++i) {
            // Of 100 draws, 0 to 7 give another header, 8 to 13 a comment, 14 to 19 a blank line
            // and the other 80 a key line.
            const int kind = below(100);
            if (kind < 8)
                out += header();
            else if (kind < 14)
                out += blanks() + pick(comments) + lineEnd();
            else if (kind < 20)
                out += blanks() + lineEnd();
            else
                out += blanks() + key() + blanks() + '=' + valueBlanks() + value() + lineEnd();
        }
        // A "\r\n" must go as a pair; taking one byte would leave the "\r" behind as the last
        // character of the file.
        if (chance(15))
            out.chop(out.endsWith("\r\n") ? 2 : 1); // no line end after the last line
        return out;
    }

    QByteArray header()
    {
        return blanks() + '[' + pick(groups) + ']' + (chance(15) ? QByteArray(" \t") : QByteArray()) + lineEnd();
    }

    QByteArray key()
    {
        // A locale suffix makes a key of its own: "Name" and "Name[de]" are listed and compared
        // separately.
        QByteArray k = pick(keys);
        if (chance(15))
            k += pick(locales);
        return k;
    }

    QByteArray value()
    {
        QByteArray out;
        // Zero to six tokens are joined with nothing between them, so neighbours can form new
        // escapes: a lone backslash before "\s" reads as an escaped backslash followed by a plain
        // s. With no tokens the value can be empty.
        const int tokens = below(7);
        for (int i = 0; i < tokens; ++i)
            out += pick(valueTokens);
        if (chance(20))
            out += pick(trailing);
        return out;
    }

    QByteArray blanks() { return chance(80) ? QByteArray() : pick(leading); }
    QByteArray valueBlanks() { return chance(70) ? QByteArray() : pick(afterEquals); }
    // Drawn for each line, so one file can mix both kinds of line end.
    QByteArray lineEnd() { return chance(85) ? QByteArray("\n") : QByteArray("\r\n"); }

    // Text that GLib's writer and reader carry unchanged.
    QString text(bool asKey)
    {
        QString out;
        // A key gets 1 to 6 characters, since it must not be empty; a value gets 0 to 8.
        const int length = below(asKey ? 6 : 9) + (asKey ? 1 : 0);
        for (int i = 0; i < length; ++i)
            out += asKey ? pick(keyChars) : pick(textChars);
        if (asKey) {
            if (out.startsWith(QLatin1Char('#')))
                out[0] = QLatin1Char('h'); // a comment line
            // Blanks around a key don't belong to its name when it is read, so the outer ones are
            // replaced one at a time: " a " becomes "ka " and then "kak". Inner spaces stay. The
            // length doesn't change, so a key of spaces alone ends up as all k.
            while (out.startsWith(QLatin1Char(' ')) || out.endsWith(QLatin1Char(' ')))
                out.replace(out.startsWith(QLatin1Char(' ')) ? 0 : out.size() - 1, 1, QLatin1Char('k'));
        } else if (out.startsWith(QChar(0x0c))) {
            out.remove(0, 1); // GLib has no form for it at the start
        }
        return out;
    }

private:
    QRandomGenerator m_random;

    static inline const QByteArray comments[] = {"#", "# a comment", "#k=v", "#[G]", "#\x01\x1b"};
    // "ber" is a literal of its own because a hex escape takes in all hex digits that follow, and
    // b and e are such digits. "G" is listed twice so that a group is often opened again later in
    // the file.
    static inline const QByteArray groups[] = {"G", "Group Name", "a.b-c_d", "\xc3\xbc" "ber", "\xef\xbb\xbfG", "x;y",
                                               "G"};
    // "k" is listed twice to make repeated keys common, which tests whose value counts. One entry
    // is U+FEFF and nothing else.
    static inline const QByteArray keys[] = {"k", "k", "Name", "text/plain", "a b", "\xef\xbb\xbf",
                                             "\xef\xbb\xbfkey", "k\x01y", "\xe2\x82\xac", "k\x1b"};
    static inline const QByteArray locales[] = {"[de]", "[de_DE]", "[sr@latin]", "[pt_BR.UTF-8]"};
    static inline const QByteArray valueTokens[] = {
        "word", " ", "a;b", ";", "\\s", "\\n", "\\t", "\\r", "\\\\", "\\;", "\\\\;", "\x01", "\x1b[1m", "\x7f",
        "\x0c", "\x0b", "\t", "\r", "\xc3\xa4", "\xf0\x9f\x98\x80", "\xef\xbb\xbf", "=", "#", "[x]", "\\q", "\\"};
    // The last entry is an escaped space followed by a plain one, so both forms meet at the end of
    // a line.
    static inline const QByteArray trailing[] = {" ", "  ", "\t", " \t ", "\x0c", "\\s "};
    static inline const QByteArray leading[] = {" ", "\t", "  \t", "\x0c", "\x0b "};
    static inline const QByteArray afterEquals[] = {" ", "\t", "\x0c", "\x0b", " \x0c "};
    // There is no '=' here, as the first one in a line ends the key. Group names are drawn from
    // this set too.
    static inline const QChar keyChars[] = {u'a', u'Z', u'0', u'.', u'-', u'_', u'/', u' ', u'\u00e4', u'\u20ac',
                                            u'\ufeff', u'\x01', u'\x1b', u'\x7f', u'#', u';'};
    // The s is here to follow a backslash now and then: those two characters must come back as
    // they are and not as the space that "\s" stands for in a file.
    static inline const QChar textChars[] = {u'a', u'Z', u' ', u'\t', u'\n', u'\r', u'\\', u';', u',', u'=',
                                             u'[', u']', u'#', u'\x01', u'\x1b', u'\x7f', u'\x0b', u'\x0c',
                                             u'\u00e4', u'\ufeff', u's'};
};

} // namespace

class ConfigGlibTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAsGlib_data();
    void readsAsGlib();
    void writtenFilesReadTheSame();

private:
    QTemporaryDir m_dir;
    // Numbers the files, so that no row opens a path that an earlier row has used.
    int m_files = 0;
};

void ConfigGlibTest::readsAsGlib_data()
{
    QTest::addColumn<QByteArray>("content");

    // Cases GLib's programs write that were read differently.
    QTest::newRow("trailing blanks") << QByteArray("[G]\nk=trailing  \n");
    // k is set twice, so this row also checks which of the two values is read.
    QTest::newRow("control characters") << QByteArray("[G]\nk=old\nk=\x1b[1mnew\x1b[0m\na=\x01\x7f\nf=\x0c\x0bv\n");
    QTest::newRow("U+FEFF starts a key") << QByteArray("[G]\n \xef\xbb\xbf=\nn=\n\xef\xbb\xbfkey=v\n");

    // The seed is fixed, so the number in a row's name leads back to the same content on the next
    // run.
    Generator generator(0x5eed);
    for (int i = 0; i < 3000; ++i)
        QTest::addRow("generated %d", i) << generator.file();
}

void ConfigGlibTest::readsAsGlib()
{
    QFETCH(QByteArray, content);
    const KeyFile reference = loadKeyFile(content);
    // GLib is the reference, so for a file it refuses there is nothing to compare with.
    if (!reference)
        QSKIP("GLib does not load this file");

    const QString path = m_dir.filePath(QStringLiteral("readrc%1").arg(m_files++));
    {
        // The block closes the file, and so flushes it, before openConfig() reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Set up before the file is opened, so that warnings from reading it are caught.
    LogCapture log("zel.host");
    SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    // The checks below run with the file gone, so they need openConfig() to have read everything
    // already. It also keeps thousands of files from piling up.
    QFile::remove(path);
    QCOMPARE(log.warnings(), QStringList());

    gsize count = 0;
    gchar **groupNames = g_key_file_get_groups(reference.get(), &count);
    const QStringList groups = glibList(groupNames, count);
    QStringList withKeys; // a header without keys leaves no group here
    for (const QString &name : groups) {
        // Only the count matters here, so the names are freed at once.
        g_strfreev(g_key_file_get_keys(reference.get(), name.toUtf8().constData(), &count, nullptr));
        if (count > 0)
            withKeys.append(name);
    }
    QStringList ours = config->groupList();
    ours.sort();
    QCOMPARE(ours, withKeys);
    for (const QString &name : withKeys) {
        const ConfigGroup group = config->group(name);
        gchar **keyNames = g_key_file_get_keys(reference.get(), name.toUtf8().constData(), &count, nullptr);
        QStringList keys = glibList(keyNames, count);
        keys.removeDuplicates(); // GLib lists a key again for each time it is set
        QStringList ourKeys = group.keyList();
        ourKeys.sort();
        QVERIFY2(ourKeys == keys, qPrintable(visible(ourKeys.join(QLatin1Char('|'))) + QLatin1String(" vs ")
                                             + visible(keys.join(QLatin1Char('|'))) + QLatin1String(" in ")
                                             + visible(QString::fromUtf8(content))));
        for (const QString &key : keys) {
            const QByteArray where = (name + QLatin1Char('/') + visible(key)).toUtf8();
            // A key for which GLib gives no string is passed over. The list below is tested on its
            // own, so it may still be compared.
            if (const std::optional<QString> value = glibString(reference.get(), name, key))
                QVERIFY2(group.readEntry(key, QString()) == *value,
                         where + ": " + visible(group.readEntry(key, QString())).toUtf8() + " vs "
                             + visible(*value).toUtf8());
            // Every key is read both ways, whatever it holds: "a;b" is one string above and a list
            // of two items here.
            if (const std::optional<QStringList> list = glibList(reference.get(), name, key))
                QVERIFY2(group.readXdgListEntry(key) == *list,
                         where + ": " + visible(group.readXdgListEntry(key).join(QLatin1Char('|'))).toUtf8()
                             + " vs " + visible(list->join(QLatin1Char('|'))).toUtf8());
        }
    }
}

// Each round notes what it writes in two maps, saves the file, and then holds both GLib's reading
// and that of a newly opened config against the maps.
void ConfigGlibTest::writtenFilesReadTheSame()
{
    Generator generator(0xf11e);
    for (int i = 0; i < 1000; ++i) {
        QMap<QString, QMap<QString, QString>> strings;
        QMap<QString, QMap<QString, QStringList>> lists;
        const QString path = m_dir.filePath(QStringLiteral("writtenrc%1").arg(i));
        {
            // The config and its groups end with this block, so the checks below don't read
            // through the objects that took the writes.
            SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
            const int groupCount = 1 + generator.below(3);
            for (int g = 0; g < groupCount; ++g) {
                QString name = generator.text(true).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
                for (QChar &c : name) {
                    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                        c = QLatin1Char('g'); // GLib refuses them in group names
                }
                ConfigGroup group = config->group(name);
                const int keyCount = generator.below(6);
                for (int k = 0; k < keyCount; ++k) {
                    const QString key = generator.text(true);
                    // A key can be drawn twice, and two groups of a round can get the same name.
                    // The first write stands, so each key has one expected value, in one of the
                    // two maps.
                    if (strings[name].contains(key) || lists[name].contains(key))
                        continue;
                    if (generator.chance(50)) {
                        const QString value = generator.text(false);
                        group.writeEntry(key, value);
                        strings[name].insert(key, value);
                    } else {
                        QStringList items;
                        // Zero to three items, each of which may be empty. An empty list and a
                        // list of one empty string must come back as different values.
                        const int itemCount = generator.below(4);
                        for (int n = 0; n < itemCount; ++n)
                            items.append(generator.text(false));
                        group.writeXdgListEntry(key, items);
                        lists[name].insert(key, items);
                    }
                }
            }
            QVERIFY(config->sync());
        }
        QByteArray content;
        QFile file(path);
        // When no group got a key there may be no file. The content then stays empty and the maps
        // hold no entries to check.
        if (file.open(QIODevice::ReadOnly))
            content = file.readAll();
        file.close();
        const KeyFile reference = loadKeyFile(content);
        QVERIFY2(reference, content.constData());

        LogCapture log("zel.host");
        SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
        QFile::remove(path);
        QCOMPARE(log.warnings(), QStringList());
        for (auto g = strings.cbegin(); g != strings.cend(); ++g) {
            for (auto it = g->cbegin(); it != g->cend(); ++it) {
                // Percent-encodes the file for the message but leaves spaces, line ends and the
                // syntax characters alone, so its lines stay legible while an ESC shows as "%1B".
                const QByteArray where = content.toPercentEncoding(" =;[]\n") + "\nat " + visible(g.key()).toUtf8() + '/'
                    + visible(it.key()).toUtf8() + " = " + visible(it.value()).toUtf8();
                // An empty optional equals no string, so a value that GLib can't read fails here,
                // where readsAsGlib() would pass over it.
                QVERIFY2(glibString(reference.get(), g.key(), it.key()) == it.value(), where);
                QVERIFY2(config->group(g.key()).readEntry(it.key(), QString()) == it.value(), where);
            }
        }
        for (auto g = lists.cbegin(); g != lists.cend(); ++g) {
            for (auto it = g->cbegin(); it != g->cend(); ++it) {
                const QByteArray where = content.toPercentEncoding(" =;[]\n") + "\nat " + visible(g.key()).toUtf8() + '/'
                    + visible(it.key()).toUtf8() + " = " + visible(it.value().join(QLatin1Char('|'))).toUtf8();
                QVERIFY2(glibList(reference.get(), g.key(), it.key()) == it.value(), where);
                QVERIFY2(config->group(g.key()).readXdgListEntry(it.key()) == it.value(), where);
            }
        }
    }
}

QTEST_GUILESS_MAIN(ConfigGlibTest)
#include "tst_configglib.moc"
