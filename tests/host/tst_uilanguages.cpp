/*
 * Checks how the process locale and the LANGUAGE variable decide which texts gettext and Qt show,
 * from the plain order of languages up to a dialog and a plugin's name. The cases go through
 * useLanguages(), which sets or unsets LANGUAGE first and installs Qt's catalogs second, since the
 * install reads the languages in force at that moment. Locale, environment, catalogs and the saved
 * "Language" entry belong to the whole process, so cleanup() resets them after each data row and
 * no row depends on the one before.
 */
#include <LintraHost/aboutdata.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/helpmenu.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/pluginmetadata.h>
#include <LintraHost/sharedconfig.h>
#include <LintraHost/uilanguages.h>

#include <QtCore/QJsonObject>
#include <QtTest/QtTest>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>

#include <clocale>

// gettext caches its answers; a change of this tells it the language changed.
extern "C" int _nl_msg_cat_cntr;

// Runs under LC_ALL=C.UTF-8 without LANGUAGE; each case sets the languages
// it wants and installs Qt's catalogs for them, as a start-up would.
class UiLanguagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void languageOrder_data();
    void languageOrder();
    void qtCatalogs_data();
    void qtCatalogs();
    void chosenLanguageReachesBothCatalogs();
    void languageListIsTranslated_data();
    void languageListIsTranslated();
    void metaDataNames_data();
    void metaDataNames();

private:
    // A null array unsets LANGUAGE, while an empty but non-null one would set it to an empty
    // value. QByteArray() is null, so rows that pass it run without the variable.
    static void useLanguages(const QByteArray &languages)
    {
        if (languages.isNull())
            qunsetenv("LANGUAGE");
        else
            qputenv("LANGUAGE", languages);
        UiLanguages::installQtCatalogs();
    }
};

void UiLanguagesTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // A missing German catalog stops the run here, as QtTest runs no test function once
    // initTestCase() has failed; otherwise it would show up as puzzling text mismatches.
    QVERIFY(QFileInfo::exists(UiLanguages::qtCatalogFolder() + QStringLiteral("/qtbase_de.qm")));
}

void UiLanguagesTest::cleanup()
{
    // The "C ignores LANGUAGE" row leaves the locale at "C", where a later row's LANGUAGE would
    // have no effect. The reset comes before the catalogs are installed anew.
    std::setlocale(LC_ALL, "C.UTF-8");
    useLanguages(QByteArray());
    // cleanup() also runs after a failed comparison has left a test early, so the entry written by
    // chosenLanguageReachesBothCatalogs() never reaches a later test.
    ConfigGroup group(SharedConfig::openConfig(), QStringLiteral("Locale"));
    group.deleteEntry(QStringLiteral("Language"));
    group.sync();
}

void UiLanguagesTest::languageOrder_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QStringList>("expected");

    // Split at the colons this gives four parts: "de_AT.UTF-8" loses its codeset, the empty third
    // part is dropped, and "de" stays although "de_AT" is already listed.
    QTest::newRow("LANGUAGE list") << QByteArray("C.UTF-8") << QByteArray("de_AT.UTF-8:ar::de")
                                   << QStringList{QStringLiteral("de_AT"), QStringLiteral("ar"), QStringLiteral("de")};
    QTest::newRow("C ignores LANGUAGE") << QByteArray("C") << QByteArray("de") << QStringList();
    QTest::newRow("C.UTF-8 alone is no language") << QByteArray("C.UTF-8") << QByteArray() << QStringList();
}

void UiLanguagesTest::languageOrder()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, language);
    QFETCH(QStringList, expected);
    // setlocale() returns null for a locale the system lacks, which fails the row here and not in
    // the comparison.
    QVERIFY(std::setlocale(LC_ALL, locale.constData()));
    useLanguages(language);
    QCOMPARE(UiLanguages::languages(), expected);
}

void UiLanguagesTest::qtCatalogs_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<Qt::LayoutDirection>("direction");

    QTest::newRow("German") << QByteArray("de_DE") << QStringLiteral("&Abbrechen") << Qt::LeftToRight;
    QTest::newRow("Arabic mirrors") << QByteArray("ar") << QStringLiteral("ألغِ") << Qt::RightToLeft;
    // The first language that has a catalog wins, as gettext's order has it.
    QTest::newRow("German before Arabic") << QByteArray("xx:de:ar") << QStringLiteral("&Abbrechen") << Qt::LeftToRight;
    // Arabic is installed before this row's languages, so the row also shows the old catalog going
    // away and the layout turning back to left to right.
    QTest::newRow("none") << QByteArray() << QStringLiteral("&Cancel") << Qt::LeftToRight;
}

