#ifndef LINTRAHOST_URIFILTER_H
#define LINTRAHOST_URIFILTER_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QStringList>

#include <memory>

class UriFilterData;
class UriFilterPrivate;

// Turns what a user typed or pasted into something to open. The service has
// four built-in filters, tried in this order:
//
//   "urlfilter"       full URLs with a scheme ("https://example.org",
//                     "mailto:ann@example.org", "man:ls") and local paths
//                     (absolute, "~", "~user", "file:"). An existing path gives
//                     LocalFile or LocalDir; a missing one an Error result with
//                     a message. With the executables check on, also program
//                     names and command lines (Executable, Shell).
//   "addressfilter"   addresses without a scheme: "www.example.org",
//                     "example.org/path", "127.0.0.1:8080", "[::1]:80",
//                     "localhost:3000"; they become http URLs.
//   "hostnamefilter"  a single word that the local resolver knows as a host
//                     name ("intranet", "printer/status"); the lookup waits at
//                     most about a second and never blocks longer.
//   "websearchfilter" keyword searches ("gg:some words") and any other text,
//                     searched with the default engine.
//
// Search engines are URL templates in which "\{@}" stands for the words
// searched for, percent-encoded as UTF-8. Built in: "gg"/"google" (Google),
// "ddg"/"duckduckgo" (DuckDuckGo, the default) and "wp"/"wikipedia"
// (Wikipedia). The settings file "lintraurifilterrc" changes them:
//
//   [General]
//   DefaultSearchEngine=ddg          engine for text without a keyword;
//                                    empty switches that search off
//   [Engines][ex]                    one group per engine, named by its id
//   Name=Example
//   Query=https://search.example/?q=\{@}
//   Keys=ex,example                  default: the id
//   Hidden=true                      drops an engine, a built-in one too
//
// Filters only look at the text, the file system and the resolver; they never
// run a program. Obtain the service through self(); GUI thread.
class LINTRAHOST_EXPORT UriFilter
{
public:
    // The process-wide filter service.
    static UriFilter *self();

    // The names of all filters, in the order in which they are tried.
    QStringList pluginNames() const;

    // Runs the named filters, in the service's order, on data until one accepts
    // the text; true when one did, data then holds its result. Names that are
    // not filters are skipped. An empty list runs no filter and returns false.
    bool filterUri(UriFilterData &data, const QStringList &filters) const;

    ~UriFilter();

private:
    UriFilter();
    Q_DISABLE_COPY(UriFilter)
    std::unique_ptr<UriFilterPrivate> const d;
};

#endif
