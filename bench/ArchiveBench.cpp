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
#include <zlib.h>

namespace {

using qm::archive::TZLBArchive;

constexpr int DataSize = 64 * 1024 * 1024;
constexpr int Repeats = 3;

QByteArray statisticsText()
{
    QByteArray text;
    text.reserve(DataSize + 100);
    QRandomGenerator generator(1);
    while (text.size() < DataSize) {
        text += "PROGRAM" + QByteArray::number(generator.bounded(40)) + "\xA4" + "2024-" +
                QByteArray::number(1 + generator.bounded(12)) + "-" +
                QByteArray::number(1 + generator.bounded(28)) + " 00:00:00\xA4" +
                QByteArray::number(generator.bounded(250)) + "\xA4\r\n";
    }
    return text.left(DataSize);
}

QByteArray randomBytes()
{
    QByteArray bytes(DataSize, Qt::Uninitialized);
    QRandomGenerator generator(2);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), DataSize / 4);
    return bytes;
}

// The best of a few runs, in milliseconds.
double best(const std::function<void()>& run)
{
    double fastest = 1e300;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        fastest = std::min(fastest, double(timer.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

void report(QTextStream& out, const char* what, double measured, double anchor)
{
    out << QStringLiteral("  %1 %2 ms   anchor %3 ms   ratio %4\n")
               .arg(QLatin1String(what), -34)
               .arg(measured, 9, 'f', 1)
               .arg(anchor, 9, 'f', 1)
               .arg(measured / anchor, 0, 'f', 3);
}

void measure(QTextStream& out, const char* name, const QByteArray& data, const QString& folder)
{
    const QString path = folder + QStringLiteral("/bench.qmz");
    QByteArray compressed;
    const double anchorWrite = best([&] {
        uLongf length = compressBound(uLong(data.size()));
        compressed.resize(qsizetype(length));
        compress2(reinterpret_cast<Bytef*>(compressed.data()), &length,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                  Z_DEFAULT_COMPRESSION);
        compressed.resize(qsizetype(length));
        crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    });
    const double write = best([&] {
        QFile::remove(path);
        QBuffer input;
        input.setData(data);
        input.open(QIODevice::ReadOnly);
        TZLBArchive archive;
        archive.CreateArchive(path);
        archive.AddStream(QStringLiteral("qmconcurrentUsers.txt"), input);
    });
    const double anchorRead = best([&] {
        QByteArray output(data.size(), Qt::Uninitialized);
        uLongf length = uLongf(output.size());
        uncompress(reinterpret_cast<Bytef*>(output.data()), &length,
                   reinterpret_cast<const Bytef*>(compressed.constData()), uLong(compressed.size()));
        crc32(0, reinterpret_cast<const Bytef*>(output.constData()), uInt(length));
    });
    QByteArray extracted;
    const double read = best([&] {
        TZLBArchive archive;
        archive.setCheckCRC(true);
        archive.OpenArchive(path);
        QBuffer output;
        output.open(QIODevice::ReadWrite);
        archive.ExtractStreamByIndex(output, 0);
        extracted = output.data();
    });
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray archiveBytes = file.readAll();
    const double anchorCrc = best([&] {
        crc32(0, reinterpret_cast<const Bytef*>(archiveBytes.constData()), uInt(archiveBytes.size()));
    });
    const double open = best([&] {
        TZLBArchive archive;
        archive.OpenArchive(path);
    });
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
    QTemporaryDir folder;
    out << "Anchor: zlib compress2/uncompress at the default level plus crc32 on the same bytes;\n"
           "for opening, crc32 over the archive's bytes in memory. Best of "
        << Repeats << " runs.\n";
    measure(out, "statistics text", statisticsText(), folder.path());
    measure(out, "random bytes", randomBytes(), folder.path());
    return 0;
}
