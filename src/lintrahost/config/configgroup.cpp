/*
 * Reads and writes typed values in one group of a settings file, where they are kept as escaped
 * text. A group object holds only the pointer to the file and the path of names leading to the
 * group, so copies refer to the same entries. Reads look up the escaped text, convert it to the
 * type of the default and fall back to that default when the entry is missing or does not convert.
 * Writes turn the value into escaped text and pass it to the file's shared store through
 * writeRaw(); sync() then saves it.
 */
#include "configgroup.h"
#include "configgroup_p.h"

#include "configformat_p.h"
#include "hostlog_p.h"
#include "sharedconfig_p.h"

#include <QtCore/QLocale>
#include <QtCore/QStringDecoder>

namespace {

// "1,2,3" -> {1, 2, 3} when there are exactly count integers.
QList<int> readInts(const QString &text, int count)
{
    // Empty parts are kept: "1,2," has three parts and fails a count of 2, and an empty text has
    // one, so callers asking for 2 or 4 get an empty list for it.
    const QStringList parts = text.split(QLatin1Char(','));
    QList<int> result;
    if (parts.size() != count)
        return result;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        // One bad number drops the whole list, so callers need to test only its size.
        if (!ok)
            return {};
        result.append(value);
    }
    return result;
}

QString writeInts(std::initializer_list<int> values)
{
    QStringList parts;
    for (int value : values)
        parts.append(QString::number(value));
    return parts.join(QLatin1Char(','));
}

bool isUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts lazily; the assignment to a QString runs it, and hasError() means nothing
    // before that.
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

ConfigGroup::ConfigGroup()
    : d(new ConfigGroupPrivate)
{
}

ConfigGroup::ConfigGroup(const SharedConfig::Ptr &config, const QString &name)
    : d(new ConfigGroupPrivate)
{
    d->config = config;
    // An empty name leaves the path empty, which selects the root group.
    if (!name.isEmpty())
        d->path.append(name);
}

ConfigGroup::ConfigGroup(ConfigBase *config, const QString &name)
    : d(new ConfigGroupPrivate)
{
    // A null config, or one of neither type, leaves the group invalid.
    if (auto *parent = dynamic_cast<ConfigGroup *>(config)) {
        d->config = parent->d->config;
        d->path = parent->d->path;
        // Only root plus an empty name stays root. Under a path {"A"}, the name "B" gives {"A",
        // "B"} and an empty name gives {"A", ""}, a nested group distinct from "A".
        if (!d->path.isEmpty() || !name.isEmpty())
            d->path.append(name);
    } else if (auto *file = dynamic_cast<SharedConfig *>(config)) {
        d->config = SharedConfig::Ptr(file);
        if (!name.isEmpty())
            d->path.append(name);
    }
}

// Defined here because QSharedDataPointer needs the complete ConfigGroupPrivate to copy or destroy
// it. A copy shares that object until a non-const access detaches it, and the detached one still
// has the same file and path.
ConfigGroup::ConfigGroup(const ConfigGroup &other) = default;
ConfigGroup &ConfigGroup::operator=(const ConfigGroup &other) = default;
ConfigGroup::~ConfigGroup() = default;

QString ConfigGroup::name() const
{
    // last() must not be called on an empty list, so root and invalid groups give a null name.
    return d->path.isEmpty() ? QString() : d->path.last();
}

bool ConfigGroup::isValid() const
{
    return d->config;
}

bool ConfigGroup::exists() const
{
    return d->config && SharedConfigPrivate::get(d->config.data())->hasEntriesBelow(d->path);
}

SharedConfig::Ptr ConfigGroup::config() const
{
    return d->config;
}

ConfigGroup ConfigGroup::groupImpl(const QString &name) const
{
    // The constructor takes a non-const pointer but only needs this group's file and path; it does
    // not keep the pointer.
    return ConfigGroup(const_cast<ConfigGroup *>(this), name);
}

