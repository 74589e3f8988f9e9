/*
 * Describes a plugin by its id, file and JSON metadata, and finds plugins in the plugin folders
 * through the shared PluginMetaDataCache. The constructor looks for one file and findPlugins()
 * lists a whole namespace; both take the folders in the order of pluginDirectories(), so an
 * earlier folder wins, and both call the cache's save() once their lookups are done. Names and
 * descriptions are translated each time they are asked for, so they follow a change of language
 * without a new search.
 */
#include "pluginmetadata.h"
#include "pluginmetadata_p.h"
#include "pluginmetadatacache_p.h"
#include "localizedstring.h"
#include "uilanguages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QLibrary>
#include <QtCore/QLibraryInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QSet>

namespace {

// An absolute LINTRA_PLUGIN_INSTALL_DIR is used as it is; a relative one is taken below the
// install prefix.
QString installPluginDirectory()
{
    const QString dir = QLatin1String(LINTRA_PLUGIN_INSTALL_DIR);
    if (QDir::isAbsolutePath(dir))
        return QDir::cleanPath(dir);
    return QDir::cleanPath(QLatin1String(LINTRA_INSTALL_PREFIX) + QLatin1Char('/') + dir);
}

// The candidates for a plugin path given with or without its suffix.
QStringList withSuffixes(const QString &path)
{
    // On Linux "textpart.so" is tried alone, while "textpart" is tried as given and then as
    // "textpart.so".
    if (QLibrary::isLibrary(path))
        return {path};
    return {path, path + QLatin1String(".so")};
}

} // namespace

PluginMetaData::PluginMetaData()
    : d(new PluginMetaDataPrivate)
{
}

PluginMetaData::PluginMetaData(const QString &pluginFile, Options options)
    : d(new PluginMetaDataPrivate)
{
    if (pluginFile.isEmpty())
        return;
    QStringList candidates;
    if (QDir::isAbsolutePath(pluginFile)) {
        // An absolute path bypasses the plugin folders.
        candidates = withSuffixes(QDir::cleanPath(pluginFile));
    } else {
        // Both spellings in one folder come before the next folder, so folder order outranks the
        // suffix.
        for (const QString &dir : pluginDirectories())
            candidates += withSuffixes(QDir::cleanPath(dir + QLatin1Char('/') + pluginFile));
    }
    PluginMetaDataCache &cache = PluginMetaDataCache::instance();
    for (const QString &candidate : std::as_const(candidates)) {
        const PluginMetaData found = cache.pluginForFile(candidate, options);
        // The first valid candidate wins. If there is none, this object keeps its empty id and
        // stays invalid.
        if (found.isValid()) {
            *this = found;
            break;
        }
    }
    cache.save();
}

PluginMetaData::PluginMetaData(const PluginMetaData &other) = default;
PluginMetaData &PluginMetaData::operator=(const PluginMetaData &other) = default;
PluginMetaData::~PluginMetaData() = default;

PluginMetaData PluginMetaData::fromJsonObject(const QJsonObject &metaData, const QString &pluginId,
                                              const QString &fileName)
{
    PluginMetaData md;
    md.d->pluginId = pluginId;
    md.d->fileName = fileName;
    md.d->rawData = metaData;
    // A missing key or one of the wrong type turns into an empty object or array here, which
    // leaves the plugin without MIME types.
    const QJsonArray types = metaData.value(QLatin1String("Plugin")).toObject().value(QLatin1String("MimeTypes")).toArray();
    QMimeDatabase db;
    for (const QJsonValue &v : types) {
        if (!v.isString())
            continue;
        const QString name = v.toString();
        md.d->mimeTypes.append(name);
        const QMimeType type = db.mimeTypeForName(name);
        // The database resolves aliases, so a differing name means that an alias was declared:
        // "application/x-pdf" also records "application/pdf". mimeTypes keeps the declared
        // spelling, and a name the database does not know is kept there too.
        if (type.isValid() && type.name() != name)
            md.d->canonicalAliases.append(type.name());
    }
    return md;
}

QStringList PluginMetaData::pluginDirectories()
{
    QStringList dirs;
    QSet<QString> seen;
    // A test run sees only the tree it tests, whatever is installed.
    if (qEnvironmentVariableIntValue("LINTRA_NO_INSTALLED_PLUGINS") != 0) {
        // Marking the installed folders as seen makes the loop below skip them, even where
        // libraryPaths() lists them.
        seen.insert(installPluginDirectory());
        seen.insert(QDir::cleanPath(QLibraryInfo::path(QLibraryInfo::PluginsPath)));
    }
    // The install folder is appended to the returned copy, not to the application's own paths.
    // Coming last, it yields to the library paths.
    const QStringList candidates = QCoreApplication::libraryPaths() << installPluginDirectory();
    for (const QString &dir : candidates) {
        const QString clean = QDir::cleanPath(dir);
        if (!clean.isEmpty() && !seen.contains(clean)) {
            seen.insert(clean);
            dirs.append(clean);
        }
    }
    return dirs;
}

