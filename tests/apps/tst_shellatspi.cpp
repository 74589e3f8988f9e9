// lintra-shell as a screen reader meets it: the program runs on the test's X
// server with a private session bus, and its accessibility tree is walked
// through the at-spi2 registry over D-Bus, as assistive technology does.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>

namespace {

// An object of the tree: the bus name of its application and its path.
struct Node
{
    QString service;
    QDBusObjectPath path;
};

const QDBusArgument &operator>>(const QDBusArgument &argument, Node &node)
{
    argument.beginStructure();
    argument >> node.service >> node.path;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const Node &node)
{
    argument.beginStructure();
    argument << node.service << node.path;
    argument.endStructure();
    return argument;
}

// What the walk records of each object.
struct Seen
{
    QString name;
    QString role;
    QString trail; // roles and names from the application down, for messages
    bool focusable = false;
    bool showing = false;
    bool active = false;
};

// at-spi2's state bits used here.
enum { StateActive = 1, StateFocusable = 11, StateShowing = 25 };

} // namespace

Q_DECLARE_METATYPE(Node)

class tst_ShellAtSpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void screenReaderTree();

private:
    QDBusMessage call(const Node &node, const QString &interface, const QString &method,
                      const QVariantList &arguments = {}) const;
    QList<Node> children(const Node &node) const;
    QString name(const Node &node) const;
    // The shell's application object in the registry, or an empty node.
    Node application() const;
    void walk(const Node &node, const QString &trail, int depth, QList<Seen> *seen) const;

    QTemporaryDir m_dir;
    std::unique_ptr<QDBusConnection> m_bus;
    std::unique_ptr<QProcess> m_shell;
};

void tst_ShellAtSpi::initTestCase()
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the test's X server");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs a private session bus (dbus-run-session)");
    qDBusRegisterMetaType<Node>();
    qDBusRegisterMetaType<QList<Node>>();
    QVERIFY(m_dir.isValid());

    // The accessibility bus, started on demand by the session bus.
    // A plain call: an interface object would introspect, and Qt keeps what
    // it learns for good.
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    if (!address.isValid())
        QSKIP(qPrintable(QStringLiteral("no at-spi2 bus (at-spi2-core): ") + address.error().message()));
    m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address.value(), QStringLiteral("a11y")));
    QVERIFY2(m_bus->isConnected(), qPrintable(m_bus->lastError().message()));

    const QDir source(QStringLiteral(LINTRA_SOURCE_DIR "/docs/samples"));
    for (const QString &file : source.entryList(QDir::Files))
        QVERIFY(QFile::copy(source.filePath(file), m_dir.filePath(file)));
    QFile broken(m_dir.filePath(QStringLiteral("broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("not an image") > 0);
    broken.close();

    m_shell = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt's bridge talks to the registry only when asked for it, or when the
    // desktop says a screen reader runs.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    m_shell->setProcessEnvironment(env);
    m_shell->setProcessChannelMode(QProcess::ForwardedChannels);
    m_shell->start(QStringLiteral(LINTRA_SHELL),
                   {QStringLiteral("--new-window"), m_dir.filePath(QStringLiteral("notes.txt")),
                    m_dir.filePath(QStringLiteral("sunset.png")), m_dir.filePath(QStringLiteral("index.md")),
                    m_dir.filePath(QStringLiteral("broken.png")), m_dir.path()});
    QVERIFY(m_shell->waitForStarted());
}

void tst_ShellAtSpi::cleanupTestCase()
{
    if (m_shell && m_shell->state() != QProcess::NotRunning) {
        m_shell->terminate();
        if (!m_shell->waitForFinished(10000)) {
            m_shell->kill();
            m_shell->waitForFinished();
        }
    }
    // A bus connected by address stays until it is disconnected by name.
    m_bus.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
}

QDBusMessage tst_ShellAtSpi::call(const Node &node, const QString &interface, const QString &method,
                                  const QVariantList &arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path.path(), interface, method);
    message.setArguments(arguments);
    return m_bus->call(message, QDBus::Block, 5000);
}

QList<Node> tst_ShellAtSpi::children(const Node &node) const
{
    const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QList<Node>>(reply.arguments().first());
}

QString tst_ShellAtSpi::name(const Node &node) const
{
    const QDBusMessage reply =
        call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

Node tst_ShellAtSpi::application() const
{
    const Node root{QStringLiteral("org.a11y.atspi.Registry"), QDBusObjectPath("/org/a11y/atspi/accessible/root")};
    for (const Node &app : children(root)) {
        if (name(app) == QLatin1String("lintra-shell"))
            return app;
    }
    return Node();
}

void tst_ShellAtSpi::walk(const Node &node, const QString &trail, int depth, QList<Seen> *seen) const
{
    Seen object;
    object.name = name(node);
    const QDBusMessage role = call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
    if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty())
        object.role = role.arguments().first().toString();
    const QDBusMessage state = call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    QList<uint> bits;
    if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty())
        bits = qdbus_cast<QList<uint>>(state.arguments().first());
    const auto has = [&bits](int bit) { return bits.size() > bit / 32 && (bits.at(bit / 32) >> (bit % 32)) & 1; };
    object.focusable = has(StateFocusable);
    object.showing = has(StateShowing);
    object.active = has(StateActive);
    object.trail = trail + QStringLiteral(" > ") + object.role + QStringLiteral(" \"") + object.name + u'"';
    seen->append(object);
    // Hidden subtrees (closed menus) are no one's concern here.
    if (depth > 0 && !object.showing)
        return;
    // A folder's list gives every cell; its first rows stand for the rest.
    const QList<Node> below = children(node);
    const int shown = object.role == QLatin1String("table") || object.role == QLatin1String("tree table")
        ? qMin<int>(below.size(), 40)
        : int(below.size());
    for (int i = 0; i < shown && depth < 40; ++i)
        walk(below.at(i), object.trail, depth + 1, seen);
}