QStringList ConfigGroup::groupList() const
{
    return d->config ? SharedConfigPrivate::get(d->config.data())->childGroups(d->path) : QStringList();
}

void ConfigGroup::deleteGroup()
{
    if (d->config)
        SharedConfigPrivate::get(d->config.data())->deleteGroup(d->path);
}

QStringList ConfigGroup::keyList() const
{
    if (!d->config)
        return {};
    return SharedConfigPrivate::get(d->config.data())->view.value(d->path).keys();
}

bool ConfigGroup::hasKey(const QString &key) const
{
    // The test is on the pointer, so an entry with an empty value counts as present.
    return d->config && SharedConfigPrivate::get(d->config.data())->rawValue(d->path, key);
}

void ConfigGroup::deleteEntry(const QString &key)
{
    if (d->config)
        SharedConfigPrivate::get(d->config.data())->deleteEntry(d->path, key);
}

QMap<QString, QString> ConfigGroup::entryMap() const
{
    QMap<QString, QString> result;
    if (!d->config)
        return result;
    const ConfigFormat::EntryMap entries = SharedConfigPrivate::get(d->config.data())->view.value(d->path);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        result.insert(it.key(), ConfigFormat::unescape(it.value()));
    return result;
}

// The escaped value of key, or null.
static const QString *raw(const ConfigGroupPrivate *d, const QString &key)
{
    // A group without a file gives null as well, so the reads have a single test for falling back
    // to the default.
    return d->config ? SharedConfigPrivate::get(d->config.data())->rawValue(d->path, key) : nullptr;
}

// The value must already be in escaped form. Numbers and booleans come here directly, as their
// text has nothing to escape.
static void writeRaw(ConfigGroupPrivate *d, const QString &key, const QString &value)
{
    if (!d->config) {
        qCWarning(LINTRAHOST_LOG) << "Ignoring the entry" << key << "written to an invalid settings group";
        return;
    }
    SharedConfigPrivate::get(d->config.data())->setRawValue(d->path, key, value);
}

QString ConfigGroup::readEntry(const QString &key, const QString &aDefault) const
{
    const QString *value = raw(d.constData(), key);
    return value ? ConfigFormat::unescape(*value) : aDefault;
}

QString ConfigGroup::readEntry(const QString &key, const char *aDefault) const
{
    // Without this overload a string literal as default would select the bool one, since pointer
    // to bool is a built-in conversion and is preferred to building a QString.
    return readEntry(key, QString::fromUtf8(aDefault));
}

int ConfigGroup::readEntry(const QString &key, int aDefault) const
{
    // Read in the wider type first, so that a stored 3000000000 gives the default instead of a
    // truncated int.
    const qint64 value = readEntry(key, qint64(aDefault));
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max() ? int(value)
                                                                                                 : aDefault;
}

qint64 ConfigGroup::readEntry(const QString &key, qint64 aDefault) const
{
    const QString *value = raw(d.constData(), key);
    if (!value)
        return aDefault;
    bool ok = false;
    const qint64 result = ConfigFormat::unescape(*value).trimmed().toLongLong(&ok);
    return ok ? result : aDefault;
}

bool ConfigGroup::readEntry(const QString &key, bool aDefault) const
{
    const QString *value = raw(d.constData(), key);
    if (!value)
        return aDefault;
    // Case and surrounding blanks do not matter: " Yes " reads as true. Other text, such as "2",
    // gives the default.
    const QString text = ConfigFormat::unescape(*value).trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes")
        || text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no")
        || text == QLatin1String("off"))
        return false;
    return aDefault;
}

double ConfigGroup::readEntry(const QString &key, double aDefault) const
{
    const QString *value = raw(d.constData(), key);
    if (!value)
        return aDefault;
    bool ok = false;
    // The C locale keeps the decimal point independent of the user's language, matching the double
    // overload of writeEntry().
    const double result = QLocale::c().toDouble(ConfigFormat::unescape(*value).trimmed(), &ok);
    return ok ? result : aDefault;
}

