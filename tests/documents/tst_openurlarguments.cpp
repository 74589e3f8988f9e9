/*
 * Checks OpenUrlArguments as a value: its defaults, that a write to one copy stays out of the
 * others, that it survives assignment to itself and a trip through QVariant, and that an
 * OpenUrlEvent keeps the arguments as they were when it was built. The copy test is driven by
 * data: a row carries a function that makes one write, and a shared body runs it on one holder
 * while two others are watched.
 */
#include <Lintra/openurlarguments.h>
#include <Lintra/openurlevent.h>

#include <QtCore/QVariant>
#include <QtTest/QTest>

using namespace Lintra;

class tst_OpenUrlArguments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    void copyOnWrite_data();
    void copyOnWrite();
    void selfAssignment();
    void metaType();
    void eventKeepsSnapshot();
};

void tst_OpenUrlArguments::defaults()
{
    const OpenUrlArguments args;
    QVERIFY(!args.reload());
    QCOMPARE(args.xOffset(), 0);
    QCOMPARE(args.yOffset(), 0);
    QVERIFY(args.mimeType().isNull());
    QVERIFY(args.metaData().isEmpty());
    QVERIFY(args.actionRequestedByUser());
}

using Writer = void (*)(OpenUrlArguments &);
// The rows travel from addColumn() to QFETCH inside QVariant, so the function pointer type has to
// be known to the meta type system.
Q_DECLARE_METATYPE(Writer)

void tst_OpenUrlArguments::copyOnWrite_data()
{
    QTest::addColumn<Writer>("write");
    QTest::newRow("reload") << Writer([](OpenUrlArguments &a) { a.setReload(true); });
    QTest::newRow("xOffset") << Writer([](OpenUrlArguments &a) { a.setXOffset(12); });
    QTest::newRow("yOffset") << Writer([](OpenUrlArguments &a) { a.setYOffset(-3); });
    QTest::newRow("mimeType") << Writer([](OpenUrlArguments &a) { a.setMimeType(QStringLiteral("text/html")); });
    QTest::newRow("userRequested") << Writer([](OpenUrlArguments &a) { a.setActionRequestedByUser(false); });
    // This write goes through the reference that metaData() returns, not through a setter, so the
    // copy must already have its own record when the accessor returns.
    QTest::newRow("metaData") << Writer([](OpenUrlArguments &a) { a.metaData().insert(QStringLiteral("k"), QStringLiteral("v")); });
}

void tst_OpenUrlArguments::copyOnWrite()
{
    QFETCH(Writer, write);
    OpenUrlArguments original;
    original.metaData().insert(QStringLiteral("shared"), QStringLiteral("1"));
    OpenUrlArguments copy;
    copy = original;
    OpenUrlArguments third(copy);

    write(copy);

    // Neither the original nor a third holder of the old record sees the write.
    for (const OpenUrlArguments *other : {&original, &third}) {
        QVERIFY(!other->reload());
        QCOMPARE(other->xOffset(), 0);
        QCOMPARE(other->yOffset(), 0);
        QVERIFY(other->mimeType().isNull());
        QVERIFY(other->actionRequestedByUser());
        // The one entry is "shared", inserted before the copies were made. In the metaData row the
        // written copy has two.
        QCOMPARE(other->metaData().size(), 1);
    }
    // The written copy still carries what it shared before.
    QCOMPARE(copy.metaData().value(QStringLiteral("shared")), QStringLiteral("1"));
}

void tst_OpenUrlArguments::selfAssignment()
{
    OpenUrlArguments a;
    a.setMimeType(QStringLiteral("text/plain"));
    OpenUrlArguments b(a);
    // Here b was copied from a, and the next line assigns a to itself. In both cases the value
    // must not be lost while it is being replaced.
    a = b;
    a = *&a;
    QCOMPARE(a.mimeType(), QStringLiteral("text/plain"));
    QCOMPARE(b.mimeType(), QStringLiteral("text/plain"));
}

void tst_OpenUrlArguments::metaType()
{
    QCOMPARE(QByteArray(QMetaType::fromType<OpenUrlArguments>().name()), QByteArray("Lintra::OpenUrlArguments"));
    OpenUrlArguments args;
    args.setYOffset(5);
    const QVariant v = QVariant::fromValue(args);
    QCOMPARE(v.value<OpenUrlArguments>().yOffset(), 5);
}

void tst_OpenUrlArguments::eventKeepsSnapshot()
{
    OpenUrlArguments args;
    args.setXOffset(4);
    const QUrl url(QStringLiteral("https://example.org/a"));
    OpenUrlEvent event(nullptr, url, args);
    // The event already exists, so it must go on reporting offset 4 and no metadata.
    args.setXOffset(9);
    args.metaData().insert(QStringLiteral("late"), QStringLiteral("x"));

    QCOMPARE(int(event.type()), 8958);
    QVERIFY(OpenUrlEvent::test(&event));
    QCOMPARE(event.url(), url);
    QCOMPARE(event.part(), nullptr);
    QCOMPARE(event.arguments().xOffset(), 4);
    QVERIFY(event.arguments().metaData().isEmpty());
}

QTEST_GUILESS_MAIN(tst_OpenUrlArguments)
#include "tst_openurlarguments.moc"
