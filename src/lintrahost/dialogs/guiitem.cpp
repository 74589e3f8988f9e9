#include "guiitem.h"
#include "guiitem_p.h"

#include <QtGui/QIcon>
#include <QtWidgets/QAbstractButton>

GuiItem::GuiItem()
    : d(new GuiItemPrivate)
{
}

GuiItem::GuiItem(const QString &text, const QString &iconName, const QString &toolTip, const QString &helpText)
    : d(new GuiItemPrivate)
{
    d->text = text;
    d->iconName = iconName;
    d->toolTip = toolTip;
    d->helpText = helpText;
}

GuiItem::GuiItem(const GuiItem &other) = default;
GuiItem &GuiItem::operator=(const GuiItem &other) = default;
GuiItem::~GuiItem() = default;

QString GuiItem::text() const
{
    return d->text;
}

void GuiItem::setText(const QString &text)
{
    d->text = text;
}

QString GuiItem::plainText() const
{
    QString plain;
    plain.reserve(d->text.size());
    for (qsizetype i = 0; i < d->text.size(); ++i) {
        const QChar c = d->text.at(i);
        if (c == QLatin1Char('&')) {
            if (i + 1 < d->text.size() && d->text.at(i + 1) == QLatin1Char('&'))
                plain += d->text.at(++i);
            continue;
        }
        plain += c;
    }
    return plain;
}

QString GuiItem::iconName() const
{
    return d->iconName;
}

void GuiItem::setIconName(const QString &iconName)
{
    d->iconName = iconName;
}

bool GuiItem::hasIcon() const
{
    return !d->iconName.isEmpty();
}

QIcon GuiItem::icon() const
{
    return d->iconName.isEmpty() ? QIcon() : QIcon::fromTheme(d->iconName);
}

QString GuiItem::toolTip() const
{
    return d->toolTip;
}

void GuiItem::setToolTip(const QString &toolTip)
{
    d->toolTip = toolTip;
}

QString GuiItem::helpText() const
{
    return d->helpText;
}

void GuiItem::setHelpText(const QString &helpText)
{
    d->helpText = helpText;
}

bool GuiItem::isEnabled() const
{
    return d->enabled;
}

void GuiItem::setEnabled(bool enabled)
{
    d->enabled = enabled;
}

void GuiItem::assign(QAbstractButton *button, const GuiItem &item)
{
    if (!button)
        return;
    button->setText(item.text());
    button->setIcon(item.icon());
    button->setToolTip(item.toolTip());
    button->setWhatsThis(item.helpText());
    button->setEnabled(item.isEnabled());
}
