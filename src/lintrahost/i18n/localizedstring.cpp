/*
 * Keeps a catalog name, a source text and its arguments together and asks gettext for the
 * translation only when toString() is called. The lookup goes through translate(), which binds the
 * catalog to its folder on first use. The arguments are filled in afterwards, because the catalog
 * knows the text only with its placeholders still in it.
 */
#include "localizedstring.h"
#include "localizedstring_p.h"

#include "hostlibrary_p.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMutex>

#include <libintl.h>

namespace {

// The locale folder: $LINTRA_LOCALEDIR, else the one that sits beside this
// library as the install layout places it (the build tree mirrors that layout).
QByteArray localeDir()
{
    const QByteArray fromEnv = qgetenv("LINTRA_LOCALEDIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString libDir = HostLibrary::folder();
    if (!libDir.isEmpty()) {
        const QString dir = QDir::cleanPath(libDir + QLatin1Char('/') + QLatin1String(LINTRA_LOCALEDIR_FROM_LIBDIR));
        if (QFileInfo::exists(dir))
            return QFile::encodeName(dir);
    }
    // Reached when the folder beside the library cannot be told or does not exist.
    return QByteArray(LINTRA_INSTALL_PREFIX "/" LINTRA_INSTALL_LOCALEDIR);
}

void bindCatalog(const QByteArray &catalog)
{
    static QMutex mutex;
    static QHash<QByteArray, bool> bound;
    QMutexLocker locker(&mutex);
    if (bound.contains(catalog))
        return;
    bound.insert(catalog, true);
    // Worked out once, when the first catalog is bound: changing LINTRA_LOCALEDIR after that has
    // no effect.
    static const QByteArray dir = localeDir();
    bindtextdomain(catalog.constData(), dir.constData());
    // translate() decodes the result as UTF-8; without this, gettext would convert it to the
    // locale's character set.
    bind_textdomain_codeset(catalog.constData(), "UTF-8");
}

} // namespace

LocalizedString::LocalizedString()
    : d(new LocalizedStringPrivate)
{
}

LocalizedString::LocalizedString(const char *catalog, const char *text)
    : d(new LocalizedStringPrivate)
{
    d->catalog = catalog;
    d->text = text;
}

LocalizedString::LocalizedString(const LocalizedString &other) = default;
LocalizedString &LocalizedString::operator=(const LocalizedString &other) = default;
LocalizedString::~LocalizedString() = default;

bool LocalizedString::isEmpty() const
{
    return d->text.isEmpty();
}

LocalizedString LocalizedString::subs(const QString &argument) const
{
    LocalizedString copy(*this);
    // Non-const access through the shared pointer detaches the copy, so this object's arguments
    // stay as they are.
    copy.d->arguments.append(argument);
    return copy;
}

LocalizedString LocalizedString::subs(int argument) const
{
    return subs(QString::number(argument));
}

LocalizedString LocalizedString::subs(qlonglong argument) const
{
    return subs(QString::number(argument));
}

static QString fillIn(QString text, const QStringList &arguments)
{
    // Replace %1..%n in one pass, so that an argument containing "%2" is not
    // substituted again.
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            qsizetype j = i + 1;
            int number = 0;
            // Takes all the digits it can, so "%12" means argument 12, not argument 1 followed by
            // "2". Stopping once the number reaches 100 keeps it from overflowing.
            while (j < text.size() && text.at(j).isDigit() && number < 100)
                number = number * 10 + text.at(j++).digitValue();
            // A number without an argument stays in the text: with two arguments, "%3" and "%0"
            // are copied as they stand.
            if (number >= 1 && number <= arguments.size()) {
                result += arguments.at(number - 1);
                i = j - 1;
                continue;
            }
        }
        result += c;
    }
    return result;
}

QString LocalizedString::toString() const
{
    if (d->text.isEmpty())
        return QString();
    return fillIn(translate(d->catalog.constData(), d->text.constData()), d->arguments);
}

QString LocalizedString::untranslatedText() const
{
    return fillIn(QString::fromUtf8(d->text), d->arguments);
}

QString LocalizedString::translate(const char *catalog, const char *text)
{
    // gettext answers an empty text with the catalog's header entry, so an empty text must not
    // reach it.
    if (!text || !*text)
        return QString();
    if (!catalog || !*catalog)
        return QString::fromUtf8(text);
    bindCatalog(QByteArray(catalog));
    return QString::fromUtf8(dgettext(catalog, text));
}
