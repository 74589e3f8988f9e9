// Opening and typing into a document that is one long line without spaces
// (minified code, base64): the text editor part with word wrap on (which
// wraps such a line anywhere), against the same text in a bare QPlainTextEdit
// in the same mode, and in one with wrapping off.

#include <Lintra/partloader.h>
#include <Lintra/readwritepart.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Measures how long a one-line document takes to open and how long a keystroke in it takes, for
// three editors on the same file. For each size given, main() writes the file and then runs rounds
// in which the two bare editors and a newly made part take turns, so that a change in the
// machine's load touches all three. measure() does the timing for each of them and differs just in
// the open() it is given. The medians over the rounds become the printed times and ratios.
struct Times
{
    // From the call of open() to the end of the first paint.
    double openMs = 0;
    // The mean for one key: 100 ms for five keys gives 20.
    double keyMs = 0;
};

double median(std::vector<double> values)
{
    // Needs at least one value. Three values give the middle one; an even count gives the upper of
    // the two in the middle, index 2 of four.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void paint(QPlainTextEdit *editor)
{
    // Pending layout and show events are handled first. repaint() then draws at once, where
    // update() would merge several requests into a later paint, and the last call handles what the
    // painting has posted.
    QApplication::processEvents();
    editor->viewport()->repaint();
    QApplication::processEvents();
}

// Opens the document through open(), which returns the editor, shows it until
// it has painted, then types keys at the end of the line, painting after each.
Times measure(const std::function<QPlainTextEdit *()> &open, int keys)
{
    Times times;
    QElapsedTimer timer;
    timer.start();
    QPlainTextEdit *editor = open();
    // The same size for all three editors, so that they wrap and draw comparable amounts of text.
    editor->resize(1200, 800);
    editor->show();
    paint(editor);
    times.openMs = timer.nsecsElapsed() / 1e6;

    // The jump to the end happens before the restart, so its cost falls into neither figure.
    editor->moveCursor(QTextCursor::End);
    timer.restart();
    for (int i = 0; i < keys; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        // sendEvent() delivers synchronously and does not take ownership, so the event can live on
        // the stack.
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(editor, &release);
        paint(editor);
    }
    times.keyMs = timer.nsecsElapsed() / 1e6 / keys;
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_texteditor WORK_DIR MIB...\n");
        return 2;
    }
    // Has to come before findPlugins(), which would otherwise not look in the build directory.
    QCoreApplication::addLibraryPath(QStringLiteral(LINTRA_BUILD_PLUGIN_DIR));
    const QList<PluginMetaData> found = PluginMetaData::findPlugins(
        QStringLiteral(LINTRA_PLUGIN_NAMESPACE),
        [](const PluginMetaData &data) { return data.pluginId() == QLatin1String("texteditor"); });
    if (found.isEmpty()) {
        std::fprintf(stderr, "bench_texteditor: the texteditor plugin was not found\n");
        return 1;
    }
    // An unset or non-numeric ROUNDS reads as 0 and gives 3; a negative one is raised to 1.
    const int rounds = qMax(1, qEnvironmentVariableIntValue("ROUNDS") ? qEnvironmentVariableIntValue("ROUNDS") : 3);
    const int keys = 5;

    int status = 0;
    for (int arg = 2; arg < argc; ++arg) {
        const int mib = QByteArray(argv[arg]).toInt();
        QByteArray line(mib * 1024 * 1024, 'a');
        // Letters only, so the text has no place to break at. The i / 13 term shifts the sequence
        // as it goes: index 1 gives 7, 'h', and index 13 gives (91 + 1) % 26 = 14, 'o'.
        for (qsizetype i = 0; i < line.size(); ++i)
            line[i] = char('a' + (i * 7 + i / 13) % 26);
        const QString path = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/line-%1.txt").arg(mib);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(line) != line.size()) {
            std::fprintf(stderr, "bench_texteditor: cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.close();

        std::vector<double> referenceOpen, referenceKey, wrappedOpen, wrappedKey, partOpen, partKey;
        // A bare editor with the text, wrapped anywhere (as the part wraps a
        // line without spaces) or not wrapped.
        auto bare = [&](bool wrapped, std::vector<double> &open, std::vector<double> &key) {
            // Declared outside the lambda because measure() goes on using the pointer after open()
            // has returned.
            QPlainTextEdit editor;
            const Times t = measure(
                [&] {
                    // Reading and decoding the file is part of the timed opening, as the part also
                    // starts from a file.
                    QFile in(path);
                    in.open(QIODevice::ReadOnly);
                    editor.setLineWrapMode(wrapped ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
                    if (wrapped)
                        editor.setWordWrapMode(QTextOption::WrapAnywhere);
                    editor.setPlainText(QString::fromUtf8(in.readAll()));
                    return &editor;
                },
                keys);
            open.push_back(t.openMs);
            key.push_back(t.keyMs);
        };
        for (int round = 0; round < rounds; ++round) {
            bare(false, referenceOpen, referenceKey);
            bare(true, wrappedOpen, wrappedKey);
            {
                // A new part for each round, made before measure() starts its clock, so loading
                // the plugin is not in the opening time.
                auto result = Lintra::PartLoader::instantiatePart<Lintra::ReadWritePart>(found.first());
                if (!result) {
                    std::fprintf(stderr, "bench_texteditor: %s\n", qPrintable(result.untranslatedErrorText));
                    return 1;
                }
                Lintra::ReadWritePart *part = result.part;
                const Times t = measure(
                    [&] {
                        // A failed opening does not stop the run; it is kept in status and becomes
                        // the exit code.
                        if (!part->openUrl(QUrl::fromLocalFile(path)))
                            status = 1;
                        // measure() works on the returned pointer, so the part's widget has to be
                        // a QPlainTextEdit.
                        return qobject_cast<QPlainTextEdit *>(part->widget());
                    },
                    keys);
                partOpen.push_back(t.openMs);
                partKey.push_back(t.keyMs);
                part->closeUrl(false);
                delete part;
            }
        }
        // The part's time is the numerator of the ratios below, so 300 ms against 200 ms prints
        // 1.50 and lower is better.
        const double ro = median(referenceOpen), po = median(partOpen), wo = median(wrappedOpen);
        const double rk = median(referenceKey), pk = median(partKey), wk = median(wrappedKey);
        std::printf("texteditor.long_line_open_%dmib: %.0f ms (ratio %.2f vs QPlainTextEdit wrapping anywhere)\n",
                    mib, po, po / wo);
        std::printf("texteditor.long_line_open_%dmib: %.0f ms (ratio %.2f vs QPlainTextEdit without wrapping)\n", mib,
                    po, po / ro);
        std::printf("texteditor.long_line_keystroke_%dmib: %.1f ms (ratio %.2f vs QPlainTextEdit wrapping anywhere)\n",
                    mib, pk, pk / wk);
        std::printf("texteditor.long_line_keystroke_%dmib: %.1f ms (ratio %.2f vs QPlainTextEdit without wrapping)\n",
                    mib, pk, pk / rk);
        std::fflush(stdout);
    }
    return status;
}