void UiLanguagesTest::qtCatalogs()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, cancel);
    QFETCH(Qt::LayoutDirection, direction);
    // From another language first: installing replaces what was there.
    useLanguages("ar");
    useLanguages(language);

    QDialogButtonBox box(QDialogButtonBox::Cancel);
    // The mnemonic mark is dropped from both sides, so only the word counts. remove() changes a
    // string in place, hence the copy of cancel.
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QString(cancel).remove(QLatin1Char('&')));
    QCOMPARE(QApplication::layoutDirection(), direction);
    QCOMPARE(QWidget().layoutDirection(), direction);
}

void UiLanguagesTest::chosenLanguageReachesBothCatalogs()
{
    // Looking the text up before the choice lets gettext cache the English answer; "Unbenannt"
    // afterwards shows that applyChosenLanguage() gets past that cache without the test touching
    // the counter.
    QCOMPARE(LocalizedString::translate("lintra6", "Untitled"), QStringLiteral("Untitled"));
    ConfigGroup group(SharedConfig::openConfig(), QStringLiteral("Locale"));
    group.writeEntry(QStringLiteral("Language"), QStringLiteral("de"));
    group.sync();
    HelpMenu::applyChosenLanguage();
    QCOMPARE(LocalizedString::translate("lintra6", "Untitled"), QStringLiteral("Unbenannt"));
    QCOMPARE(QCoreApplication::translate("QCommandLineParser", "Usage: %1"), QStringLiteral("Aufruf: %1"));
}

void UiLanguagesTest::languageListIsTranslated_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    // The language in use is listed under one name, another one under its translated name followed
    // by its own: with "de" in use, "en" reads "Englisch – English (en)".
    QTest::newRow("English") << QByteArray("en") << QStringLiteral("English (en)") << QStringLiteral("German – Deutsch (de)");
    QTest::newRow("German") << QByteArray("de") << QStringLiteral("Englisch – English (en)") << QStringLiteral("Deutsch (de)");
}

void UiLanguagesTest::languageListIsTranslated()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, english);
    QFETCH(QString, german);
    useLanguages(language);
    ++_nl_msg_cat_cntr;
    QWidget window;
    HelpMenu menu(&window, AboutData(QStringLiteral("app"), QStringLiteral("App"), QStringLiteral("1")), true);
    // The next lines need trigger() to return while the dialog exists, so the action must not wait
    // for the dialog to close.
    menu.action(HelpMenu::menuSwitchLanguage)->trigger();
    auto *combo = menu.switchLanguageDialog()->findChild<QComboBox *>(QStringLiteral("languageCombo"));
    QVERIFY(combo);
    // Entries are found by language code, whatever their order. A missing code gives index -1 and
    // an empty text, which fails the comparison.
    QCOMPARE(combo->itemText(combo->findData(QStringLiteral("en"))), english);
    QCOMPARE(combo->itemText(combo->findData(QStringLiteral("de"))), german);
    // Qt's own buttons in the dialog speak the language too.
    auto *buttons = menu.switchLanguageDialog()->findChild<QDialogButtonBox *>();
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
             language == "de" ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"));
}

void UiLanguagesTest::metaDataNames_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QJsonObject>("plugin");
    QTest::addColumn<QString>("name");

    // The catalog says "Unbenannt" and the key "Ohne Titel" for the same name, so the result tells
    // which source was used.
    const QJsonObject withDomain{{QStringLiteral("Name"), QStringLiteral("Untitled")},
                                 {QStringLiteral("TranslationDomain"), QStringLiteral("lintra6")}};
    QJsonObject withKeys = withDomain;
    withKeys.insert(QStringLiteral("Name[de]"), QStringLiteral("Ohne Titel"));
    withKeys.insert(QStringLiteral("Name[de_CH]"), QStringLiteral("Ohni Titel"));
    const QJsonObject plain{{QStringLiteral("Name"), QStringLiteral("Untitled")}};

    QTest::newRow("catalog") << QByteArray("de") << withDomain << QStringLiteral("Unbenannt");
    // There is no key for de_DE, so "Name[de]" serves it, ahead of the catalog that the domain
    // also offers.
    QTest::newRow("own key first") << QByteArray("de_DE") << withKeys << QStringLiteral("Ohne Titel");
    QTest::newRow("exact key") << QByteArray("de_CH") << withKeys << QStringLiteral("Ohni Titel");
    QTest::newRow("no translation") << QByteArray("de") << plain << QStringLiteral("Untitled");
    QTest::newRow("English") << QByteArray() << withKeys << QStringLiteral("Untitled");
}

void UiLanguagesTest::metaDataNames()
{
    QFETCH(QByteArray, language);
    QFETCH(QJsonObject, plugin);
    QFETCH(QString, name);
    useLanguages(language);
    ++_nl_msg_cat_cntr;
    const PluginMetaData data =
        PluginMetaData::fromJsonObject(QJsonObject{{QStringLiteral("Plugin"), plugin}}, QStringLiteral("sample"));
    QCOMPARE(data.name(), name);
}

QTEST_MAIN(UiLanguagesTest)
#include "tst_uilanguages.moc"
