#ifndef LINTRA_TESTS_CONFLICTTEST_H
#define LINTRA_TESTS_CONFLICTTEST_H

#include "modaldriver.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <cstdio>

// Every question the part shows, answered with one button (or closed when
// the button is empty, or with the key "return" or "space").
struct Questions {
    QStringList titles;
    QStringList texts;
    QList<QStringList> buttons;
    QPointer<ModalDriver> driver;

    explicit Questions(const QByteArray &answer)
    {
        driver = ModalDriver::whenShown<QDialog>([this, answer](QDialog *dialog) {
            titles.append(dialog->windowTitle());
            auto *label = dialog->findChild<QLabel *>(QStringLiteral("text"));
            texts.append(label ? label->text() : QString());
            QStringList names;
            for (const char *name : {"primaryAction", "secondaryAction", "cancel"}) {
                if (auto *b = dialog->findChild<QPushButton *>(QLatin1String(name)))
                    names.append(b->text());
            }
            buttons.append(names);
            if (answer.isEmpty())
                dialog->reject();
            else if (answer == "return" || answer == "space")
                // A key meant for the document, typed as the question comes up.
                QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog,
                                answer == "return" ? Qt::Key_Return : Qt::Key_Space);
            else
                ModalDriver::click(dialog, answer.constData());
        }, true);
    }
    ~Questions() { delete driver; }
    int count() const { return titles.size(); }
};

inline bool writeContents(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

// Changes a file as another program would: in place, or by writing a new
// file and renaming it over the old one.
inline bool changeOutside(const QString &path, const QByteArray &contents, bool replace)
{
    if (!replace)
        return writeContents(path, contents);
    const QString next = path + QStringLiteral(".new");
    return writeContents(next, contents) && ::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) == 0;
}

#endif
