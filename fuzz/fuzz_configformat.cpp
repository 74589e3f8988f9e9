// The settings text format: any bytes parse; what is serialized from the
// result parses back to the same groups, entries and values, undamaged.
#include "configformat_p.h"
#include "fuzzcommon.h"

namespace {

QByteArray describe(const ConfigFormat::GroupMap &groups)
{
    QByteArray out;
    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
        out += '[' + g.key().join(QLatin1String("][")).toUtf8().toPercentEncoding() + "]\n";
        for (auto e = g->cbegin(); e != g->cend(); ++e)
            out += e.key().toUtf8().toPercentEncoding() + '=' + e.value().toUtf8().toPercentEncoding() + '\n';
    }
    return out;
}

// What readers see of the entries: the raw text may change its form (a CR
// read raw is written as "\r"), never what it stands for.
QMap<ConfigFormat::GroupPath, QMap<QString, QStringList>> meaning(const ConfigFormat::GroupMap &groups)
{
    QMap<ConfigFormat::GroupPath, QMap<QString, QStringList>> out;
    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
        for (auto e = g->cbegin(); e != g->cend(); ++e) {
            QStringList seen{ConfigFormat::unescape(e.value()),
                             QString::fromLatin1(ConfigFormat::unescapeToBytes(e.value()).toHex())};
            seen += ConfigFormat::splitList(e.value(), QLatin1Char(';'));
            seen.append(QStringLiteral("|"));
            seen += ConfigFormat::splitList(e.value(), QLatin1Char(','));
            out[g.key()].insert(e.key(), seen);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const ConfigFormat::ParseResult first = ConfigFormat::parse(input);
    const QByteArray text = ConfigFormat::serialize(first.groups);
    const ConfigFormat::ParseResult second = ConfigFormat::parse(text);
    Fuzz::check(second.damagedLines == 0, "serialized settings read as damaged", text);
    Fuzz::check(meaning(second.groups) == meaning(first.groups), "settings changed by a write and re-read",
                describe(first.groups) + "----\n" + describe(second.groups));

    // Every value through the typed forms: written back, it reads the same.
    for (const ConfigFormat::EntryMap &entries : first.groups) {
        for (const QString &raw : entries) {
            const QString value = ConfigFormat::unescape(raw);
            Fuzz::check(ConfigFormat::unescape(ConfigFormat::escapeValue(value)) == value, "string value round trip",
                        raw.toUtf8());
            for (QChar sep : {QLatin1Char(';'), QLatin1Char(',')}) {
                const QStringList items = ConfigFormat::splitList(raw, sep);
                Fuzz::check(ConfigFormat::splitList(ConfigFormat::joinList(items, sep, sep == QLatin1Char(';')), sep)
                                == items,
                            "list round trip", raw.toUtf8());
            }
            ConfigFormat::unescapeToBytes(raw);

            // And through a file, as the typed writers store them.
            ConfigFormat::GroupMap written;
            written[{}][QStringLiteral("v")] = ConfigFormat::escapeValue(value);
            written[{}][QStringLiteral("l")] =
                ConfigFormat::joinList(ConfigFormat::splitList(raw, QLatin1Char(';')), QLatin1Char(';'), true);
            const ConfigFormat::ParseResult reread = ConfigFormat::parse(ConfigFormat::serialize(written));
            Fuzz::check(reread.damagedLines == 0 && meaning(reread.groups) == meaning(written),
                        "typed value through a file",
                        describe(written) + "----\n" + describe(reread.groups));
        }
    }
    return 0;
}
