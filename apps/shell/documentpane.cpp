#include "documentpane.h"
#include "loadfailureview.h"
#include "paneaccessible.h"

#include <Lintra/navigationextension.h>
#include <Lintra/readwritepart.h>
#include <LintraHost/localizedstring.h>

#include <QtCore/QDataStream>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QAccessible>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

DocumentPane::DocumentPane(QWidget *parent)
    : QFrame(parent)
    , m_header(new QLabel(this))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("documentPane"));
    PaneAccessible::install();
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(2);
    m_header->setObjectName(QStringLiteral("paneTitle"));
    m_header->setTextFormat(Qt::PlainText);
    m_header->setContentsMargins(4, 2, 4, 2);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_header);
    // The part's widget may want more room than a share of the window; it
    // gets its share and no more, so that panes never widen the window.
    setMinimumSize(160, 100);
    showActive();
}

DocumentPane::~DocumentPane() = default;

Lintra::ReadOnlyPart *DocumentPane::part() const
{
    return m_part;
}

namespace {

// Editors that tell when their document becomes modified or unmodified have
// this signal; the library's part classes have none.
bool tellsModification(const QObject *part)
{
    // Looked up by name at run time, since the signal belongs to no class known here. A null part
    // gives false, so callers may pass an empty pointer.
    return part && part->metaObject()->indexOfSignal("modifiedChanged(bool)") >= 0;
}

} // namespace

void DocumentPane::setPart(Lintra::ReadOnlyPart *part)
{
    // Without this the old part, which may live on elsewhere, would keep updating the title of a
    // pane it has left.
    if (tellsModification(m_part))
        disconnect(m_part, SIGNAL(modifiedChanged(bool)), this, SLOT(updateTitle()));
    // The old widget is taken out of the layout and hidden, but it stays a child of this pane
    // until it is given another parent or deleted.
    if (m_part && m_part->widget()) {
        m_layout->removeWidget(m_part->widget());
        m_part->widget()->hide();
    }
    m_part = part;
    if (tellsModification(part))
        connect(part, SIGNAL(modifiedChanged(bool)), this, SLOT(updateTitle()));
    if (part && part->widget()) {
        QWidget *widget = part->widget();
        widget->setParent(this);
        m_layout->addWidget(widget, 1);
        // A part set while a failure is showing stays hidden; clearFailure() reveals it.
        widget->setVisible(!hasFailure());
    }
    updateTitle();
}

QUrl DocumentPane::url() const
{
    // The failed address comes first because the part may still hold the address of an earlier
    // document. With neither a failure nor an address in the part, the result is empty and title()
    // says "Untitled".
    if (hasFailure() && !m_failedUrl.isEmpty())
        return m_failedUrl;
    if (m_part && !m_part->url().isEmpty())
        return m_part->url();
    return m_failedUrl;
}

QString DocumentPane::title() const
{
    const QUrl url = this->url();
    if (url.isEmpty())
        return LocalizedString::translate("lintra6", "Untitled");
    // A folder's URL may end in a slash; its name is the last segment before it.
    QString name = url.adjusted(QUrl::StripTrailingSlash).fileName(QUrl::FullyDecoded);
    // A root such as "/" has no last segment, so the whole address serves as the name.
    if (name.isEmpty())
        name = url.toDisplayString(QUrl::PreferLocalFile | QUrl::RemovePassword);
    return name;
}

bool DocumentPane::isModified() const
{
    // The cast gives null for a read-only part as well as for no part. While a failure is showing,
    // changes in the hidden part do not mark the title.
    const auto *editor = qobject_cast<const Lintra::ReadWritePart *>(m_part.data());
    return editor && editor->isModified() && !hasFailure();
}

QString DocumentPane::markedTitle() const
{
    return isModified() ? LocalizedString("lintra6", "%1 [modified]").subs(title()).toString() : title();
}

void DocumentPane::updateTitle()
{
    QString text = markedTitle();
    if (!url().isEmpty()) {
        const QString where = url().toDisplayString(QUrl::PreferLocalFile | QUrl::RemovePassword);
        if (where != title())
            text = LocalizedString("lintra6", "%1 — %2").subs(text).subs(where).toString();
    }
    m_header->setText(text);
    // A screen reader names the pane after its document.
    setAccessibleName(markedTitle());
    Q_EMIT titleChanged(this);
}

