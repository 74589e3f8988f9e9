#include "../parts/sampleparts.h"
#include "conflicttest.h"

#include <Lintra/readwritepart.h>

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>

using Lintra::ReadWritePart;

// The sample text editor with an outside change and recovery copies: what a
// user of lintra-shell meets.
class tst_TextEditorConflicts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void reloadAfterRecoveryCopy();

private:
    QTemporaryDir m_dir;
};

void tst_TextEditorConflicts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(QDir().mkpath(config));
    QVERIFY(writeContents(config + QStringLiteral("/lintrarc"), "[Recovery]\nSaveDelay=0.1\n"));
}

// A recovery copy is no save: choosing Reload afterwards drops the edits
// without a further question.
void tst_TextEditorConflicts::reloadAfterRecoveryCopy()
{
    const QString path = m_dir.filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeContents(path, "original\n"));
    std::unique_ptr<ReadWritePart> part(createSamplePart<ReadWritePart>(QStringLiteral("texteditor")));
    QVERIFY(part);
    auto *editor = qobject_cast<QPlainTextEdit *>(part->widget());
    QVERIFY(editor);
    QVERIFY(part->openUrl(QUrl::fromLocalFile(path)));
    QTest::keyClicks(editor, "typed ");
    QVERIFY(part->isModified());
    const QString folder = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/lintra/recovery");
    QTRY_COMPARE_WITH_TIMEOUT(QDir(folder).entryList({QStringLiteral("*.data")}, QDir::Files).size(), 1, 10000);
    QTest::keyClicks(editor, "more ");

    Questions questions("primaryAction");
    QVERIFY(changeOutside(path, "from elsewhere\n", true));
    QTRY_COMPARE_WITH_TIMEOUT(editor->toPlainText(), QStringLiteral("from elsewhere\n"), 10000);
    QCOMPARE(questions.titles, QStringList{QStringLiteral("File Changed on Disk")});
    QVERIFY(!part->isModified());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(tst_TextEditorConflicts)
#include "tst_texteditorconflicts.moc"
