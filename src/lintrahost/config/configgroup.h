#ifndef LINTRAHOST_CONFIGGROUP_H
#define LINTRAHOST_CONFIGGROUP_H

#include <LintraHost/configbase.h>
#include <LintraHost/lintrahost_export.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QRect>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QSize>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <limits>
#include <type_traits>

class ConfigGroupPrivate;

// A named group of entries in a settings file; a light value that refers to
// its file. Keys may contain any character ('/' included). Reads of a missing
// key, or of a value that does not parse as the default's type, give the
// default. Changes go to the file at SharedConfig::sync().
class LINTRAHOST_EXPORT ConfigGroup : public ConfigBase
{
    template<typename T>
    struct IsOtherInteger
        : std::bool_constant<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, int>
                             && !std::is_same_v<T, qint64>>
    {
    };
    template<typename T>
    static bool inRange(qint64 value)
    {
        if constexpr (std::is_unsigned_v<T>)
            return value >= 0 && quint64(value) <= std::numeric_limits<T>::max();
        else
            return value >= qint64(std::numeric_limits<T>::min()) && value <= qint64(std::numeric_limits<T>::max());
    }

public:
    ConfigGroup();
    // The group name of the settings file config.
    ConfigGroup(const SharedConfig::Ptr &config, const QString &name);
    // A group of a settings file, or, when config is a group, nested in it.
    ConfigGroup(ConfigBase *config, const QString &name);
    // A copy that refers to the same group.
    ConfigGroup(const ConfigGroup &other);
    // Makes this refer to other's group.
    ConfigGroup &operator=(const ConfigGroup &other);
    ~ConfigGroup() override;

    // The group's name.
    QString name() const;
    // Whether the group belongs to a file; an invalid group reads defaults
    // and ignores writes.
    bool isValid() const;
    // Whether the group holds entries, itself or in nested groups.
    bool exists() const;
    // The settings file the group belongs to.
    SharedConfig::Ptr config() const;

    QStringList groupList() const override;
    using ConfigBase::deleteGroup;
    // Removes this group's entries and nested groups.
    void deleteGroup();

    // The keys of the group's entries.
    QStringList keyList() const;
    // Whether the group has an entry key.
    bool hasKey(const QString &key) const;
    // Removes the entry key.
    void deleteEntry(const QString &key);
    // Every entry, key to value as stored.
    QMap<QString, QString> entryMap() const;

    //@{
    // The entry key read as the default's type, or aDefault when the group
    // lacks it or the stored text is no such value.
    QString readEntry(const QString &key, const QString &aDefault = QString()) const;
    QString readEntry(const QString &key, const char *aDefault) const;
    int readEntry(const QString &key, int aDefault) const;
    qint64 readEntry(const QString &key, qint64 aDefault) const;
    bool readEntry(const QString &key, bool aDefault) const;
    double readEntry(const QString &key, double aDefault) const;
    QStringList readEntry(const QString &key, const QStringList &aDefault) const;
    QByteArray readEntry(const QString &key, const QByteArray &aDefault) const;
    QSize readEntry(const QString &key, const QSize &aDefault) const;
    QPoint readEntry(const QString &key, const QPoint &aDefault) const;
    QRect readEntry(const QString &key, const QRect &aDefault) const;
    //@}
    // Read as the default's type; an invalid default reads a string.
    QVariant readEntry(const QString &key, const QVariant &aDefault) const;

    //@{
    // Stores value under key; sync() writes it to the file.
    void writeEntry(const QString &key, const QString &value);
    void writeEntry(const QString &key, const char *value);
    void writeEntry(const QString &key, int value);
    void writeEntry(const QString &key, qint64 value);
    void writeEntry(const QString &key, bool value);
    void writeEntry(const QString &key, double value);
    void writeEntry(const QString &key, const QStringList &value);
    void writeEntry(const QString &key, const QByteArray &value);
    void writeEntry(const QString &key, const QSize &value);
    void writeEntry(const QString &key, const QPoint &value);
    void writeEntry(const QString &key, const QRect &value);
    //@}
    // Stores value under key in the text form of its type.
    void writeEntry(const QString &key, const QVariant &value);

    // Other integer types (qsizetype, unsigned, ...) go through qint64; a
    // stored value outside T's range reads as the default.
    template<typename T, typename = std::enable_if_t<IsOtherInteger<T>::value>>
    T readEntry(const QString &key, T aDefault) const
    {
        const qint64 value = readEntry(key, qint64(aDefault));
        return inRange<T>(value) ? T(value) : aDefault;
    }
    template<typename T, typename = std::enable_if_t<IsOtherInteger<T>::value>>
    // Stores an integer of another type under key.
    void writeEntry(const QString &key, T value)
    {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(qint64))
            writeEntry(key, QString::number(value));
        else
            writeEntry(key, qint64(value));
    }

    // XDG list syntax: "a;b\;c;" for {"a", "b;c"}, '\\' for a backslash, the
    // last ';' optional when reading.
    QStringList readXdgListEntry(const QString &key, const QStringList &aDefault = QStringList()) const;
    // Stores value under key in XDG list syntax.
    void writeXdgListEntry(const QString &key, const QStringList &value);

    // SharedConfig::sync() of the group's file.
    bool sync();

protected:
    // The group of that name nested in this one.
    ConfigGroup groupImpl(const QString &name) const override;

private:
    QSharedDataPointer<ConfigGroupPrivate> d;
};

#endif
