// Costs of watching a local document and keeping recovery copies:
//   (a) save() of a small local document, which looks at the file on disk
//       before it writes and after it has written, against writing the same
//       bytes with QSaveFile directly;
//   (b) the longest stall of the event loop while a 1 MiB document is typed
//       into for a few seconds with a recovery copy every 0.1 s, against the
//       same typing with recovery copies switched off: in the text editor
//       part, whose copies are written in a worker thread, and in a part
//       whose copies go through its own saveToLocalFile() on the GUI thread.
//   (c) the stat-family system calls of the check that save() makes before
//       it writes a local document that nobody changed, against one stat()
//       call, and of a whole save against writing with QSaveFile: counted
//       by strace in a child run of this program.
// All are measured in the same run, as the median of several rounds.

#include <Lintra/partloader.h>
#include <Lintra/readwritepart.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeWithSaveFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

class Editor : public Lintra::ReadWritePart
{
public:
    Editor()
        : Lintra::ReadWritePart(nullptr, PluginMetaData())
    {
        setWidget(new QWidget);
    }
    QByteArray text;

protected:
    bool openFile() override
    {
        QFile file(localFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        text = file.readAll();
        return true;
    }
    bool saveToLocalFile() override { return !failWrites && writeWithSaveFile(localFilePath(), text); }

public:
    // A save stops after its check, before it writes anything.
    bool failWrites = false;
};

// A key press that edits the document, as a part's own editing widget would see it.
class TypingTarget : public QWidget
{
public:
    explicit TypingTarget(Editor *editor)
        : m_editor(editor)
    {
    }

protected:
    void keyPressEvent(QKeyEvent *) override
    {
        m_editor->text.append('x');
        m_editor->setModified(true);
    }

private:
    Editor *m_editor;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void setRecoveryDelay(const QString &seconds)
{
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    QDir().mkpath(config);
    QFile file(config + QStringLiteral("/lintrarc"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("[Recovery]\nSaveDelay=" + seconds.toLatin1() + '\n');
}

// µs per save
double timeSaves(const QString &path, bool throughPart, int count)
{
    Editor editor;
    writeWithSaveFile(path, QByteArray(200, 'a'));
    editor.openUrl(QUrl::fromLocalFile(path));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        editor.text[0] = char('a' + i % 26);
        if (throughPart) {
            editor.setModified(true);
            editor.save();
        } else {
            writeWithSaveFile(path, editor.text);
        }
    }
    return double(timer.nsecsElapsed()) / 1000.0 / count;
}

// The longest gap between two key presses sent to target every 2 ms, in ms.
double longestStall(QWidget *target, int durationMs)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer typing;
    typing.setTimerType(Qt::PreciseTimer);
    typing.setInterval(2);
    QObject::connect(&typing, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        QTest::keyClick(target, Qt::Key_X);
    });
    clock.start();
    typing.start();
    QTest::qWait(durationMs);
    typing.stop();
    return double(longest) / 1e6;
}

// A part whose copies go through saveToLocalFile().
double stallThroughSave(const QString &path, int durationMs)
{
    Editor editor;
    writeWithSaveFile(path, QByteArray(1 << 20, 'a'));
    editor.openUrl(QUrl::fromLocalFile(path));
    auto *target = new TypingTarget(&editor);
    target->setParent(editor.widget());
    editor.setModified(true);
    const double stall = longestStall(target, durationMs);
    editor.setModified(false);
    return stall;
}

// 1 MiB of text in lines of 64 characters.
QByteArray mebibyteOfText()
{
    QByteArray text;
    text.reserve(1 << 20);
    for (int i = 0; text.size() < (1 << 20); ++i) {
        text += QByteArray::number(i).rightJustified(8, '0');
        text += QByteArray(55, char('a' + i % 26));
        text += '\n';
    }
    text.truncate(1 << 20);
    return text;
}

double stallInTextEditor(const PluginMetaData &metaData, const QString &path, int durationMs)
{
    writeWithSaveFile(path, mebibyteOfText());
    auto result = Lintra::PartLoader::instantiatePart<Lintra::ReadWritePart>(metaData);
    if (!result) {
        std::fprintf(stderr, "bench_documents: %s\n", qPrintable(result.untranslatedErrorText));
        std::exit(1);
    }
    Lintra::ReadWritePart *part = result.part;
    part->openUrl(QUrl::fromLocalFile(path));
    auto *editor = qobject_cast<QPlainTextEdit *>(part->widget());
    editor->resize(800, 600);
    editor->show();
    editor->moveCursor(QTextCursor::End);
    QTest::qWait(50);
    const double stall = longestStall(editor, durationMs);
    part->closeUrl(false);
    delete part;
    return stall;
}

// What strace counts lies between these two calls, which nothing else makes.
void beginStep()
{
    ::getppid();
}
void endStep()
{
    ::getpgrp();
}

constexpr int statCallSteps = 200;

// Run under strace: the four phases of (c), each of statCallSteps steps.
int countedRun(const QString &folder)
{
    const QString path = folder + QStringLiteral("/counted.txt");
    writeWithSaveFile(path, QByteArray(200, 'a'));
    Editor editor;
    editor.openUrl(QUrl::fromLocalFile(path));
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    for (int i = 0; i < statCallSteps; ++i) {
        beginStep();
        ::stat(name.constData(), &info);
        endStep();
    }
    for (const bool failWrites : {true, false}) {
        // With failing writes a save stops after its check.
        editor.failWrites = failWrites;
        for (int i = 0; i < statCallSteps; ++i) {
            editor.setModified(true);
            beginStep();
            editor.save();
            endStep();
        }
    }
    for (int i = 0; i < statCallSteps; ++i) {
        beginStep();
        writeWithSaveFile(path, editor.text);
        endStep();
    }
    return 0;
}

// The median count of stat calls of a step in each phase of countedRun(),
// or an empty list when strace cannot run.
QList<double> countStatCalls(const QString &folder)
{
    const QString log = folder + QStringLiteral("/strace.log");
    QProcess strace;
    strace.setProcessChannelMode(QProcess::ForwardedChannels);
    strace.start(QStringLiteral("strace"),
                 {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), log, QStringLiteral("-e"),
                  QStringLiteral("trace=%%stat,getppid,getpgrp"), QCoreApplication::applicationFilePath(),
                  QStringLiteral("--counted-run"), folder});
    if (!strace.waitForFinished(120000) || strace.exitStatus() != QProcess::NormalExit || strace.exitCode() != 0)
        return {};
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // "<pid> name(" begins a call; a call that another thread interrupted
    // ends in a "resumed" line, which does not match.
    static const QRegularExpression call(QStringLiteral("^\\d+\\s+(\\w+)\\("));
    std::vector<double> steps;
    int calls = -1;
    while (!file.atEnd()) {
        const QRegularExpressionMatch match = call.match(QString::fromLatin1(file.readLine()));
        if (!match.hasMatch())
            continue;
        if (match.captured(1) == QLatin1String("getppid")) {
            calls = 0;
        } else if (match.captured(1) == QLatin1String("getpgrp")) {
            steps.push_back(calls);
            calls = -1;
        } else if (calls >= 0) {
            ++calls;
        }
    }
    file.close();
    file.remove();
    if (steps.size() != 4 * statCallSteps)
        return {};
    QList<double> phases;
    for (int phase = 0; phase < 4; ++phase)
        phases.append(median(std::vector<double>(steps.begin() + phase * statCallSteps,
                                                 steps.begin() + (phase + 1) * statCallSteps)));
    return phases;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--counted-run") == 0) {
        QApplication app(argc, argv);
        return countedRun(QString::fromLocal8Bit(argv[2]));
    }
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name)).toLocal8Bit());
    QApplication app(argc, argv);
    const QString document = home.filePath(QStringLiteral("document.txt"));

    setRecoveryDelay(QStringLiteral("0"));
    std::vector<double> part, plain;
    for (int round = 0; round < 7; ++round) {
        plain.push_back(timeSaves(document, false, 300));
        part.push_back(timeSaves(document, true, 300));
    }
    const double partSave = median(part);
    const double plainSave = median(plain);
    std::printf("documents.local_save: %.1f us (ratio %.2f vs QSaveFile write)\n", partSave, partSave / plainSave);

    const QList<double> statCalls = countStatCalls(home.path());
    if (statCalls.isEmpty()) {
        std::fprintf(stderr, "bench_documents: strace could not count the stat calls\n");
    } else {
        std::printf("documents.save_check: %.2f stat calls (ratio %.2f vs one stat)\n", statCalls.at(1),
                    statCalls.at(1) / statCalls.at(0));
        std::printf("documents.local_save_stat_calls: %.2f stat calls (ratio %.2f vs QSaveFile write)\n",
                    statCalls.at(2), statCalls.at(2) / statCalls.at(3));
    }

    QCoreApplication::addLibraryPath(QStringLiteral(LINTRA_BUILD_PLUGIN_DIR));
    const QList<PluginMetaData> found = PluginMetaData::findPlugins(
        QStringLiteral(LINTRA_PLUGIN_NAMESPACE),
        [](const PluginMetaData &data) { return data.pluginId() == QLatin1String("texteditor"); });
    if (found.isEmpty()) {
        std::fprintf(stderr, "bench_documents: the texteditor plugin was not found\n");
        return 1;
    }
    const int durationMs = 2000;
    const int rounds = 5;
    std::vector<double> editorWithout, editorWith, saveWithout, saveWith;
    for (int round = 0; round < rounds; ++round) {
        setRecoveryDelay(QStringLiteral("0"));
        editorWithout.push_back(stallInTextEditor(found.first(), document, durationMs));
        saveWithout.push_back(stallThroughSave(document, durationMs));
        setRecoveryDelay(QStringLiteral("0.1"));
        editorWith.push_back(stallInTextEditor(found.first(), document, durationMs));
        saveWith.push_back(stallThroughSave(document, durationMs));
    }
    std::printf("documents.recovery_typing_stall: %.2f ms (ratio %.2f vs typing without recovery)\n",
                median(editorWith), median(editorWith) / median(editorWithout));
    std::printf("documents.recovery_typing_stall_through_save: %.2f ms (ratio %.2f vs typing without recovery)\n",
                median(saveWith), median(saveWith) / median(saveWithout));
    return 0;
}
