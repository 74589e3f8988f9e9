#ifndef LINTRAHOST_WEBSEARCHENGINES_P_H
#define LINTRAHOST_WEBSEARCHENGINES_P_H

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

// A search engine: a URL template in which "\{@}" stands for the words
// searched for, percent-encoded as UTF-8 (a blank becomes "%20").
struct WebSearchEngine {
    QString id;
    QString name;
    QString queryTemplate;
    // Keywords that select the engine in "key:words".
    QStringList keys;

    QUrl queryUrl(const QString &words) const;
};

// The engines of the web-search filter: the built-in table with the
// settings of "lintraurifilterrc" applied (format in urifilter.h).
class WebSearchEngines
{
public:
    static QString placeholder() { return QStringLiteral("\\{@}"); }
    static QString settingsFile() { return QStringLiteral("lintraurifilterrc"); }

    // The built-in table with the settings applied, read now.
    static WebSearchEngines load();

    const WebSearchEngine *engineForKey(const QString &key) const;
    // Null when plain-text search is off or names no known engine.
    const WebSearchEngine *defaultEngine() const;

    QList<WebSearchEngine> engines;
    QString defaultId;
};

#endif
