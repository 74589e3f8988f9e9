/*
 * Builds the panel that stands in for a document: a warning icon beside a headline, a reason and
 * two buttons. The labels hold the only copy of the texts, so setFailure writes them and the
 * getters read them back. Clicks leave as signals, and acting on them is up to whoever connects. A
 * palette change leads back to useNormalTextColour, with m_restyling keeping that from looping.
 */
#include "loadfailureview.h"

#include <LintraHost/localizedstring.h>

#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

LoadFailureView::LoadFailureView(QWidget *parent)
    : QWidget(parent)
    , m_headline(new QLabel(this))
    , m_reason(new QLabel(this))
{
    setObjectName(QStringLiteral("loadFailure"));
    // A plain child widget paints no background of its own; without this the parent's would show
    // through.
    setAutoFillBackground(true);
    useNormalTextColour();
    // Only the text wraps; the view never makes its pane wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    auto *icon = new QLabel(this);
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(extent, extent));
    icon->setAlignment(Qt::AlignTop);

    m_headline->setObjectName(QStringLiteral("failureHeadline"));
    // Plain text, so that markup characters in the text are shown and not interpreted.
    m_headline->setTextFormat(Qt::PlainText);
    m_headline->setWordWrap(true);
    QFont bold = m_headline->font();
    bold.setBold(true);
    m_headline->setFont(bold);

    m_reason->setObjectName(QStringLiteral("failureReason"));
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setWordWrap(true);
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *retry = new QPushButton(LocalizedString::translate("lintra6", "&Retry"), this);
    retry->setObjectName(QStringLiteral("retryLoad"));
    auto *close = new QPushButton(LocalizedString::translate("lintra6", "&Close"), this);
    close->setObjectName(QStringLiteral("closePane"));
    connect(retry, &QPushButton::clicked, this, &LoadFailureView::retryClicked);
    connect(close, &QPushButton::clicked, this, &LoadFailureView::closeClicked);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(retry);
    buttons->addWidget(close);
    buttons->addStretch(1);

    auto *text = new QVBoxLayout;
    text->addWidget(m_headline);
    text->addWidget(m_reason);
    text->addSpacing(8);
    text->addLayout(buttons);
    text->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
}

void LoadFailureView::setFailure(const QString &headline, const QString &reason)
{
    m_headline->setText(headline);
    m_reason->setText(reason);
    // An empty reason hides its label, so the buttons move up to the headline; a later non-empty
    // one shows it again.
    m_reason->setVisible(!reason.isEmpty());
}

QString LoadFailureView::headline() const
{
    return m_headline->text();
}

QString LoadFailureView::reason() const
{
    return m_reason->text();
}

void LoadFailureView::useNormalTextColour()
{
    // The pane colours its frame through the text colour; the text here
    // keeps the normal one.
    // Setting it changes the palette again, which is no new theme.
    m_restyling = true;
    // Starts from the current palette to change one role only; QPalette() is the application's
    // default, which a colour set on a parent does not reach.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QPalette().color(QPalette::WindowText));
    setPalette(pal);
    m_restyling = false;
}

void LoadFailureView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // setPalette delivers its PaletteChange before it returns, so the flag is still set when that
    // event arrives here.
    if ((event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) && !m_restyling)
        useNormalTextColour();
}
