#ifndef LINTRAHOST_CONFIGFORMAT_P_H
#define LINTRAHOST_CONFIGFORMAT_P_H

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The text form of settings files:
//
//     key=value                 entries of the root group, before any header
//     [Group]
//     key=value
//     [Group][Child]            a group nested in "Group"
//
// Values are kept in their escaped file form, so that list syntaxes with
// escapes of their own (XDG lists) can be split before unescaping. Escapes:
// \\ \n \t \r, \s for a blank (written at the ends of a value), \xHH for NUL,
// for control characters in group names or where a reader skips blanks, and,
// in keys and group names, for '=', '[', ']' and '#'. Other control
// characters and trailing blanks of a value are read as they stand.
namespace ConfigFormat {

using GroupPath = QStringList; // empty: the root group
using EntryMap = QMap<QString, QString>; // key -> escaped value
using GroupMap = QMap<GroupPath, EntryMap>;

struct ParseResult
{
    GroupMap groups;
    int damagedLines = 0;
    int firstDamagedLine = 0;
};

ParseResult parse(const QByteArray &data);
QByteArray serialize(const GroupMap &groups);

QString escapeValue(QStringView value);
QString unescape(QStringView text); // of a value
QString unescapeName(QStringView text); // of a key or group name
QByteArray unescapeToBytes(QStringView text);

// Lists: items separated by sep, with \<sep> for a literal separator. A
// separator at the end is optional, so it is written only when it is needed to
// keep an empty last item (always, when alwaysTerminate is set).
QStringList splitList(QStringView raw, QChar sep);
QString joinList(const QStringList &items, QChar sep, bool alwaysTerminate);

bool startsWith(const GroupPath &path, const GroupPath &prefix);

} // namespace ConfigFormat

#endif
