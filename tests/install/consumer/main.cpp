/*
 * Prints, as one "name: value" line each, what a program gets from the Lintra and LintraHost
 * libraries: the library file in use, a part and its widget, a translated text and a setting read
 * back from disk. It returns 0 whatever the values are, so whoever runs it has to judge the
 * output.
 */
#include <Lintra/part.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <cstdio>
#include <dlfcn.h>

class DemoPart : public Lintra::Part
{
    Q_OBJECT

public:
    explicit DemoPart(QObject *parent = nullptr)
        : Lintra::Part(parent)
    {
        setWidget(new QLabel(QStringLiteral("a label")));
    }
};

static void print(const char *what, const QString &value)
{
    std::printf("%s: %s\n", what, value.toUtf8().constData());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    Dl_info info;
    // Names the loaded file that holds this address; the line is left out if the lookup finds
    // none.
    if (dladdr(reinterpret_cast<const void *>(&Lintra::Part::staticMetaObject), &info) && info.dli_fname)
        print("library", QString::fromLocal8Bit(info.dli_fname));

    auto *part = new DemoPart;
    // Becomes null when the widget is destroyed, so it can still be asked after the part is
    // deleted.
    QPointer<QWidget> widget = part->widget();
    print("class", QString::fromLatin1(part->metaObject()->className()));
    print("inherits", part->inherits("Lintra::Part") ? QStringLiteral("Lintra::Part") : QStringLiteral("-"));
    print("widget", qobject_cast<QLabel *>(widget.data()) ? qobject_cast<QLabel *>(widget.data())->text()
                                                          : QStringLiteral("none"));
    delete part;
    print("widget deleted with the part", widget.isNull() ? QStringLiteral("yes") : QStringLiteral("no"));

    print("translation", LocalizedString("lintra6", "Untitled").toString());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("consumerrc"));
    {
        SharedConfig::Ptr config = SharedConfig::openConfig(file, SharedConfig::SimpleConfig);
        // The first item contains the list separator. "a;b|c" in the output shows that it came
        // back whole; "a|b|c" would mean it was split.
        config->group(QStringLiteral("Associations")).writeXdgListEntry(QStringLiteral("text/plain"),
                                                                       {QStringLiteral("a;b"), QStringLiteral("c")});
        config->sync();
    }
    const ConfigGroup group(SharedConfig::openConfig(file, SharedConfig::SimpleConfig), QStringLiteral("Associations"));
    print("settings", group.readXdgListEntry(QStringLiteral("text/plain")).join(QLatin1Char('|')));
    return 0;
}

#include "main.moc"
