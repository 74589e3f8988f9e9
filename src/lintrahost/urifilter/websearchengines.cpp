/*
 * Builds the table of search engines and turns search words into a URL. load() starts from three
 * built-in engines, lays the settings groups over them and returns the table by value. The two
 * lookups scan that table in order and hand out pointers into it, which hold only while the table
 * lives and its list stays unchanged.
 */
#include "websearchengines_p.h"

#include <LintraHost/sharedconfig.h>

#include <algorithm>

QUrl WebSearchEngine::queryUrl(const QString &words) const
{
    // Encoded before it goes in, so that "&" or "#" in the words cannot end the query: "a&b"
    // becomes "a%26b".
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(words));
    QString text = queryTemplate;
    text.replace(WebSearchEngines::placeholder(), encoded);
    return QUrl(text, QUrl::TolerantMode);
}

WebSearchEngines WebSearchEngines::load()
{
    WebSearchEngines table;
    table.engines = {
        {QStringLiteral("ddg"), QStringLiteral("DuckDuckGo"), QStringLiteral("https://duckduckgo.com/?q=\\{@}"),
         {QStringLiteral("ddg"), QStringLiteral("duckduckgo")}},
        {QStringLiteral("gg"), QStringLiteral("Google"), QStringLiteral("https://www.google.com/search?q=\\{@}"),
         {QStringLiteral("gg"), QStringLiteral("google")}},
        {QStringLiteral("wp"), QStringLiteral("Wikipedia"),
         QStringLiteral("https://en.wikipedia.org/wiki/Special:Search?search=\\{@}"),
         {QStringLiteral("wp"), QStringLiteral("wikipedia")}},
    };

    const SharedConfig::Ptr config = SharedConfig::openConfig(settingsFile());
    table.defaultId = config->group(QStringLiteral("General")).readEntry(QStringLiteral("DefaultSearchEngine"),
                                                                         QStringLiteral("ddg"));
    ConfigGroup enginesGroup = config->group(QStringLiteral("Engines"));
    const QStringList ids = enginesGroup.groupList();
    for (const QString &id : ids) {
        const ConfigGroup group(&enginesGroup, id);
        // The iterator holds until the erase or append below, and either one is the last use of it
        // in this pass.
        auto existing = std::find_if(table.engines.begin(), table.engines.end(),
                                     [&id](const WebSearchEngine &engine) { return engine.id == id; });
        if (group.readEntry(QStringLiteral("Hidden"), false)) {
            if (existing != table.engines.end())
                table.engines.erase(existing);
            continue;
        }
        // Works on a copy: a group that sets only Name keeps the query and keys so far, and a
        // refused template leaves the existing entry as it was. An unknown id starts with itself
        // as name and sole key and no template, so it needs a Query to get in.
        WebSearchEngine engine = existing != table.engines.end() ? *existing : WebSearchEngine{id, id, {}, {id}};
        engine.name = group.readEntry(QStringLiteral("Name"), engine.name);
        engine.queryTemplate = group.readEntry(QStringLiteral("Query"), engine.queryTemplate);
        engine.keys = group.readEntry(QStringLiteral("Keys"), engine.keys);
        // A template without the placeholder would search for nothing.
        if (!engine.queryTemplate.contains(placeholder()))
            continue;
        // Replacing in place keeps the engine's position, which decides who wins when two engines
        // share a key.
        if (existing != table.engines.end())
            *existing = engine;
        else
            table.engines.append(engine);
    }
    return table;
}

const WebSearchEngine *WebSearchEngines::engineForKey(const QString &key) const
{
    for (const WebSearchEngine &engine : engines) {
        if (engine.keys.contains(key, Qt::CaseInsensitive))
            return &engine;
    }
    return nullptr;
}

const WebSearchEngine *WebSearchEngines::defaultEngine() const
{
    if (defaultId.isEmpty())
        return nullptr;
    for (const WebSearchEngine &engine : engines) {
        // Exact case here, unlike the keys; the id of a hidden engine finds nothing.
        if (engine.id == defaultId)
            return &engine;
    }
    return nullptr;
}
