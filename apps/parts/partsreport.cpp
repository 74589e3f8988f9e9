/*
 * Finds the parts for a MIME type once, in the constructor, and copies what is shown of each into
 * plain rows. The text table and the JSON object are then built from those same rows and do no
 * further lookup, so the two forms agree. The rows keep the order the loader gave, and that order
 * is the ranking.
 */
#include "partsreport.h"

#include <LintraHost/localizedstring.h>

#include <QtCore/QJsonArray>
#include <QtCore/QMetaEnum>

using namespace Lintra;

namespace {

// Walks the enum's registered keys instead of a list written here, so a capability added to the
// enum appears under its own name with no change to this function. The names come in the order of
// the enum.
QStringList capabilityNames(PartCapabilities capabilities)
{
    QStringList names;
    const QMetaEnum e = QMetaEnum::fromType<PartCapability>();
    for (int i = 0; i < e.keyCount(); ++i) {
        if (capabilities.testFlag(PartCapability(e.value(i))))
            names.append(QString::fromLatin1(e.key(i)));
    }
    return names;
}

// PartsReport is not a QObject, so no inherited tr() hides this one inside its methods.
QString tr(const char *text)
{
    return LocalizedString::translate("lintra6", text);
}

} // namespace

// m_list is kept after the rows are filled because text() and json() still need to know whether
// the user's associations decided the order, and from which file.
PartsReport::PartsReport(const QString &mimeType, const QString &source)
    : m_mimeType(mimeType)
    , m_source(source)
    , m_list(PartLoader::Private::findPartsForMimeType(mimeType))
{
    for (const PluginMetaData &md : std::as_const(m_list.parts)) {
        Row row;
        row.pluginId = md.pluginId();
        row.name = md.name();
        row.fileName = md.fileName();
        row.capabilities = capabilityNames(PartLoader::partCapabilities(md));
        // Measured against the requested type, so the same part can show another distance in a
        // report for another type.
        row.mimeDistance = PartLoader::Private::mimeTypeDistance(md, mimeType);
        row.preference = PartLoader::Private::initialPreference(md);
        m_rows.append(row);
    }
}

QString PartsReport::noPartMessage() const
{
    return LocalizedString("lintra6", "No part was found for the MIME type %1").subs(m_mimeType).toString();
}

QString PartsReport::text() const
{
    QString out;
    if (m_source.isEmpty())
        out += LocalizedString("lintra6", "MIME type: %1").subs(m_mimeType).toString();
    else
        out += LocalizedString("lintra6", "MIME type: %1 (of %2)").subs(m_mimeType).subs(m_source).toString();
    out += QLatin1Char('\n');
    if (m_list.fromUserAssociations) {
        out += LocalizedString("lintra6", "The user's part associations in %1 decided this list.")
                   .subs(m_list.associationsFile)
                   .toString();
        out += QLatin1Char('\n');
    }

    // The headings are the first row of the table, so they count towards the column widths, and
    // table.first() exists even without parts.
    QList<QStringList> table;
    table.append({QStringLiteral("#"), tr("Plugin id"), tr("Name"), tr("Capabilities"), tr("Distance"),
                  tr("Preference")});
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        // Ranks are counted from 1. Empty cells become "-" so that each column stays visibly
        // filled.
        table.append({QString::number(i + 1), row.pluginId, row.name.isEmpty() ? QStringLiteral("-") : row.name,
                      row.capabilities.isEmpty() ? QStringLiteral("-") : row.capabilities.join(QLatin1Char('|')),
                      QString::number(row.mimeDistance), QString::number(row.preference)});
    }
    // Each column is as wide as its longest cell. With "Plugin id" (9) above "viewerpart" (10) the
    // width is 10, and cells are padded to 12 to leave a gap of two.
    QList<qsizetype> widths(table.first().size(), 0);
    for (const QStringList &line : std::as_const(table)) {
        for (int c = 0; c < line.size(); ++c)
            widths[c] = qMax(widths[c], line.at(c).size());
    }
    for (const QStringList &line : std::as_const(table)) {
        QString text;
        // The last column is not padded, so lines carry no padding at their end.
        for (int c = 0; c < line.size(); ++c)
            text += c + 1 < line.size() ? line.at(c).leftJustified(widths[c] + 2) : line.at(c);
        out += text + QLatin1Char('\n');
    }
    return out;
}

// Unlike the table, this keeps raw values: an empty name stays an empty string and capabilities
// stay an array. The keys are not translated, so programs can rely on them.
QJsonObject PartsReport::json() const
{
    QJsonArray parts;
    for (const Row &row : m_rows) {
        parts.append(QJsonObject{
            {QStringLiteral("pluginId"), row.pluginId},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("fileName"), row.fileName},
            {QStringLiteral("capabilities"), QJsonArray::fromStringList(row.capabilities)},
            {QStringLiteral("mimeDistance"), row.mimeDistance},
            {QStringLiteral("preference"), row.preference},
        });
    }
    QJsonObject root{
        {QStringLiteral("mimeType"), m_mimeType},
        {QStringLiteral("userAssociations"), m_list.fromUserAssociations},
        {QStringLiteral("parts"), parts},
    };
    // "source" and "associationsFile" are left out when they do not apply, so a reader must test
    // for the key and not for an empty value.
    if (!m_source.isEmpty())
        root.insert(QStringLiteral("source"), m_source);
    if (m_list.fromUserAssociations)
        root.insert(QStringLiteral("associationsFile"), m_list.associationsFile);
    return root;
}