QList<PluginMetaData> PluginMetaData::findPlugins(const QString &pluginNamespace,
                                                  std::function<bool(const PluginMetaData &)> filter,
                                                  Options options)
{
    PluginMetaDataCache &cache = PluginMetaDataCache::instance();
    QList<PluginMetaData> found;
    QSet<QString> ids;
    for (const QString &dir : pluginDirectories()) {
        const QString nsDir = pluginNamespace.isEmpty() ? dir : QDir::cleanPath(dir + QLatin1Char('/') + pluginNamespace);
        for (const PluginMetaData &md : cache.pluginsInDirectory(nsDir, options)) {
            // The first plugin with an id hides those with the same id in later folders. This is
            // settled before the filter runs, so a plugin that the filter rejects still hides the
            // later ones.
            if (ids.contains(md.pluginId()))
                continue;
            ids.insert(md.pluginId());
            found.append(md);
        }
    }
    cache.save();
    // The filter runs without the cache held: it may look for plugins itself.
    if (filter)
        found.removeIf([&filter](const PluginMetaData &md) { return !filter(md); });
    return found;
}

bool PluginMetaData::isValid() const
{
    // The id alone decides: metadata with a file name but an empty id is invalid.
    return !d->pluginId.isEmpty();
}

QString PluginMetaData::pluginId() const
{
    return d->pluginId;
}

QString PluginMetaData::fileName() const
{
    return d->fileName;
}

// A text field of the "Plugin" object in the user's language.
static QString localizedField(const QJsonObject &raw, const QString &field)
{
    const QJsonObject plugin = raw.value(QLatin1String("Plugin")).toObject();
    const QString text = plugin.value(field).toString();
    if (text.isEmpty())
        return text;
    const QStringList languages = UiLanguages::languages();
    for (const QString &language : languages) {
        // "de_DE", then "de".
        for (const QString &name : {language, language.section(QLatin1Char('_'), 0, 0)}) {
            // A translation in the metadata takes precedence over the gettext catalog, and a less
            // wanted language found here still comes before that catalog.
            const QString localized = plugin.value(UiLanguages::localizedKey(field, name)).toString();
            if (!localized.isEmpty())
                return localized;
        }
    }
    // Without a translation domain the text is shown as the metadata has it.
    const QByteArray domain = plugin.value(QLatin1String("TranslationDomain")).toString().toUtf8();
    if (!domain.isEmpty())
        return LocalizedString::translate(domain.constData(), text.toUtf8().constData());
    return text;
}

QString PluginMetaData::name() const
{
    return localizedField(d->rawData, QStringLiteral("Name"));
}

QString PluginMetaData::description() const
{
    return localizedField(d->rawData, QStringLiteral("Description"));
}

QStringList PluginMetaData::mimeTypes() const
{
    return d->mimeTypes;
}

bool PluginMetaData::supportsMimeType(const QString &mimeType) const
{
    const QStringList &declared = d->mimeTypes;
    if (declared.isEmpty() || mimeType.isEmpty())
        return false;
    // An exact match needs no database lookup, and it is the one way a type unknown to the
    // database can be supported.
    if (declared.contains(mimeType))
        return true;
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(mimeType);
    if (!type.isValid())
        return false;
    // A plugin also supports the types derived from those it declares: one for "text/plain"
    // accepts "text/x-csrc", since that inherits from it, but one for "text/x-csrc" does not
    // accept "text/plain".
    QStringList accepted = type.allAncestors();
    accepted.prepend(type.name());
    for (const QString &name : declared) {
        if (accepted.contains(name))
            return true;
    }
    // A declared alias counts as its canonical type.
    for (const QString &name : std::as_const(d->canonicalAliases)) {
        if (accepted.contains(name))
            return true;
    }
    return false;
}

QJsonObject PluginMetaData::rawData() const
{
    return d->rawData;
}

bool PluginMetaData::operator==(const PluginMetaData &other) const
{
    // The MIME type lists are not compared, because fromJsonObject() derives them from rawData.
    return d->pluginId == other.d->pluginId && d->fileName == other.d->fileName
        && d->rawData == other.d->rawData;
}

QDebug operator<<(QDebug debug, const PluginMetaData &metaData)
{
    // Restores the caller's stream settings on return, since nospace() changes them.
    QDebugStateSaver saver(debug);
    debug.nospace() << "PluginMetaData(" << metaData.pluginId() << ", " << metaData.fileName() << ')';
    return debug;
}
