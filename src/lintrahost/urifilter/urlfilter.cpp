#include "urlfilter_p.h"

#include <LintraHost/localizedstring.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

// Schemes recognised without "//" after the colon; anything else needs "//"
// so that "gg:words" and "localhost:8080" stay with the other filters.
const char *const opaqueSchemes[] = {
    "about", "data", "geo", "help", "info", "javascript", "magnet", "mailto", "man",
    "news", "sip", "sms", "tel", "urn", "xmpp",
};

const char *const helpSchemes[] = {"help", "info", "man"};

// Never opened from typed or pasted text: it would run script in whatever page is shown.
const char *const blockedSchemes[] = {"javascript", "vbscript"};

template<size_t N>
bool listed(const char *const (&list)[N], const QString &scheme)
{
    for (const char *entry : list) {
        if (scheme == QLatin1String(entry))
            return true;
    }
    return false;
}

// The text of an address for a message, without what may be a password: the
// user information (up to the last "@" of the authority) is left out. When a
// ":" and an "@" remain past that point, as in "http://user:pass/word@host",
// there is no telling where a password ends, and a null string is returned.
QString withoutPassword(const QString &text)
{
    static const QRegularExpression schemePrefix(QStringLiteral("^[^:/?#]+://"));
    const QRegularExpressionMatch match = schemePrefix.match(text);
    if (!match.hasMatch())
        return text;
    const qsizetype start = match.capturedEnd();
    qsizetype end = start;
    while (end < text.size() && !QStringView(u"/?#").contains(text.at(end)))
        ++end;
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'), end - 1);
    const QString rest = text.mid(at >= start ? at + 1 : start);
    const qsizetype laterAt = rest.indexOf(QLatin1Char('@'));
    if (laterAt >= 0 && rest.left(laterAt).contains(QLatin1Char(':')))
        return QString();
    return text.left(start) + rest;
}

QString invalidAddressMessage(const QString &text)
{
    const QString shown = withoutPassword(text);
    if (shown.isNull())
        return LocalizedString::translate("lintra6", "The address is not valid.");
    return LocalizedString("lintra6", "The address %1 is not valid.").subs(shown).toString();
}

QString homeOf(const QString &user)
{
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd *found = nullptr;
    const QByteArray name = user.toLocal8Bit();
    if (::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return QString();
    return QFile::decodeName(found->pw_dir);
}

} // namespace

UrlFilter::UrlFilter()
    : UriFilterPlugin(QStringLiteral("urlfilter"))
{
}

QString UrlFilter::expandTilde(const QString &text)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    const QString user = text.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : text.mid(slash);
    const QString home = user.isEmpty() ? QDir::homePath() : homeOf(user);
    if (home.isEmpty())
        return QString();
    return home + rest;
}

bool UrlFilter::filterUri(UriFilterData &data) const
{
    const QString text = data.typedString().trimmed();
    if (text.isEmpty())
        return false;

    if (text.startsWith(QLatin1Char('/')))
        return filterLocalPath(data, text);
    if (text.startsWith(QLatin1Char('~'))) {
        const QString path = expandTilde(text);
        if (path.isNull())
            return false;
        return filterLocalPath(data, path);
    }
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(text);
        if (!url.isValid() || !url.isLocalFile()) {
            setError(data, invalidAddressMessage(text));
            return true;
        }
        return filterLocalPath(data, url.toLocalFile());
    }
    if (filterSchemeUrl(data, text))
        return true;
    if (data.checkForExecutables())
        return filterCommand(data, text);
    return false;
}

bool UrlFilter::filterLocalPath(UriFilterData &data, const QString &path) const
{
    const QString clean = QDir::cleanPath(path);
    const QFileInfo info(clean);
    const QUrl url = QUrl::fromLocalFile(clean);
    if (!info.exists()) {
        // With the executables check on, "/usr/bin/tool --flag" is a command line.
        if (data.checkForExecutables() && filterCommand(data, path))
            return true;
        setError(data, LocalizedString("lintra6", "The file or folder %1 does not exist.").subs(clean).toString(), url);
        return true;
    }
    if (info.isDir())
        setResult(data, UriFilterData::LocalDir, url);
    else if (data.checkForExecutables() && info.isFile() && info.isExecutable())
        setResult(data, UriFilterData::Executable, url);
    else
        setResult(data, UriFilterData::LocalFile, url);
    return true;
}

bool UrlFilter::filterCommand(UriFilterData &data, const QString &text) const
{
    static const QRegularExpression firstWord(QStringLiteral("^(\\S+)(?:\\s+(.*))?$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = firstWord.match(text);
    if (!match.hasMatch())
        return false;
    const QString program = match.captured(1);
    QString executable;
    if (program.startsWith(QLatin1Char('/'))) {
        const QFileInfo info(program);
        if (info.isFile() && info.isExecutable())
            executable = info.absoluteFilePath();
    } else if (!program.contains(QLatin1Char('/'))) {
        executable = QStandardPaths::findExecutable(program);
    }
    if (executable.isEmpty())
        return false;
    const QString arguments = match.captured(2).trimmed();
    setResult(data, arguments.isEmpty() ? UriFilterData::Executable : UriFilterData::Shell,
              QUrl::fromLocalFile(executable));
    record(data).arguments = arguments;
    return true;
}

bool UrlFilter::filterSchemeUrl(UriFilterData &data, const QString &text) const
{
    static const QRegularExpression schemePrefix(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(//)?"));
    const QRegularExpressionMatch match = schemePrefix.match(text);
    if (!match.hasMatch())
        return false;
    const QString scheme = match.captured(1).toLower();
    const bool hierarchical = match.capturedLength(2) > 0;
    if (!hierarchical && !listed(opaqueSchemes, scheme))
        return false;

    if (listed(blockedSchemes, scheme)) {
        setResult(data, UriFilterData::Blocked, QUrl());
        return true;
    }
    const QUrl url(text, QUrl::TolerantMode);
    const bool needsHost = hierarchical && scheme != QLatin1String("file");
    if (!url.isValid() || (needsHost && url.host().isEmpty())) {
        setError(data, invalidAddressMessage(text));
        return true;
    }
    setResult(data, listed(helpSchemes, scheme) ? UriFilterData::Help : UriFilterData::NetProtocol, url);
    return true;
}
