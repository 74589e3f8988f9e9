// Times the folder view part listing a large folder against QFileSystemModel
// in a QTreeView, in the same process: until the first rows are in the view,
// and until every entry is.
#include <Lintra/partloader.h>
#include <Lintra/readonlypart.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Milliseconds from the start of one listing, both read from the same timer, so full counts from
// the start too and not from firstRows. Both stay 0 when the part could not be created.
struct Times
{
    double firstRows = 0;
    double full = 0;
};

// Runs the event loop until done() holds; the milliseconds since timer started.
double waitFor(const QElapsedTimer &timer, const std::function<bool()> &done)
{
    // done() is tested before any events are processed, so a condition that already holds returns
    // at once. Each pass handles events for about 5 ms at most before testing again.
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The limit counts from the timer's start and not from this call. Two waits on one timer
        // therefore share the same 120 seconds, and a wait that runs out still returns the time
        // reached.
        if (timer.elapsed() > 120000)
            break;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

Times referenceListing(const QString &folder, int count)
{
    QTreeView view;
    view.resize(900, 700);
    view.show();
    // Handles the events of showing the empty view first, so that they are not counted in the
    // listing.
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    // The view owns the model, which goes away with it at the end of the round. The next round
    // starts with a new, empty model.
    auto *model = new QFileSystemModel(&view);
    model->setRootPath(folder);
    view.setModel(model);
    // Makes the folder the top of the view. The waits below count the rows under this index, not
    // those at the model's own root.
    view.setRootIndex(model->index(folder));
    Times times;
    times.firstRows = waitFor(timer, [&] { return view.model()->rowCount(view.rootIndex()) > 0; });
    // At least count rather than exactly count, because the folder may hold other entries than the
    // files written by main().
    times.full = waitFor(timer, [&] { return view.model()->rowCount(view.rootIndex()) >= count; });
    return times;
}

Times partListing(const PluginMetaData &metaData, const QString &folder, int count)
{
    const auto created = Lintra::PartLoader::instantiatePart<Lintra::ReadOnlyPart>(metaData, nullptr, nullptr);
    if (!created)
        return Times();
    Lintra::ReadOnlyPart *part = created.part;
    part->widget()->resize(900, 700);
    part->widget()->show();
    QCoreApplication::processEvents();
    auto *view = part->widget()->findChild<QTreeView *>();
    // The listing is complete when the part says so the last time: every
    // entry is there and sorted.
    int completions = 0;
    // Connected before openUrl(), so that no completion is missed. The part is deleted before this
    // function returns, which ends the connection while the counter still exists.
    QObject::connect(part, &Lintra::ReadOnlyPart::completed, part, [&completions] { ++completions; });
    QElapsedTimer timer;
    timer.start();
    part->openUrl(QUrl::fromLocalFile(folder));
    Times times;
    times.firstRows = waitFor(timer, [&] { return view->model()->rowCount() > 0; });
    // Folders of more than the first batch (512) complete a second time.
    const int expected = count > 512 ? 2 : 1;
    // Enough rows alone do not end the wait: they can be there before the last completion, when
    // the sorting is done. With 513 files two completions are needed, with 512 only one.
    times.full = waitFor(timer, [&] { return view->model()->rowCount() >= count && completions >= expected; });
    delete part;
    return times;
}

// Sorts its own copy, so the caller's list keeps its order. An even number of values gives the
// upper of the middle two: of four, the third smallest. The list must not be empty, which main()
// ensures with at least one round.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_folderlisting FOLDER COUNT ROUNDS\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = atoi(argv[2]);
    const int rounds = qMax(1, atoi(argv[3]));
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        // Names of several kinds, as in a real folder.
        static const char *const suffixes[] = {".txt", ".png", ".md", "", ".tar.gz", ".cpp"};
        // The suffixes repeat every six files: file0.txt, file3 without a suffix, file4.tar.gz,
        // then file6.txt. A second run with the same count writes the same names again instead of
        // adding more.
        QFile file(QDir(folder).filePath(QStringLiteral("file%1%2").arg(i).arg(QLatin1String(suffixes[i % 6]))));
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "bench_folderlisting: cannot write in %s\n", argv[1]);
            return 1;
        }
        file.write("some content\n");
    }
    const QList<PluginMetaData> found =
        PluginMetaData::findPlugins(QStringLiteral(LINTRA_PLUGIN_NAMESPACE), [](const PluginMetaData &data) {
            return data.pluginId() == QLatin1String("folderview");
        });
    if (found.isEmpty()) {
        std::fprintf(stderr, "bench_folderlisting: the folder view part is not installed\n");
        return 1;
    }
    QList<double> partFirst, partFull, refFirst, refFull;
    for (int round = 0; round < rounds; ++round) {
        // Both listings run in each round, so a slow spell of the machine tends to affect both and
        // not just one side of the ratio.
        const Times reference = referenceListing(folder, count);
        refFirst.append(reference.firstRows);
        refFull.append(reference.full);
        const Times part = partListing(found.first(), folder, count);
        partFirst.append(part.firstRows);
        partFull.append(part.full);
    }
    const double first = median(partFirst), full = median(partFull);
    // A ratio below 1 means the part was faster: 50 ms against 100 ms prints 0.50.
    std::printf("folderview.first_rows_%d: %.1f ms (ratio %.2f vs QFileSystemModel)\n", count, first,
                first / median(refFirst));
    std::printf("folderview.full_listing_%d: %.1f ms (ratio %.2f vs QFileSystemModel)\n", count, full,
                full / median(refFull));
    return 0;
}
