/*
 * Keeps a list of the living main windows, composes their captions and lets queryClose() veto a
 * close. Both setCaption() forms build the text with BaseMainWindowPrivate::caption() and pass it
 * to the virtual setPlainCaption(), so an override there sees either result.
 */
#include "basemainwindow.h"
#include "basemainwindow_p.h"

#include "localizedstring.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>

namespace {
QList<BaseMainWindow *> &members()
{
    static QList<BaseMainWindow *> list;
    return list;
}
} // namespace

QString BaseMainWindowPrivate::caption(const QString &text, bool modified)
{
    QString shown = text;
    if (modified)
        shown = LocalizedString("lintra6", "%1 [modified]").subs(shown).toString();
    const QString app = QGuiApplication::applicationDisplayName();
    if (shown.isEmpty())
        return app;
    // With the application name "Editor", "notes.txt" modified gives "notes.txt [modified] –
    // Editor". The test uses text, not shown, so "Editor" modified stays "Editor [modified]"
    // without repeating the name.
    if (app.isEmpty() || text == app)
        return shown;
    return shown + QStringLiteral(" \u2013 ") + app;
}

BaseMainWindow::BaseMainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , d(new BaseMainWindowPrivate)
{
    members().append(this);
    // During construction this calls the version of this class, not an override in a subclass.
    setPlainCaption(QGuiApplication::applicationDisplayName());
}

BaseMainWindow::~BaseMainWindow()
{
    members().removeOne(this);
}

QList<BaseMainWindow *> BaseMainWindow::memberList()
{
    return members();
}

void BaseMainWindow::setCaption(const QString &caption)
{
    setPlainCaption(BaseMainWindowPrivate::caption(caption, false));
}

void BaseMainWindow::setCaption(const QString &caption, bool modified)
{
    setPlainCaption(BaseMainWindowPrivate::caption(caption, modified));
}

void BaseMainWindow::setPlainCaption(const QString &caption)
{
    setWindowTitle(caption);
}

bool BaseMainWindow::queryClose()
{
    return true;
}

void BaseMainWindow::closeEvent(QCloseEvent *event)
{
    if (!queryClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

void BaseMainWindow::keyPressEvent(QKeyEvent *event)
{
    QMainWindow::keyPressEvent(event);
}
