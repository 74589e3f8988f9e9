#ifndef LINTRAHOST_GUIXML_P_H
#define LINTRAHOST_GUIXML_P_H

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

// Reading, finding and merging XML GUI descriptions (docs/xmlgui.md).
namespace GuiXml {

inline constexpr QLatin1String tagGui("gui");
inline constexpr QLatin1String tagMenuBar("MenuBar");
inline constexpr QLatin1String tagMenu("Menu");
inline constexpr QLatin1String tagToolBar("ToolBar");
inline constexpr QLatin1String tagAction("Action");
inline constexpr QLatin1String tagSeparator("Separator");
inline constexpr QLatin1String tagMerge("Merge");
inline constexpr QLatin1String tagDefineGroup("DefineGroup");
inline constexpr QLatin1String tagText("text");
inline constexpr QLatin1String tagActionProperties("ActionProperties");
inline constexpr QLatin1String tagState("State");
inline constexpr QLatin1String tagEnable("enable");
inline constexpr QLatin1String tagDisable("disable");
inline constexpr QLatin1String attrName("name");
inline constexpr QLatin1String attrGroup("group");
inline constexpr QLatin1String attrCatalog("catalog");
inline constexpr QLatin1String attrVersion("version");
inline constexpr QLatin1String attrOptional("optional");
inline constexpr QLatin1String defaultCatalog("lintra6");

bool isContainerTag(const QString &tag);

// The direct child container of that tag and name (MenuBar: any name).
QDomElement findContainer(const QDomElement &parent, const QString &tag, const QString &name);

// Full path of file for component, or empty. localFile, when it exists, wins
// unless the installed file declares a higher version.
QString locateFile(const QString &component, const QString &file, const QString &localFile);

int version(const QDomDocument &document);
// Parses a file; on failure fills *error and returns an empty document. Nodes
// nested deeper than maxDepth are left out, and *cut set, when given.
QDomDocument readFile(const QString &path, QString *error, bool *cut = nullptr);
struct ParseError {
    QString message;
    int line = 0;
    int column = 0;
};
// The same for a text; false and *error on failure.
bool parse(QDomDocument *doc, const QString &text, ParseError *error, bool *cut);

// Deeper than any real description; deeper nodes are dropped, so that no
// recursive walk over a damaged file can overflow the stack.
inline constexpr int maxDepth = 64;

// document itself when no node lies more than maxDepth levels below the
// document element; otherwise a copy without the deeper nodes, and *cut set.
QDomDocument limitDepth(const QDomDocument &document, bool *cut);

// base with addition merged into it (see docs/xmlgui.md, "Merging files").
QDomDocument merge(const QDomDocument &base, const QDomDocument &addition);

// Translated caption of a container from its <text> child.
QString text(const QDomElement &container);

// The Action names (empty for a separator) of the tool bar named name.
QStringList toolBarItems(const QDomDocument &document, const QString &name);
// Replaces the actions and separators of that tool bar, creating it if needed.
void setToolBarItems(QDomDocument &document, const QString &name, const QStringList &items);

} // namespace GuiXml

#endif
