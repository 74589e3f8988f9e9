/*
 * Checks that texts come out in German and that arguments fill their numbered placeholders. One
 * function compares fixed lookups; the other runs over rows of text, arguments and expected
 * result, adding the arguments one by one before converting. Rows whose text has no translation
 * expect the English wording back with the placeholders filled.
 */
#include <LintraHost/localizedstring.h>

#include <QtTest/QtTest>

// Runs with LANGUAGE=de and the catalogs of the build tree.
class LocalizedStringTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void germanCatalog();
    void substitution_data();
    void substitution();
};

void LocalizedStringTest::germanCatalog()
{
    QCOMPARE(LocalizedString::translate("lintra6", "Untitled"), QStringLiteral("Unbenannt"));
    QCOMPARE(LocalizedString("lintra6", "Untitled").toString(), QStringLiteral("Unbenannt"));
    QCOMPARE(LocalizedString("lintra6", "Untitled").untranslatedText(), QStringLiteral("Untitled"));
    // An unknown text and, below, an unknown catalog both give back the text itself, not an empty
    // string.
    QCOMPARE(LocalizedString::translate("lintra6", "No such text"), QStringLiteral("No such text"));
    QCOMPARE(LocalizedString::translate("nosuchcatalog", "Untitled"), QStringLiteral("Untitled"));
}

void LocalizedStringTest::substitution_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("translated, %1")
        << QByteArray("The document \"%1\" has been modified.\nDo you want to save your changes or discard them?")
        << QStringList{QStringLiteral("Brief.txt")}
        << QStringLiteral("Das Dokument „Brief.txt“ wurde geändert.\n"
                          "Möchten Sie die Änderungen speichern oder verwerfen?");
    QTest::newRow("argument containing %2")
        << QByteArray("No part was found for mimeType %1") << QStringList{QStringLiteral("text/%2")}
        << QStringLiteral("Für den MIME-Typ text/%2 wurde keine Komponente gefunden");
    // Filling %2 before %1 in the same text would also replace the inserted "%1" and give "all
    // part of all".
    QTest::newRow("%1 and %2, in any order")
        << QByteArray("%2 of %1") << QStringList{QStringLiteral("all"), QStringLiteral("%1 part")}
        << QStringLiteral("%1 part of all");
    QTest::newRow("missing argument stays") << QByteArray("%1 and %3") << QStringList{QStringLiteral("x")}
                                            << QStringLiteral("x and %3");
    // Taking "%10" for %1 followed by a zero would give "a0|a".
    QTest::newRow("two-digit placeholder")
        << QByteArray("%10|%1") << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "ten"}
        << QStringLiteral("ten|a");
}

void LocalizedStringTest::substitution()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    LocalizedString string("lintra6", text.constData());
    // The result has to be assigned back for the arguments to add up: the first call supplies %1,
    // the second %2.
    for (const QString &argument : arguments)
        string = string.subs(argument);
    QCOMPARE(string.toString(), expected);
}

QTEST_GUILESS_MAIN(LocalizedStringTest)

#include "tst_localizedstring.moc"