QStringList ConfigGroup::readEntry(const QString &key, const QStringList &aDefault) const
{
    const QString *value = raw(d.constData(), key);
    // The escaped text is split before unescaping, or a separator inside an item could not be told
    // from a real one: a\,b,c holds the two items "a,b" and "c".
    return value ? ConfigFormat::splitList(*value, QLatin1Char(',')) : aDefault;
}

QByteArray ConfigGroup::readEntry(const QString &key, const QByteArray &aDefault) const
{
    const QString *value = raw(d.constData(), key);
    return value ? ConfigFormat::unescapeToBytes(*value) : aDefault;
}

QSize ConfigGroup::readEntry(const QString &key, const QSize &aDefault) const
{
    // A missing entry reads as an empty string, which fails the count like malformed text does.
    // "800, 600" gives 800 by 600, while "800" gives the default.
    const QList<int> v = readInts(readEntry(key, QString()), 2);
    return v.size() == 2 ? QSize(v[0], v[1]) : aDefault;
}

QPoint ConfigGroup::readEntry(const QString &key, const QPoint &aDefault) const
{
    const QList<int> v = readInts(readEntry(key, QString()), 2);
    return v.size() == 2 ? QPoint(v[0], v[1]) : aDefault;
}

QRect ConfigGroup::readEntry(const QString &key, const QRect &aDefault) const
{
    const QList<int> v = readInts(readEntry(key, QString()), 4);
    // The order is x, y, width, height, as written by the QRect overload of writeEntry(), not two
    // corners.
    return v.size() == 4 ? QRect(v[0], v[1], v[2], v[3]) : aDefault;
}

QVariant ConfigGroup::readEntry(const QString &key, const QVariant &aDefault) const
{
    const QString *value = raw(d.constData(), key);
    // Tested before the switch so that a missing entry returns the default untouched, including an
    // invalid one.
    if (!value)
        return aDefault;
    switch (aDefault.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::QString:
        return readEntry(key, QString());
    case QMetaType::Bool:
        return readEntry(key, aDefault.toBool());
    case QMetaType::Int:
        return readEntry(key, aDefault.toInt());
    case QMetaType::LongLong:
        return readEntry(key, aDefault.toLongLong());
    case QMetaType::Double:
        return readEntry(key, aDefault.toDouble());
    case QMetaType::QStringList:
        return readEntry(key, aDefault.toStringList());
    case QMetaType::QByteArray:
        return readEntry(key, aDefault.toByteArray());
    case QMetaType::QSize:
        return readEntry(key, aDefault.toSize());
    case QMetaType::QPoint:
        return readEntry(key, aDefault.toPoint());
    case QMetaType::QRect:
        return readEntry(key, aDefault.toRect());
    default: {
        QVariant result(ConfigFormat::unescape(*value));
        // A failed convert() does not keep the text in result, so the default is returned instead.
        return result.convert(aDefault.metaType()) ? result : aDefault;
    }
    }
}

void ConfigGroup::writeEntry(const QString &key, const QString &value)
{
    writeRaw(d.data(), key, ConfigFormat::escapeValue(value));
}

void ConfigGroup::writeEntry(const QString &key, const char *value)
{
    // As with reading, a literal would otherwise go to the bool overload and "off" would be stored
    // as true.
    writeEntry(key, QString::fromUtf8(value));
}

void ConfigGroup::writeEntry(const QString &key, int value)
{
    writeRaw(d.data(), key, QString::number(value));
}

void ConfigGroup::writeEntry(const QString &key, qint64 value)
{
    writeRaw(d.data(), key, QString::number(value));
}

