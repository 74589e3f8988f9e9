// The reference for the shell's start-up: a bare Qt program that shows text
// files in QPlainTextEdits (side by side in rows of splitters as the shell
// arranges them, or with --tabs in tabs) and ends once an editor has painted.
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::fputs("first-paint\n", stdout);
                std::fflush(stdout);
                ::_exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    const bool tabs = files.removeAll(QStringLiteral("--tabs")) > 0;
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: plaintextview [--tabs] FILE...\n");
        return 2;
    }
    FirstPaint watcher;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QTabWidget *tabWidget = nullptr;
    QSplitter *rows = nullptr;
    if (tabs) {
        tabWidget = new QTabWidget;
        layout->addWidget(tabWidget);
    } else {
        rows = new QSplitter(Qt::Vertical);
        layout->addWidget(rows);
    }
    const int count = int(files.size());
    const int columns = count <= 3 ? count : int(std::ceil(std::sqrt(double(count))));
    for (int i = 0; i < count; ++i) {
        QFile file(files.at(i));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "plaintextview: cannot read %s\n", qPrintable(files.at(i)));
            return 1;
        }
        auto *editor = new QPlainTextEdit;
        editor->setPlainText(QString::fromUtf8(file.readAll()));
        editor->viewport()->installEventFilter(&watcher);
        if (tabWidget) {
            tabWidget->addTab(editor, QFileInfo(files.at(i)).fileName());
            continue;
        }
        if (i % columns == 0)
            rows->addWidget(new QSplitter(Qt::Horizontal));
        static_cast<QSplitter *>(rows->widget(rows->count() - 1))->addWidget(editor);
    }
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
