#ifndef LINTRA_PARTS_NATURALORDER_H
#define LINTRA_PARTS_NATURALORDER_H

#include <QtCore/QCollator>
#include <QtCore/QLocale>

// The order people expect for file names: "file2" before "File10", case
// ignored. Qt's collator of the C locale compares code points, digits and
// case included, so the C locale sorts as English does.
inline QCollator naturalOrderCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

#endif
