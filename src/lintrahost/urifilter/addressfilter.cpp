#include "addressfilter_p.h"

#include <QtCore/QRegularExpression>

#include <arpa/inet.h>

namespace {

// A numeric IPv4 or IPv6 address, checked by the C library rather than
// Qt's network module, which the host loads only for transfers.
bool isAddress(int family, const QString &host)
{
    unsigned char buffer[sizeof(struct in6_addr)];
    return inet_pton(family, host.toLatin1().constData(), buffer) == 1;
}

// Top-level domains that make "name.tld" an address even without "www.", a
// path or a port. Country codes that are also common file suffixes (md, pl,
// py, rs, sh, so, cc ...) are left out: "readme.md" is a file name, not a site.
const char *const knownTopLevelDomains[] = {
    "app", "at", "au", "be", "biz", "br", "ca", "ch", "cn", "com", "cz", "de", "dev", "dk", "edu",
    "es", "eu", "fi", "fr", "gov", "info", "int", "io", "it", "jp", "mil", "name", "net", "nl",
    "no", "nz", "org", "pro", "ru", "se", "uk", "us",
};

bool isKnownTopLevelDomain(const QString &label)
{
    for (const char *tld : knownTopLevelDomains) {
        if (label.compare(QLatin1String(tld), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isHostLabel(const QString &label)
{
    if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : label) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

bool isTopLevelLabel(const QString &label)
{
    if (label.startsWith(QLatin1String("xn--"), Qt::CaseInsensitive))
        return true;
    if (label.size() < 2)
        return false;
    for (const QChar c : label) {
        if (!c.isLetter())
            return false;
    }
    return true;
}

bool isPort(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    return digits.match(text).hasMatch() && text.toInt() <= 65535;
}

} // namespace

AddressFilter::AddressFilter()
    : UriFilterPlugin(QStringLiteral("addressfilter"))
{
}

bool AddressFilter::filterUri(UriFilterData &data) const
{
    const QString text = data.typedString().trimmed();
    if (text.isEmpty() || text.contains(QLatin1String("://")))
        return false;
    for (const QChar c : text) {
        if (c.isSpace())
            return false;
    }

    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    const QString authority = end < 0 ? text : text.left(end);
    const bool hasRest = end >= 0;
    // "ann@example.org" is a mail address, not a site.
    if (authority.isEmpty() || authority.contains(QLatin1Char('@')))
        return false;

    QString host;
    QString port;
    bool hasPort = false;
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = authority.mid(1, close - 1);
        const QString after = authority.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                return false;
            port = after.mid(1);
            hasPort = true;
        }
        if (!isAddress(AF_INET6, host))
            return false;
    } else {
        const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
        host = colon < 0 ? authority : authority.left(colon);
        if (colon >= 0) {
            port = authority.mid(colon + 1);
            hasPort = true;
        }
    }
    if (hasPort && !isPort(port))
        return false;

    if (!authority.startsWith(QLatin1Char('['))) {
        static const QRegularExpression ipv4(QStringLiteral("^[0-9]+(\\.[0-9]+){3}$"));
        const bool isIpv4 = ipv4.match(host).hasMatch();
        if (isIpv4) {
            if (!isAddress(AF_INET, host))
                return false;
        } else {
            const QStringList labels = host.split(QLatin1Char('.'));
            for (const QString &label : labels) {
                if (!isHostLabel(label))
                    return false;
            }
            if (labels.size() == 1) {
                // A bare word is an address only with a port; alone it is
                // left to the host-name filter, which asks the resolver.
                if (!hasPort)
                    return false;
            } else {
                const QString &tld = labels.last();
                if (!isTopLevelLabel(tld))
                    return false;
                const bool www = labels.first().compare(QLatin1String("www"), Qt::CaseInsensitive) == 0;
                if (!www && !hasPort && !hasRest && !isKnownTopLevelDomain(tld))
                    return false;
            }
        }
    }

    const QUrl url(QStringLiteral("http://") + text, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    setResult(data, UriFilterData::NetProtocol, url);
    return true;
}
