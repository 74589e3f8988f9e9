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
    explicit GuiItem(const QString &text, const QString &iconName = QString(), const QString &toolTip = QString(),
                     const QString &helpText = QString());
    GuiItem(const GuiItem &other);
    GuiItem &operator=(const GuiItem &other);
    ~GuiItem();

    QString text() const;
    void setText(const QString &text);
    // The text without accelerator markers ("&&" stands for a literal '&').
    QString plainText() const;

    QString iconName() const;
    void setIconName(const QString &iconName);
    bool hasIcon() const;
    // The theme icon of that name; a null icon without a name.
    QIcon icon() const;

    QString toolTip() const;
    void setToolTip(const QString &toolTip);

    QString helpText() const;
    void setHelpText(const QString &helpText);

    bool isEnabled() const;
    void setEnabled(bool enabled);

    // Gives button the item's text, icon, tool tip, help text and enabled state.
    static void assign(QAbstractButton *button, const GuiItem &item);

private:
    QSharedDataPointer<GuiItemPrivate> d;
};

#endif
