/*
 * Works out the user's languages from the messages locale and LANGUAGE, and installs a Qt
 * translator for each one that has a qtbase catalog. This happens first at application startup; a
 * later call removes the translators of the previous one, which a process-wide list remembers,
 * before it installs the new set.
 */
#include "uilanguages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QTranslator>

#include <clocale>

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"; empty for C and POSIX.
QString normalized(const QByteArray &name)
{
    QByteArray base = name;
    for (const char separator : {'.', '@'}) {
        const qsizetype cut = base.indexOf(separator);
        if (cut >= 0)
            base.truncate(cut);
    }
    if (base.isEmpty() || base == "C" || base == "POSIX")
        return QString();
    return QString::fromLatin1(base);
}

// The pointers are guarded because the application object owns the translators: once it is
// destroyed, the entries turn null instead of dangling.
QList<QPointer<QTranslator>> &installed()
{
    static QList<QPointer<QTranslator>> list;
    return list;
}

void installAtStart()
{
    UiLanguages::installQtCatalogs();
}

} // namespace

// Qt runs this while it constructs the application object, or at once if that object already
// exists when this library is loaded.
Q_COREAPP_STARTUP_FUNCTION(installAtStart)

QStringList UiLanguages::languages()
{
    // What gettext itself consults: the messages category as set by the
    // application object from the environment.
    const char *current = std::setlocale(LC_MESSAGES, nullptr);
    // Copied, since a later setlocale() call may overwrite the string it returned.
    const QByteArray locale = current ? QByteArray(current) : QByteArray();
    // gettext ignores LANGUAGE under "C" and "POSIX", not under "C.UTF-8".
    if (locale.isEmpty() || locale == "C" || locale == "POSIX")
        return {};
    QStringList result;
    const QList<QByteArray> wanted = qgetenv("LANGUAGE").split(':');
    for (const QByteArray &entry : wanted) {
        // Empty parts, "C" and repeats drop out: "de_DE.UTF-8::C:de" gives "de_DE" and "de".
        const QString name = normalized(entry);
        if (!name.isEmpty() && !result.contains(name))
            result.append(name);
    }
    // Without a usable entry in LANGUAGE the locale itself counts. "C.UTF-8" gets this far but
    // normalizes to nothing, so the list can still be empty.
    if (result.isEmpty() && !normalized(locale).isEmpty())
        result.append(normalized(locale));
    return result;
}

QString UiLanguages::qtCatalogFolder()
{
    const QString fromEnv = qEnvironmentVariable("LINTRA_QT_TRANSLATIONS");
    return fromEnv.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : fromEnv;
}

QStringList UiLanguages::installQtCatalogs()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return {};
    for (const QPointer<QTranslator> &old : std::as_const(installed())) {
        if (old) {
            QCoreApplication::removeTranslator(old);
            delete old.data();
        }
    }
    installed().clear();

    const QStringList wanted = languages();
    const QString folder = qtCatalogFolder();
    QStringList found;
    // Qt asks the translator installed last first: install the most wanted
    // language last.
    for (auto it = wanted.crbegin(); it != wanted.crend(); ++it) {
        auto *translator = new QTranslator(app);
        // "qtbase_de_DE" falls back to "qtbase_de".
        if (!translator->load(QLatin1String("qtbase_") + *it, folder)) {
            delete translator;
            continue;
        }
        QCoreApplication::installTranslator(translator);
        installed().append(translator);
        // Prepending undoes the backward walk: for "de_DE" and "fr", "fr" is installed first and
        // "de_DE" last, yet the result lists "de_DE" first.
        found.prepend(*it);
    }
    return found;
}

QString UiLanguages::localizedKey(const QString &field, const QString &language)
{
    return field + QLatin1Char('[') + language + QLatin1Char(']');
}
