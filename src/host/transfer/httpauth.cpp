/*
 * Answers HTTP authentication challenges. pickChallenge() splits a WWW-Authenticate value into
 * offers and ranks those it can answer; an Authorization then combines the chosen one with a user
 * and produces a header value for each request. Digest values depend on the method, the target and
 * a running count, so a value must be built anew for every request. Separately, a process-wide
 * table behind a mutex remembers credentials per server and realm.
 */
#include "httpauth_p.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QMutex>

#include <algorithm>
#include <cstring>

namespace Fetch::Detail::Http {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

// The characters of an HTTP token. The range test also keeps out NUL, which strchr would otherwise
// find as the end of its list, and bytes above ASCII, whether char is signed or not.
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
        // For Digest realm="a, b", nonce=x successive calls give the scheme "digest", then realm
        // with the value "a, b", then nonce with "x". The comma inside the quotes does not
        // separate anything, because readQuoted() consumes it.
        skipSeparators();
        if (m_pos >= m_value.size())
            return false;
        const QByteArray token = readToken();
        if (token.isEmpty())
            return false;
        skipSpaces();
        // Only the "=" tells a parameter from a scheme: in Basic realm="x" the token "Basic" is
        // followed by "r", so it is a scheme.
        if (m_pos < m_value.size() && m_value.at(m_pos) == '=') {
            // A parameter, or the token68 form of a scheme ("abc==").
            ++m_pos;
            skipSpaces();
            if (m_pos < m_value.size() && m_value.at(m_pos) == '"')
                *paramValue = readQuoted();
            else
                *paramValue = readToken();
            *name = token.toLower();
            // An empty scheme is how the caller recognises a parameter.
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
            // A backslash takes the next character literally, so an escaped quote does not end the
            // string.
            if (c == '\\' && m_pos < m_value.size())
                out += m_value.at(m_pos++);
            else
                out += c;
        }
        // Makes next() return false, so the damaged parameter is dropped and reading stops; what
        // was read earlier stays usable.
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
// Built on first use. It returns a reference to the shared table, so callers hold cacheMutex for
// as long as they use it or an iterator into it.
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
        // Parameters belong to the latest scheme; those before any scheme are ignored, and a
        // repeated name keeps its last value.
        if (!scheme.isEmpty())
            offers.append({scheme, {}});
        else if (!offers.isEmpty())
            offers.last().params.insert(name, paramValue);
    }

    Challenge best;
    int bestRank = 0;
    for (const Offer &offer : std::as_const(offers)) {
        // Parameters go back into a request header and into the dialog: a
        // control character could break the header's lines.
        const bool clean = std::none_of(offer.params.cbegin(), offer.params.cend(), [](const QByteArray &v) {
            return std::any_of(v.cbegin(), v.cend(), [](char ch) { return uchar(ch) < 0x20 || uchar(ch) == 0x7f; });
        });
        if (!clean)
            continue;
        Challenge c;
        c.realm = QString::fromUtf8(offer.params.value("realm"));
        // Rank 0 means that the offer cannot be answered: an unknown scheme, a Digest without a
        // nonce, or an unsupported algorithm or qop.
        int rank = 0;
        if (offer.scheme == "basic") {
            c.scheme = Challenge::Basic;
            rank = 1;
        } else if (offer.scheme == "digest" && offer.params.contains("nonce")) {
            c.scheme = Challenge::Digest;
            c.nonce = offer.params.value("nonce");
            c.opaque = offer.params.value("opaque");
            // A server that names no algorithm means MD5.
            c.algorithm = offer.params.value("algorithm", "MD5");
            c.stale = offer.params.value("stale").toLower() == "true";
            c.userhash = offer.params.value("userhash").toLower() == "true";
            // The value is itself a list: "auth,auth-int" sets qopAuth through its first item.
            const QList<QByteArray> qops = offer.params.value("qop").split(',');
            for (const QByteArray &qop : qops)
                c.qopAuth = c.qopAuth || qop.trimmed().toLower() == "auth";
            // Without "auth" a qop list asks for what is not done here (auth-int).
            const bool qopOk = c.qopAuth || !offer.params.contains("qop");
            // Upper case is for the comparison only; the challenge keeps the server's spelling,
            // which value() sends back.
            const QByteArray algorithm = c.algorithm.toUpper();
            if (qopOk && (algorithm == "SHA-256" || algorithm == "SHA-256-SESS"))
                rank = 3;
            else if (qopOk && (algorithm == "MD5" || algorithm == "MD5-SESS"))
                rank = 2;
        }
        // Strictly greater, so the first of two equally strong offers wins.
        if (rank > bestRank) {
            best = c;
            bestRank = rank;
        }
    }
    return best;
}

