/*
 * Turns typed text into a web search: "gg:blue sky" goes to the engine with that key, other text
 * to the default one. The data is written only once a valid URL is at hand, so a false return
 * leaves no partial result.
 */
#include "websearchfilter_p.h"

#include "websearchengines_p.h"

#include <QtCore/QRegularExpression>

WebSearchFilter::WebSearchFilter()
    : UriFilterPlugin(QStringLiteral("websearchfilter"))
{
}

bool WebSearchFilter::filterUri(UriFilterData &data) const
{
    const QString text = data.typedString().trimmed();
    if (text.isEmpty())
        return false;

    const WebSearchEngines table = WebSearchEngines::load();
    const WebSearchEngine *engine = nullptr;
    QString words = text;
    // The key cannot contain a colon, so "gg:a:b" splits into "gg" and "a:b".
    static const QRegularExpression keyword(QStringLiteral("^([A-Za-z0-9_+-]+):(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = keyword.match(text);
    if (match.hasMatch())
        engine = table.engineForKey(match.captured(1));
    // With an unknown key, as in "foo:bar", the whole text goes to the default engine.
    if (engine) {
        words = match.captured(2).trimmed();
        if (words.isEmpty())
            return false;
    } else {
        engine = table.defaultEngine();
        if (!engine)
            return false;
    }

    const QUrl url = engine->queryUrl(words);
    if (!url.isValid())
        return false;
    setResult(data, UriFilterData::NetProtocol, url);
    record(data).searchTerm = words;
    record(data).searchProvider = engine->name;
    return true;
}
