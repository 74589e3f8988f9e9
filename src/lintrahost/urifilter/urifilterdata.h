#ifndef LINTRAHOST_URIFILTERDATA_H
#define LINTRAHOST_URIFILTERDATA_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

class QDebug;
class UriFilterDataPrivate;
class UriFilterPlugin;

// One request to the URI filter service: the text a user typed or pasted, and
// after a successful UriFilter::filterUri() what it was turned into. The
// record can be filtered again; each run starts from the typed text and
// clears the previous result. Implicitly shared.
class LINTRAHOST_EXPORT UriFilterData
{
public:
    // What a filtered text stands for. The numbers are fixed.
    enum UriTypes {
        NetProtocol = 0, // a URL to open (http, ftp, mailto, ...)
        LocalFile = 1, // an existing local file
        LocalDir = 2, // an existing local folder
        Executable = 3, // a program found on disk (only with the executables check on)
        Help = 4, // a help page (man:, info:, help:)
        Shell = 5, // a program with arguments (only with the executables check on)
        Blocked = 6, // a URL that is never opened from typed text (javascript:)
        Error = 7, // the text names something that is not there; see errorMsg()
        Unknown = 8, // not filtered (yet)
    };

    UriFilterData();
    // A request to filter text.
    explicit UriFilterData(const QString &text);
    // A copy that shares other's record.
    UriFilterData(const UriFilterData &other);
    // Makes this a copy of other.
    UriFilterData &operator=(const UriFilterData &other);
    ~UriFilterData();

    // Sets the text to filter and clears any earlier result.
    void setData(const QString &text);
    // The text to filter, as given.
    QString typedString() const;

    // Whether bare program names and command lines are recognised as such
    // (Executable, Shell). On by default; text from a clipboard or from a
    // page should switch it off. Filters never run anything either way.
    void setCheckForExecutables(bool check);
    // Whether program names are recognised.
    bool checkForExecutables() const;

    // The result of the last successful run; Unknown and an empty URL before.
    UriTypes uriType() const;
    // What the text was turned into.
    QUrl uri() const;
    // For Error results: a sentence for the user.
    QString errorMsg() const;
    // For Shell results: the arguments after the program.
    QString arguments() const;
    // For web searches: the words searched for and the engine's name.
    QString searchTerm() const;
    // The name of the search engine of a web search.
    QString searchProvider() const;
    // The name of the filter that produced the result; empty before.
    QString filterName() const;

private:
    friend class UriFilterPlugin;
    friend class UriFilter;
    QSharedDataPointer<UriFilterDataPrivate> d;
};

LINTRAHOST_EXPORT QDebug operator<<(QDebug debug, const UriFilterData &data);

#endif
