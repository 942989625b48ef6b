// Unpacking an embedded program and writing it out: what the first progress display pays.
// Packs a program file (argument, else qmtool beside this benchmark, else this program),
// then times, as the median of several runs, reading the "StoredData" (unpacking) and
// extracting the file to disk, beside the anchors measured in the same run: a plain
// in-memory copy of the same bytes and a plain file write of them.
#include "storage/FileStorage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int Runs = 25;

double medianMilliseconds(const std::function<void()>& work)
{
    std::vector<qint64> times;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed());
    }
    std::nth_element(times.begin(), times.begin() + Runs / 2, times.end());
    return double(times[Runs / 2]) / 1e6;
}

void report(const char* what, double milliseconds, qsizetype bytes)
{
    std::printf("%-34s %8.3f ms  %8.1f MB/s\n", what, milliseconds,
                double(bytes) / 1e6 / (milliseconds / 1e3));
}

QString programToPack(const QStringList& args)
{
    if (args.size() > 1)
        return args.at(1);
    const QString qmtool = QCoreApplication::applicationDirPath() + QStringLiteral("/qmtool");
    return QFileInfo::exists(qmtool) ? qmtool : QCoreApplication::applicationFilePath();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QString program = programToPack(QCoreApplication::arguments());
    QFile file(program);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(program));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    TFileStorage source;
    source.AddFile().Assign(QFileInfo(program).fileName(), bytes);
    QByteArray stored;
    const double packing = medianMilliseconds([&] { stored = source.StoredData(); });
    std::printf("%s: %lld bytes, StoredData %lld bytes (%.1f %%)\n", qPrintable(program),
                qlonglong(bytes.size()), qlonglong(stored.size()),
                100.0 * double(stored.size()) / double(bytes.size()));

    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("extracted"));
    TFileStorage storage;
    const double unpacking = medianMilliseconds([&] { storage.ReadStoredData(stored); });
    const double extracting = medianMilliseconds([&] { storage.Extract(0, target); });

    QByteArray copy(bytes.size(), Qt::Uninitialized);
    const double copying =
        medianMilliseconds([&] { std::memcpy(copy.data(), bytes.constData(), size_t(bytes.size())); });
    const QString plainTarget = folder.filePath(QStringLiteral("plain"));
    const double writing = medianMilliseconds([&] {
        QFile plain(plainTarget);
        plain.open(QIODevice::WriteOnly | QIODevice::Truncate);
        plain.write(bytes);
    });

    report("pack (build time)", packing, bytes.size());
    report("unpack StoredData", unpacking, bytes.size());
    report("extract to file", extracting, bytes.size());
    report("anchor: in-memory copy", copying, bytes.size());
    report("anchor: plain file write", writing, bytes.size());
    return storage.File(0).Data() == bytes ? 0 : 1;
}
