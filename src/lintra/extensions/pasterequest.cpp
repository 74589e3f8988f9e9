/*
 * Turns the text of the selection clipboard into an open request in up to two passes over the URI
 * filters. The first pass leaves out the web search and host name plugins and opens what it
 * recognises as a URL or local path at once. The second runs only when the first finds nothing,
 * with the web search plugin alone, and its result is opened after the user agrees. Both passes
 * fill the same data object and hand its URI to slotOpenUrlRequest().
 */
#include "navigationextension.h"
#include "navigationextension_p.h"

#include "readonlypart.h"

#include <LintraHost/guiitem.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>
#include <LintraHost/standardguiitem.h>
#include <LintraHost/urifilter.h>
#include <LintraHost/urifilterdata.h>

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace Lintra {

namespace {
const MessageBox::Options pasteBoxOptions(1);
// Longer texts are not offered for a search.
constexpr qsizetype searchQuestionLimit = 250;
} // namespace

void NavigationExtension::pasteRequest()
{
    QString subtype = QStringLiteral("plain");
    QString text = QGuiApplication::clipboard()->text(subtype, QClipboard::Selection).trimmed();
    // Join lines without a separator, so that a URL broken over lines is whole again.
    static const QRegularExpression lineBreaks(QStringLiteral("[\\ ]*\\n+[\\ ]*"));
    text.remove(lineBreaks);

    QWidget *parentWidget = d->part ? d->part->widget() : nullptr;
    UriFilter *service = UriFilter::self();
    QStringList filters = service->pluginNames();
    // Left in, the web search plugin could claim plain words here and start a search without the
    // question below.
    filters.removeAll(QStringLiteral("websearchfilter"));
    filters.removeAll(QStringLiteral("hostnamefilter"));

    UriFilterData data;
    data.setData(text);
    data.setCheckForExecutables(false);

    if (service->filterUri(data, filters)) {
        switch (data.uriType()) {
        case UriFilterData::NetProtocol:
        case UriFilterData::LocalFile:
        case UriFilterData::LocalDir:
            slotOpenUrlRequest(data.uri());
            break;
        case UriFilterData::Error:
            MessageBox::error(parentWidget, data.errorMsg(), QString(), pasteBoxOptions);
            break;
        default:
            break;
        }
        // Text the first pass has recognised ends here whatever its type, so an error is never
        // followed by the search question.
        return;
    }

    if (!service->filterUri(data, {QStringLiteral("websearchfilter")}))
        return;
    // Counts the joined text: 249 characters still bring up the question, 250 do not.
    if (text.size() >= searchQuestionLimit)
        return;

    // The message is rich text, so markup in the pasted text is escaped to appear as plain
    // characters.
    const QString question =
        LocalizedString("lintra6", "<qt>Do you want to search the Internet for <b>%1</b>?</qt>")
            .subs(text.toHtmlEscaped())
            .toString();
    const GuiItem searchItem(LocalizedString::translate("lintra6", "&Search"), QStringLiteral("edit-find"));
    // The dialog runs its own event loop, in which the part may go away.
    QPointer<NavigationExtension> self(this);
    const MessageBox::ButtonCode answer = MessageBox::questionTwoActions(
        parentWidget, question, LocalizedString::translate("lintra6", "Internet Search"), searchItem,
        StandardGuiItem::cancel(), QStringLiteral("MiddleClickSearch"), pasteBoxOptions);
    if (self && answer == MessageBox::PrimaryAction)
        slotOpenUrlRequest(data.uri());
}

} // namespace Lintra