void tst_ShellAtSpi::screenReaderTree()
{
    // The application turns up once its window is shown, with every pane;
    // the tree is walked again until it holds what is asked or time is up,
    // so that an object caught while it is being set up does not count.
    const QStringList documents{QStringLiteral("notes.txt"), QStringLiteral("sunset.png"), QStringLiteral("index.md"),
                                QStringLiteral("broken.png"), QDir(m_dir.path()).dirName()};
    QList<Seen> seen;
    QStringList panes;
    QStringList unnamed;
    int active = 0;
    int focusable = 0;
    const auto check = [&] {
        const Node app = application();
        if (app.service.isEmpty())
            return false;
        seen.clear();
        walk(app, QString(), 0, &seen);
        panes.clear();
        unnamed.clear();
        active = 0;
        focusable = 0;
        for (const Seen &object : std::as_const(seen)) {
            if (object.role == QLatin1String("panel")
                && std::any_of(documents.cbegin(), documents.cend(),
                               [&](const QString &document) { return object.name.startsWith(document); })) {
                panes.append(object.name);
                active += object.active ? 1 : 0;
            }
            if (!object.focusable || !object.showing)
                continue;
            ++focusable;
            if (qEnvironmentVariableIsSet("LINTRA_DUMP_TREE"))
                qInfo().noquote() << object.trail;
            if (object.name.trimmed().isEmpty())
                unnamed.append(object.trail);
        }
        return panes.size() == documents.size() && unnamed.isEmpty() && active == 1;
    };
    (void)QTest::qWaitFor(check, 30000);
    qInfo("%d objects walked, %d of them focusable and showing", int(seen.size()), focusable);
    QVERIFY2(panes.size() == documents.size(),
             qPrintable(QStringLiteral("panes found: ") + panes.join(QStringLiteral(", "))));
    // Every object a keyboard user can reach has a name.
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("focusable without a name:\n") + unnamed.join(u'\n')));
    // One pane is the active one, and says so.
    QCOMPARE(active, 1);
}

QTEST_GUILESS_MAIN(tst_ShellAtSpi)
#include "tst_shellatspi.moc"
