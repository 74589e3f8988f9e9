#include "httpauth_p.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

#include <algorithm>
#include <cstring>

namespace Fetch::Detail::Http {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

bool isTokenChar(char c)
{
    return c > ' ' && c < 127 && !std::strchr("\"(),/:;<=>?@[\\]{}", c);
}

// Reads the challenges of a WWW-Authenticate value one item at a time: a
// scheme name, or a parameter "name=value" of the scheme before it.
class ChallengeReader
{
public:
    explicit ChallengeReader(const QByteArray &value)
        : m_value(value)
    {
    }

    // False at the end or on a value that cannot be read.
    bool next(QByteArray *scheme, QByteArray *name, QByteArray *paramValue)
    {
        skipSeparators();
        if (m_pos >= m_value.size())
            return false;
        const QByteArray token = readToken();
        if (token.isEmpty())
            return false;
        skipSpaces();
        if (m_pos < m_value.size() && m_value.at(m_pos) == '=') {
            // A parameter, or the token68 form of a scheme ("abc==").
            ++m_pos;
            skipSpaces();
            if (m_pos < m_value.size() && m_value.at(m_pos) == '"')
                *paramValue = readQuoted();
            else
                *paramValue = readToken();
            *name = token.toLower();
            scheme->clear();
            return !m_broken;
        }
        *scheme = token.toLower();
        name->clear();
        paramValue->clear();
        return true;
    }

private:
    void skipSpaces()
    {
        while (m_pos < m_value.size() && isSpace(m_value.at(m_pos)))
            ++m_pos;
    }
    void skipSeparators()
    {
        while (m_pos < m_value.size() && (isSpace(m_value.at(m_pos)) || m_value.at(m_pos) == ','))
            ++m_pos;
    }
    QByteArray readToken()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_value.size() && isTokenChar(m_value.at(m_pos)))
            ++m_pos;
        return m_value.mid(start, m_pos - start);
    }
    QByteArray readQuoted()
    {
        QByteArray out;
        ++m_pos; // the opening quote
        while (m_pos < m_value.size()) {
            const char c = m_value.at(m_pos++);
            if (c == '"')
                return out;
            if (c == '\\' && m_pos < m_value.size())
                out += m_value.at(m_pos++);
            else
                out += c;
        }
        m_broken = true; // no closing quote
        return out;
    }

    QByteArray m_value;
    qsizetype m_pos = 0;
    bool m_broken = false;
};

struct Entry {
    QString user;
    QString password;
};

QString keyOf(const QUrl &url, const QString &realm)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    // The realm is compared as the server sent it; the NUL cannot be in a host.
    return scheme + QLatin1Char('\0') + url.host().toLower() + QLatin1Char('\0') + QString::number(port)
        + QLatin1Char('\0') + realm;
}

QMutex cacheMutex;
QHash<QString, Entry> &entries()
{
    static QHash<QString, Entry> table;
    return table;
}

} // namespace

Challenge pickChallenge(const QByteArray &value)
{
    // Each challenge with its parameters, in the order given.
    struct Offer {
        QByteArray scheme;
        QHash<QByteArray, QByteArray> params;
    };
    QList<Offer> offers;
    ChallengeReader reader(value);
    QByteArray scheme, name, paramValue;
    while (reader.next(&scheme, &name, &paramValue)) {
        if (!scheme.isEmpty())
            offers.append({scheme, {}});
        else if (!offers.isEmpty())
            offers.last().params.insert(name, paramValue);
    }

    Challenge best;
    int bestRank = 0;
    for (const Offer &offer : std::as_const(offers)) {
        // Parameters go back into a request header (libcurl builds it) and
        // into the dialog: a control character could break the header's lines.
        const bool clean = std::none_of(offer.params.cbegin(), offer.params.cend(), [](const QByteArray &v) {
            return std::any_of(v.cbegin(), v.cend(), [](char ch) { return uchar(ch) < 0x20 || uchar(ch) == 0x7f; });
        });
        if (!clean)
            continue;
        Challenge c;
        c.realm = QString::fromUtf8(offer.params.value("realm"));
        int rank = 0;
        if (offer.scheme == "basic") {
            c.scheme = Challenge::Basic;
            rank = 1;
        } else if (offer.scheme == "ntlm") {
            c.scheme = Challenge::Ntlm;
            rank = 2;
        } else if (offer.scheme == "digest" && offer.params.contains("nonce")) {
            c.scheme = Challenge::Digest;
            bool qopAuth = false;
            const QList<QByteArray> qops = offer.params.value("qop").split(',');
            for (const QByteArray &qop : qops)
                qopAuth = qopAuth || qop.trimmed().toLower() == "auth";
            // Without "auth" a qop list asks for what libcurl does not do (auth-int).
            const bool qopOk = qopAuth || !offer.params.contains("qop");
            const QByteArray algorithm = offer.params.value("algorithm", "MD5").toUpper();
            if (qopOk && (algorithm == "SHA-256" || algorithm == "SHA-256-SESS" || algorithm == "SHA-512-256"
                          || algorithm == "SHA-512-256-SESS" || algorithm == "MD5" || algorithm == "MD5-SESS"))
                rank = 3;
        }
        if (rank > bestRank) {
            best = c;
            bestRank = rank;
        }
    }
    return best;
}

namespace CredentialCache {

bool lookup(const QUrl &url, const QString &realm, QString *user, QString *password)
{
    QMutexLocker lock(&cacheMutex);
    const auto it = entries().constFind(keyOf(url, realm));
    if (it == entries().constEnd())
        return false;
    *user = it->user;
    *password = it->password;
    return true;
}

void store(const QUrl &url, const QString &realm, const QString &user, const QString &password)
{
    QMutexLocker lock(&cacheMutex);
    entries().insert(keyOf(url, realm), Entry{user, password});
}

void remove(const QUrl &url, const QString &realm, const QString &user, const QString &password)
{
    QMutexLocker lock(&cacheMutex);
    const auto it = entries().find(keyOf(url, realm));
    if (it != entries().end() && it->user == user && it->password == password)
        entries().erase(it);
}

void clear()
{
    QMutexLocker lock(&cacheMutex);
    entries().clear();
}

} // namespace CredentialCache

} // namespace Fetch::Detail::Http
