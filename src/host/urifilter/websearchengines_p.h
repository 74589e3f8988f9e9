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

// The engines of the web-search filter: built in, and as set in the settings
// file "lintraurifilterrc":
//
//   [General]
//   DefaultSearchEngine=ddg          engine for text without a keyword;
//                                    empty switches that search off
//   [Engines][gg]                    one group per engine, named by its id
//   Name=Google
//   Query=https://www.google.com/search?q=\{@}
//   Keys=gg,google                   default: the id
//   Hidden=true                      drops an engine (a built-in one too)
//
// Built in: "gg"/"google" (Google), "ddg"/"duckduckgo" (DuckDuckGo, the default)
// and "wp"/"wikipedia" (Wikipedia).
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
