#ifndef LINTRA_TESTS_SHELLTESTUTIL_H
#define LINTRA_TESTS_SHELLTESTUTIL_H

#include "modaldriver.h"
#include "shellwindow.h"

#include <Lintra/readonlypart.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <memory>

// Drives lintra-shell's window with real mouse and key events.
namespace ShellTest {

inline QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

inline QAction *menuBarAction(ShellWindow *window, const QString &title)
{
    const QList<QAction *> actions = window->menuBar()->actions();
    for (QAction *action : actions) {
        if (plain(action->text()) == title && action->isVisible())
            return action;
    }
    return nullptr;
}

// The visible texts of a menu of the menu bar, without separators.
inline QStringList menuTexts(ShellWindow *window, const QString &title)
{
    QStringList texts;
    QAction *top = menuBarAction(window, title);
    if (!top || !top->menu())
        return texts;
    const QList<QAction *> actions = top->menu()->actions();
    for (QAction *action : actions) {
        if (!action->isSeparator() && action->isVisible())
            texts.append(plain(action->text()));
    }
    return texts;
}

inline QAction *findAction(QMenu *menu, const QString &text)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (plain(action->text()) == text && action->isVisible())
            return action;
    }
    return nullptr;
}

// Clicks through the menu bar: {"File", "Open With", "Text Editor"}.
// Returns false (after closing any open menu) when an entry is missing or
// disabled.
inline bool clickMenu(ShellWindow *window, const QStringList &path)
{
    QMenuBar *bar = window->menuBar();
    QAction *top = menuBarAction(window, path.first());
    if (!top || !top->menu())
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu *menu = top->menu();
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return false;
    for (int i = 1; i < path.size(); ++i) {
        QAction *action = findAction(menu, path.at(i));
        if (!action || !action->isEnabled()) {
            menu->close();
            QApplication::processEvents();
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            return false;
        }
        const QPoint center = menu->actionGeometry(action).center();
        QTest::mouseMove(menu, center);
        QTest::mouseClick(menu, Qt::LeftButton, {}, center);
        if (action->menu()) {
            menu = action->menu();
            if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
                return false;
        }
    }
    return true;
}

// Waits until nothing loads or saves any more, then lets the layouts of new
// panes settle, as they do before a user can click into them.
inline bool waitIdle(ShellWindow *window)
{
    if (!QTest::qWaitFor([window] { return !window->isBusy(); }, 30000))
        return false;
    // Panes opened together are laid out once, from the event loop; the
    // documents in them lay out their text from timers after that.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QTest::qWait(20);
    return true;
}

inline QString pluginOf(DocumentPane *pane)
{
    return pane && pane->part() ? pane->part()->metaData().pluginId() : QString();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Settings, caches and plugin metadata of a test stay out of the home folder;
// run-test gives each test binary a HOME of its own, made anew for each run,
// so nothing here deletes a folder that another test may be using.
inline void isolateUserFolders()
{
    QStandardPaths::setTestModeEnabled(true);
}

// Answers the next file dialog with path, typed into its name field.
inline QPointer<ModalDriver> answerFileDialog(const QString &path)
{
    return ModalDriver::whenShown<QDialog>([path](QDialog *dialog) {
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name)
            name = dialog->findChild<QLineEdit *>();
        if (!name) {
            dialog->reject();
            return;
        }
        // Typed all at once: the completer's pop-up would take a Return
        // typed after single keys.
        name->setFocus();
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
}

// Answers the next message box by clicking the button of that object name
// with the mouse, and keeps the box's text.
class MessageBoxAnswer
{
public:
    explicit MessageBoxAnswer(const char *button, bool repeat = false)
    {
        QByteArray name(button);
        m_driver = ModalDriver::whenShown<QDialog>(
            [this, name](QDialog *dialog) {
                if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("text")))
                    m_texts.append(label->text());
                auto *target = dialog->findChild<QAbstractButton *>(QLatin1String(name));
                if (!target) {
                    dialog->reject();
                    return;
                }
                QTest::mouseClick(target, Qt::LeftButton);
            },
            repeat);
    }
    ~MessageBoxAnswer() { delete m_driver.data(); }

    int count() const { return m_driver ? m_driver->count() : 0; }
    QStringList texts() const { return m_texts; }

private:
    QPointer<ModalDriver> m_driver;
    QStringList m_texts;
};

// A window of 1000 × 700, shown and active; null when it did not come up.
inline std::unique_ptr<ShellWindow> showWindow(const ShellWindow::Options &options = {})
{
    auto window = std::make_unique<ShellWindow>(options);
    window->resize(1000, 700);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    return window;
}

} // namespace ShellTest

#endif