void DocumentPane::setActive(bool active)
{
    // Every pane hears of every change of the active one: a new palette
    // and font would reach the part's widgets each time.
    if (active == m_active)
        return;
    m_active = active;
    showActive();
    QAccessible::State changed;
    changed.active = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void DocumentPane::showActive()
{
    const bool active = m_active;
    const QScopedValueRollback<bool> restyling(m_restyling, true);
    QPalette pal = palette();
    const QPalette base;
    pal.setColor(QPalette::WindowText, active ? base.color(QPalette::Highlight) : base.color(QPalette::Mid));
    setPalette(pal);
    QPalette headerPalette = m_header->palette();
    headerPalette.setColor(QPalette::WindowText, base.color(QPalette::WindowText));
    m_header->setPalette(headerPalette);
    QFont font = m_header->font();
    font.setBold(active);
    m_header->setFont(font);
}

void DocumentPane::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // A new theme: the frame and title take its colours. Setting them
    // changes the palette again, which is not a new theme.
    if ((event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) && !m_restyling)
        showActive();
}

bool DocumentPane::isActive() const
{
    return m_active;
}

void DocumentPane::showFailure(const QUrl &url, const QString &reason)
{
    // Created at the first failure and reused afterwards. Its signals carry no argument, so they
    // are passed on with the pane added.
    if (!m_failure) {
        m_failure = new LoadFailureView(this);
        m_layout->addWidget(m_failure, 1);
        connect(m_failure, &LoadFailureView::retryClicked, this, [this] { Q_EMIT retryRequested(this); });
        connect(m_failure, &LoadFailureView::closeClicked, this, [this] { Q_EMIT closeRequested(this); });
    }
    // The address is stored and the view shown before the headline is built: title() goes through
    // url(), which prefers the failed address only once hasFailure() is true.
    m_failedUrl = url;
    m_failure->show();
    m_failure->setFailure(LocalizedString("lintra6", "Could not open %1").subs(title()).toString(), reason);
    // The part's widget may hold an empty or partial document: it must not
    // look like the document.
    if (m_part && m_part->widget())
        m_part->widget()->hide();
    updateTitle();
}

void DocumentPane::clearFailure()
{
    if (!hasFailure())
        return;
    // Hidden before updateTitle() runs, so that the title goes back to the part's own address.
    m_failure->hide();
    m_failedUrl.clear();
    if (m_part && m_part->widget())
        m_part->widget()->show();
    updateTitle();
}

DocumentPane::LoadState DocumentPane::loadState() const
{
    if (hasFailure())
        return LoadState::Failed;
    if (!m_part)
        return LoadState::Idle;
    switch (m_part->loadState()) {
    case Lintra::ReadOnlyPart::LoadState::None:
        // Nothing to wait for: a new document, never loaded from anywhere.
        return LoadState::Loaded;
    case Lintra::ReadOnlyPart::LoadState::Loading:
        return LoadState::Loading;
    case Lintra::ReadOnlyPart::LoadState::Loaded:
        return LoadState::Loaded;
    case Lintra::ReadOnlyPart::LoadState::Failed:
        break;
    }
    return LoadState::Failed;
}

bool DocumentPane::hasFailure() const
{
    // isHidden() and not isVisible(): a view in a background tab, or in a window not shown yet, is
    // not visible but still stands for a failure.
    return m_failure && !m_failure->isHidden();
}

LoadFailureView *DocumentPane::failureView() const
{
    return hasFailure() ? m_failure : nullptr;
}

// Without a part the entry is empty. A part without a navigation extension gives an address and
// plugin id, but no state.
HistoryEntry DocumentPane::currentEntry() const
{
    HistoryEntry entry;
    if (!m_part)
        return entry;
    entry.url = m_part->url();
    entry.pluginId = m_part->metaData().pluginId();
    if (Lintra::NavigationExtension *navigation = Lintra::NavigationExtension::childObject(m_part)) {
        QDataStream stream(&entry.state, QIODevice::WriteOnly);
        navigation->saveState(stream);
    }
    return entry;
}

bool DocumentPane::focusNextPrevChild(bool next)
{
    QWidget *current = QApplication::focusWidget();
    if (!current || !isAncestorOf(current))
        return QFrame::focusNextPrevChild(next);
    // The focus chain runs through the whole window; the next widget of this
    // pane that takes Tab is somewhere on it, or the focus stays.
    QWidget *candidate = current;
    for (int step = 0; step < 100000; ++step) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == current)
            return true;
        if (isAncestorOf(candidate) && candidate->window() == window() && !candidate->focusProxy()
            && (candidate->focusPolicy() & Qt::TabFocus) && candidate->isVisible() && candidate->isEnabled()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}