void ConfigGroup::writeEntry(const QString &key, bool value)
{
    writeRaw(d.data(), key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void ConfigGroup::writeEntry(const QString &key, double value)
{
    // The shortest form that reads back as the same double, so 0.1 is stored as 0.1.
    writeRaw(d.data(), key, QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest));
}

void ConfigGroup::writeEntry(const QString &key, const QStringList &value)
{
    writeRaw(d.data(), key, ConfigFormat::joinList(value, QLatin1Char(','), false));
}

void ConfigGroup::writeEntry(const QString &key, const QByteArray &value)
{
    // Valid UTF-8 is stored as readable text; anything else takes the \xHH route below.
    if (isUtf8(value)) {
        writeRaw(d.data(), key, ConfigFormat::escapeValue(QString::fromUtf8(value)));
        return;
    }
    // Not text: bytes above 0x7f as \xHH, so the file stays valid UTF-8.
    const QString escaped = ConfigFormat::escapeValue(QString::fromLatin1(value));
    QString ascii;
    ascii.reserve(escaped.size());
    // This runs after escapeValue(), which would otherwise escape the backslashes added here.
    // Latin-1 maps each byte to one character up to 0xff, so two digits are enough: the bytes 61
    // ff become a\xff.
    for (QChar c : escaped) {
        if (c.unicode() > 0x7f)
            ascii += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            ascii += c;
    }
    writeRaw(d.data(), key, ascii);
}

void ConfigGroup::writeEntry(const QString &key, const QSize &value)
{
    writeRaw(d.data(), key, writeInts({value.width(), value.height()}));
}

void ConfigGroup::writeEntry(const QString &key, const QPoint &value)
{
    writeRaw(d.data(), key, writeInts({value.x(), value.y()}));
}

void ConfigGroup::writeEntry(const QString &key, const QRect &value)
{
    writeRaw(d.data(), key, writeInts({value.x(), value.y(), value.width(), value.height()}));
}

void ConfigGroup::writeEntry(const QString &key, const QVariant &value)
{
    switch (value.typeId()) {
    // An invalid variant stores an empty value and does not remove the entry, so hasKey() is true
    // afterwards.
    case QMetaType::UnknownType:
        return writeEntry(key, QString());
    case QMetaType::Bool:
        return writeEntry(key, value.toBool());
    case QMetaType::Int:
        return writeEntry(key, value.toInt());
    case QMetaType::LongLong:
        return writeEntry(key, value.toLongLong());
    case QMetaType::Double:
    // A float is widened first, so 0.1f is stored with the digits of its double value,
    // 0.10000000149011612.
    case QMetaType::Float:
        return writeEntry(key, value.toDouble());
    case QMetaType::QStringList:
        return writeEntry(key, value.toStringList());
    case QMetaType::QByteArray:
        return writeEntry(key, value.toByteArray());
    case QMetaType::QSize:
        return writeEntry(key, value.toSize());
    case QMetaType::QPoint:
        return writeEntry(key, value.toPoint());
    case QMetaType::QRect:
        return writeEntry(key, value.toRect());
    default:
        // The entry keeps its earlier value, if it had one.
        if (!value.canConvert<QString>()) {
            qCWarning(LINTRAHOST_LOG) << "Cannot store a value of type" << value.metaType().name() << "as entry"
                                      << key;
            return;
        }
        return writeEntry(key, value.toString());
    }
}

QStringList ConfigGroup::readXdgListEntry(const QString &key, const QStringList &aDefault) const
{
    const QString *value = raw(d.constData(), key);
    // The file does not record which list syntax was used, so the reader must match the writer:
    // read as a comma list, "a;b;" would be one item.
    return value ? ConfigFormat::splitList(*value, QLatin1Char(';')) : aDefault;
}

void ConfigGroup::writeXdgListEntry(const QString &key, const QStringList &value)
{
    // The last separator is written every time here: {"a", "b"} becomes "a;b;", where the comma
    // form gives "a,b".
    writeRaw(d.data(), key, ConfigFormat::joinList(value, QLatin1Char(';'), true));
}

bool ConfigGroup::sync()
{
    // False can mean a failed save or a group without a file.
    return d->config ? d->config->sync() : false;
}
