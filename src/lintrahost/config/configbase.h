#ifndef LINTRAHOST_CONFIGBASE_H
#define LINTRAHOST_CONFIGBASE_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QStringList>

class ConfigGroup;

// What holds groups of settings: a settings file (SharedConfig) or a group,
// whose groups are nested in it.
class LINTRAHOST_EXPORT ConfigBase
{
public:
    virtual ~ConfigBase();

    // The group of that name; it need not exist yet. On a settings file the
    // empty name is the root group, the entries before the first header.
    ConfigGroup group(const QString &name);
    // The group of that name, read-only; it need not exist.
    const ConfigGroup group(const QString &name) const;

    // Names of the groups that hold entries, directly or further down.
    virtual QStringList groupList() const = 0;
    // Whether a group of that name has entries.
    bool hasGroup(const QString &name) const;
    // Removes the group's entries and its nested groups.
    void deleteGroup(const QString &name);

protected:
    ConfigBase() = default;
    // Copies the base part of a settings object.
    ConfigBase(const ConfigBase &) = default;
    // Assigns the base part of a settings object.
    ConfigBase &operator=(const ConfigBase &) = default;

    // The group of that name; implemented by files and groups.
    virtual ConfigGroup groupImpl(const QString &name) const = 0;
};

#endif