namespace {

QByteArray hashHex(const QByteArray &algorithm, const QByteArray &data)
{
    const auto kind = algorithm.toUpper().startsWith("SHA-256") ? QCryptographicHash::Sha256 : QCryptographicHash::Md5;
    return QCryptographicHash::hash(data, kind).toHex();
}

// Reverses readQuoted(): a"b becomes "a\"b", which keeps the value from ending its own quotes
// early.
QByteArray quoted(const QByteArray &value)
{
    QByteArray out = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

} // namespace

void Authorization::set(const Challenge &challenge, const QString &user, const QString &password)
{
    m_challenge = challenge;
    m_user = user;
    m_password = password;
    m_count = 0;
}

void Authorization::renew(const Challenge &challenge)
{
    m_challenge = challenge;
    // The count belongs to the nonce: the first request with a new one must be number 1 again.
    m_count = 0;
}

QByteArray Authorization::value(const QByteArray &method, const QByteArray &target)
{
    // Every scheme but Basic is treated as Digest below, so call this only while isSet() is true.
    if (m_challenge.scheme == Challenge::Basic)
        return "Basic " + (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64();

    const Challenge &c = m_challenge;
    const QByteArray user = m_user.toUtf8();
    const QByteArray realm = c.realm.toUtf8();
    const QByteArray cnonce = QByteArray::number(QRandomGenerator::system()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    // Eight hex digits, counted up before use: the first request sends 00000001, the 26th
    // 0000001a.
    const QByteArray count = QByteArray::number(++m_count, 16).rightJustified(8, '0');
    QByteArray ha1 = hashHex(c.algorithm, user + ':' + realm + ':' + m_password.toUtf8());
    if (c.algorithm.toUpper().endsWith("-SESS"))
        ha1 = hashHex(c.algorithm, ha1 + ':' + c.nonce + ':' + cnonce);
    // The target is hashed exactly as given and repeated as uri, so it must match the request line
    // byte for byte.
    const QByteArray ha2 = hashHex(c.algorithm, method + ':' + target);
    // With qop the hash also covers the count and the client nonce, so these same values must be
    // sent below. Without it the older, shorter form applies.
    const QByteArray response = c.qopAuth
        ? hashHex(c.algorithm, ha1 + ':' + c.nonce + ':' + count + ':' + cnonce + ":auth:" + ha2)
        : hashHex(c.algorithm, ha1 + ':' + c.nonce + ':' + ha2);

    QByteArray out = "Digest ";
    const bool plainUser = std::all_of(user.cbegin(), user.cend(), [](char ch) { return ch >= 0x20 && ch < 0x7f; });
    // Hides the name in the header; the response is still computed from the plain name. Otherwise
    // a name outside printable ASCII goes out percent-encoded, "ä" as %C3%A4.
    if (c.userhash)
        out += "username=" + quoted(hashHex(c.algorithm, user + ':' + realm));
    else if (plainUser)
        out += "username=" + quoted(user);
    else // never raw: a line break in a name from a URL would end the header
        out += "username*=UTF-8''" + user.toPercentEncoding();
    out += ", realm=" + quoted(realm) + ", nonce=" + quoted(c.nonce) + ", uri=" + quoted(target);
    out += ", algorithm=" + c.algorithm + ", response=" + quoted(response);
    // Opaque is the server's own value and goes back unchanged.
    if (!c.opaque.isEmpty())
        out += ", opaque=" + quoted(c.opaque);
    if (c.qopAuth)
        out += ", qop=auth, nc=" + count + ", cnonce=" + quoted(cnonce);
    if (c.userhash)
        out += ", userhash=true";
    return out;
}

namespace CredentialCache {

// On a miss it returns false and leaves user and password untouched.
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

// Replaces an earlier entry for the same server and realm.
void store(const QUrl &url, const QString &realm, const QString &user, const QString &password)
{
    QMutexLocker lock(&cacheMutex);
    entries().insert(keyOf(url, realm), Entry{user, password});
}

void remove(const QUrl &url, const QString &realm, const QString &user, const QString &password)
{
    QMutexLocker lock(&cacheMutex);
    const auto it = entries().find(keyOf(url, realm));
    // Compared and erased under one lock, so no other thread can store a new password in between.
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
