// Writing an archive with AddStream and reading it back with ExtractStreamByIndex, against
// the anchor of plain zlib (compress2/uncompress plus crc32) on the same bytes in the same
// run; and opening (whole-file CRC) against crc32 over the file's bytes. Prints each
// figure, its anchor and the ratio.
#include "archive/ZLIBArchive.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <time.h>
#include <zlib.h>

namespace {

using qm::archive::TZLBArchive;

// 64 MiB is a multiple of 4, which randomBytes relies on when it fills the buffer in 4-byte words.
constexpr int DataSize = 64 * 1024 * 1024;
constexpr int Repeats = 3;

// Builds text lines of a program name, a date, a time and a number, separated by the same byte and
// ended by CRLF. The fixed seed gives the same bytes on every run.
QByteArray statisticsText()
{
    QByteArray text;
    // The loop can overshoot DataSize by up to one line, and a line is well under 100 bytes, so
    // the extra room avoids a final reallocation.
    text.reserve(DataSize + 100);
    QRandomGenerator generator(1);
    while (text.size() < DataSize) {
        text += "PROGRAM" + QByteArray::number(generator.bounded(40)) + "\xA4" + "2024-" +
                QByteArray::number(1 + generator.bounded(12)) + "-" +
                QByteArray::number(1 + generator.bounded(28)) + " 00:00:00\xA4" +
                QByteArray::number(generator.bounded(250)) + "\xA4\r\n";
    }
    // Cuts the overshoot so the text is exactly DataSize bytes.
    return text.left(DataSize);
}

// Seeded random bytes that zlib cannot shrink, the opposite case to the text.
QByteArray randomBytes()
{
    QByteArray bytes(DataSize, Qt::Uninitialized);
    QRandomGenerator generator(2);
    // DataSize / 4 words of 4 bytes cover exactly DataSize bytes, so nothing is left
    // uninitialised.
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), DataSize / 4);
    return bytes;
}

struct Timing
{
    // Starts far above any real time, so the first run's minimum replaces it.
    double wall = 1e300; // milliseconds
    double cpu = 1e300;  // milliseconds of this process's processor time
};

// Processor time of the whole process, all threads included. For example, 2 s and 500,000,000 ns
// gives 2500 ms.
double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The best of a few runs. Processor time is printed beside wall time because the build
// machine is shared: other work stretches wall time, not the processor time spent here.
Timing best(const std::function<void()>& run)
{
    Timing fastest;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer timer;
        const double cpuStart = cpuMilliseconds();
        timer.start();
        run();
        // Wall and processor minima are taken separately, so the two best figures may come from
        // different runs.
        fastest.wall = std::min(fastest.wall, double(timer.nsecsElapsed()) / 1e6);
        fastest.cpu = std::min(fastest.cpu, cpuMilliseconds() - cpuStart);
    }
    return fastest;
}

void report(QTextStream& out, const char* what, Timing measured, Timing anchor)
{
    // A field width of -34 left-aligns the label. A ratio above 1 means slower than the anchor.
    out << QStringLiteral("  %1 wall %2 ms (anchor %3, ratio %4)   cpu %5 ms (anchor %6, ratio %7)\n")
               .arg(QLatin1String(what), -34)
               .arg(measured.wall, 8, 'f', 1)
               .arg(anchor.wall, 8, 'f', 1)
               .arg(measured.wall / anchor.wall, 0, 'f', 3)
               .arg(measured.cpu, 8, 'f', 1)
               .arg(anchor.cpu, 8, 'f', 1)
               .arg(measured.cpu / anchor.cpu, 0, 'f', 3);
}

void measure(QTextStream& out, const char* name, const QByteArray& data, const QString& folder)
{
    const QString path = folder + QStringLiteral("/bench.qmz");
    QByteArray compressed;
    // compressBound gives the worst-case size. The buffer is cut back to the real length
    // afterwards and kept for the read anchor.
    const Timing anchorWrite = best([&] {
        uLongf length = compressBound(uLong(data.size()));
        compressed.resize(qsizetype(length));
        compress2(reinterpret_cast<Bytef*>(compressed.data()), &length,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                  Z_DEFAULT_COMPRESSION);
        compressed.resize(qsizetype(length));
        // The uInt casts are wide enough here, because 64 MiB fits in 32 bits.
        crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    });
    const Timing write = best([&] {
        // Each of the runs starts without the archive left by the previous run.
        QFile::remove(path);
        QBuffer input;
        input.setData(data);
        input.open(QIODevice::ReadOnly);
        TZLBArchive archive;
        archive.CreateArchive(path);
        archive.AddStream(QStringLiteral("qmconcurrentUsers.txt"), input);
    });
    const Timing anchorRead = best([&] {
        // uncompress needs the full original size as its output room and sets length to what it
        // wrote.
        QByteArray output(data.size(), Qt::Uninitialized);
        uLongf length = uLongf(output.size());
        uncompress(reinterpret_cast<Bytef*>(output.data()), &length,
                   reinterpret_cast<const Bytef*>(compressed.constData()), uLong(compressed.size()));
        crc32(0, reinterpret_cast<const Bytef*>(output.constData()), uInt(length));
    });
    // Keeps the last run's output for the content check printed below.
    QByteArray extracted;
    const Timing read = best([&] {
        TZLBArchive archive;
        // The read is timed with setCheckCRC(true); the open timing further down does not call it.
        archive.setCheckCRC(true);
        archive.OpenArchive(path);
        QBuffer output;
        output.open(QIODevice::ReadWrite);
        archive.ExtractStreamByIndex(output, 0);
        extracted = output.data();
    });
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // The archive is read into memory before timing, so the CRC anchor includes no file I/O.
    const QByteArray archiveBytes = file.readAll();
    const Timing anchorCrc = best([&] {
        crc32(0, reinterpret_cast<const Bytef*>(archiveBytes.constData()), uInt(archiveBytes.size()));
    });
    const Timing open = best([&] {
        TZLBArchive archive;
        archive.OpenArchive(path);
    });
    // A content mismatch is flagged on this line, but the timings are still printed.
    out << name << ": " << data.size() << " bytes, archive " << archiveBytes.size() << " bytes"
        << (extracted == data ? "" : "  EXTRACTED CONTENT DIFFERS") << '\n';
    report(out, "write (AddStream)", write, anchorWrite);
    report(out, "read (Open + ExtractStreamByIndex)", read, anchorRead);
    report(out, "open (whole-file CRC)", open, anchorCrc);
}

} // namespace

int main()
{
    QTextStream out(stdout);
    // The folder and bench.qmz inside it are removed when folder goes out of scope at the end of
    // main.
    QTemporaryDir folder;
    out << "Anchor: zlib compress2/uncompress at the default level plus crc32 on the same bytes;\n"
           "for opening, crc32 over the archive's bytes in memory. Best of "
        << Repeats << " runs.\n";
    // Both data sets write to the same path in turn.
    measure(out, "statistics text", statisticsText(), folder.path());
    measure(out, "random bytes", randomBytes(), folder.path());
    return 0;
}
