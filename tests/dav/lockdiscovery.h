#ifndef LOCKDISCOVERY_H
#define LOCKDISCOVERY_H

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

// What curl sees of the locks on url: the captures of pattern (its first
// group) in the server's lockdiscovery, in order, without repeats.
inline QStringList lockDiscovery(const QUrl &url, const QRegularExpression &pattern)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), {"-s", "-X", "PROPFIND", "-H", "Depth: 0", "--data",
                                        "<?xml version=\"1.0\"?><D:propfind xmlns:D=\"DAV:\"><D:prop>"
                                        "<D:lockdiscovery/></D:prop></D:propfind>",
                                        url.toString()});
    curl.waitForFinished(10000);
    const QString answer = QString::fromUtf8(curl.readAllStandardOutput());
    QStringList found;
    for (auto it = pattern.globalMatch(answer); it.hasNext();)
        found << it.next().captured(1);
    found.removeDuplicates();
    return found;
}

// The tokens of the locks on url.
inline QStringList lockTokens(const QUrl &url)
{
    static const QRegularExpression token(QStringLiteral("(opaquelocktoken:[0-9a-f-]+)"));
    return lockDiscovery(url, token);
}

// The owners of the locks on url.
inline QStringList lockOwners(const QUrl &url)
{
    static const QRegularExpression owner(QStringLiteral("<(?:\\w+:)?owner[^>]*>([^<]*)</"));
    return lockDiscovery(url, owner);
}

#endif
