// Costs of watching a local document and keeping recovery copies:
//   (a) save() of a small local document, which looks at the file on disk
//       before it writes and after it has written, against writing the same
//       bytes with QSaveFile directly;
//   (b) the longest stall of the event loop while a 1 MiB document is typed
//       into for a few seconds with a recovery copy every 0.1 s, against the
//       same typing with recovery copies switched off.
// Both are measured in the same run; (a) as the median of several rounds.

#include <Lintra/readwritepart.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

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
    bool saveToLocalFile() override { return writeWithSaveFile(localFilePath(), text); }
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

// The longest gap between two key presses sent every 2 ms, in ms.
double longestStall(const QString &path, int durationMs)
{
    Editor editor;
    writeWithSaveFile(path, QByteArray(1 << 20, 'a'));
    editor.openUrl(QUrl::fromLocalFile(path));
    auto *target = new TypingTarget(&editor);
    target->setParent(editor.widget());
    editor.setModified(true);

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer typing;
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
    editor.setModified(false);
    return double(longest) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toLocal8Bit());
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

    const double without = longestStall(document, 3000);
    setRecoveryDelay(QStringLiteral("0.1"));
    const double with = longestStall(document, 3000);
    std::printf("documents.recovery_typing_stall: %.2f ms (ratio %.2f vs typing without recovery)\n", with,
                with / without);
    return 0;
}
