#ifndef LINTRAHOST_GUIITEM_H
#define LINTRAHOST_GUIITEM_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>

class QAbstractButton;
class QIcon;
class GuiItemPrivate;

// The description of a button: its text (with an '&' before the accelerator
// key), a theme icon name, a tool tip and a longer help text. Implicitly shared.
class LINTRAHOST_EXPORT GuiItem
{
public:
    GuiItem();
    // An item with a text (with an optional accelerator marker), a theme icon
    // name, a tool tip and a What's This text.
    explicit GuiItem(const QString &text, const QString &iconName = QString(), const QString &toolTip = QString(),
                     const QString &helpText = QString());
    // A copy of other.
    GuiItem(const GuiItem &other);
    // Makes this a copy of other.
    GuiItem &operator=(const GuiItem &other);
    ~GuiItem();

    // The text, with its accelerator marker.
    QString text() const;
    // Sets the text.
    void setText(const QString &text);
    // The text without accelerator markers ("&&" stands for a literal '&').
    QString plainText() const;

    // The theme icon's name, or empty.
    QString iconName() const;
    // Sets the theme icon's name.
    void setIconName(const QString &iconName);
    // Whether the item names an icon.
    bool hasIcon() const;
    // The theme icon of that name; a null icon without a name.
    QIcon icon() const;

    // The tool tip, or empty.
    QString toolTip() const;
    // Sets the tool tip.
    void setToolTip(const QString &toolTip);

    // The What's This text, or empty.
    QString helpText() const;
    // Sets the What's This text.
    void setHelpText(const QString &helpText);

    // Whether a button made from the item is enabled (default true).
    bool isEnabled() const;
    // Sets whether a button made from the item is enabled.
    void setEnabled(bool enabled);

    // Gives button the item's text, icon, tool tip, help text and enabled state.
    static void assign(QAbstractButton *button, const GuiItem &item);

private:
    QSharedDataPointer<GuiItemPrivate> d;
};

#endif
