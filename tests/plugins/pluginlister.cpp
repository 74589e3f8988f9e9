// pluginlister NAMESPACE [CALLS]: lists the plugins of a namespace, one
// "id|name|file" line each, so that the cache can be examined across processes.
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3)
        return 2;
    // Further calls show whether problems are reported once per process.
    const int calls = argc == 3 ? QByteArray(argv[2]).toInt() : 1;
    QList<PluginMetaData> found;
    for (int i = 0; i < calls; ++i)
        found = PluginMetaData::findPlugins(QString::fromLocal8Bit(argv[1]));
    QTextStream out(stdout);
    for (const PluginMetaData &md : std::as_const(found))
        out << md.pluginId() << '|' << md.name() << '|' << md.fileName() << '\n';
    return 0;
}
