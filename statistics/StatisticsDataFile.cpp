#include "statistics/StatisticsDataFile.h"

#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "platform/Folders.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

namespace qm::stats {

namespace {

// New archives are this followed by six random characters.
const QString newArchivePrefix = QStringLiteral("qmz");

// A name for the new archive in the user's private temporary folder, where nobody else
// can create or replace files; the archive itself must create the file. What a killed
// write left there goes first.
QString newArchiveName()
{
    QString reason;
    const QString folder = qm::platform::privateTempFolder(&reason);
    if (folder.isEmpty())
        throw qm::Error(reason);
    qm::platform::removeStaleFiles(folder, newArchivePrefix);
    QTemporaryFile reserved(folder + u'/' + newArchivePrefix + QStringLiteral("XXXXXX"));
    if (!reserved.open())
        throw qm::Error(reserved.errorString());
    return reserved.fileName(); // removed again when `reserved` goes
}

const QString twoCarriageReturns = QStringLiteral("\r\r");

// The text's limit with room for the archive around it. A larger file is refused before
// it is opened: the archive's check sum alone would read it through.
constexpr qint64 maximumDataFileSize = 2 * maximumStatisticsTextSize;

void checkDataFileSize(qint64 size)
{
    if (size > maximumDataFileSize)
        throw qm::Error(QString::fromUtf8("Datafilen är %1 byte, mer än de %2 byte som kan läsas.")
                            .arg(size)
                            .arg(maximumDataFileSize));
}

} // namespace

QString statisticsEntryName()
{
    return QStringLiteral("qmconcurrentUsers.txt");
}

void writeStatisticsDataFile(qm::archive::TZLBArchive& archive, const QString& path, const QByteArray& text)
{
    const QString finished = newArchiveName();
    const auto removeLeftover = qScopeGuard([&finished] { QFile::remove(finished); });
    QBuffer stream;
    stream.setData(text);
    stream.open(QIODevice::ReadOnly);
    archive.CreateArchive(finished);
    archive.AddStream(statisticsEntryName(), stream);
    archive.CloseArchive();
    qm::platform::replaceFile(finished, path);
}

QByteArray readStatisticsDataFile(qm::archive::TZLBArchive& archive, const QString& path)
{
    checkDataFileSize(QFileInfo(path).size());
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    archive.OpenArchive(path);
    // Extraction yields exactly the size the registry gives, so refusing a large size
    // before it bounds what the entry can cost. Like a failed extraction, this leaves the
    // archive open (holding no file) until its next operation.
    if (archive.FileCount() > 0)
        checkStatisticsTextSize(archive.GetEntry(0).UncompressedSize);
    archive.ExtractStreamByIndex(stream, 0);
    archive.CloseArchive();
    return stream.data();
}

void saveStatisticsRows(qm::archive::TZLBArchive& archive, const QList<TDailyPeak>& rows, const QString& path)
{
    writeStatisticsDataFile(archive, path, statisticsTextOf(rows));
}

TStatisticsResult loadCustomerFile(qm::archive::TZLBArchive& archive, const QString& path)
{
    return statisticsResult(parseStatisticsText(readStatisticsDataFile(archive, path)),
                            TCustomerFileOrigin{path});
}

QString writeFailureMessage(const QString& error)
{
    return QStringLiteral("Det gick inte att skapa ut-datafilen!") + twoCarriageReturns + error;
}

QString readFailureMessage(const QString& error)
{
    return QStringLiteral("Det gick inte att läsa data från filen!") + twoCarriageReturns + error;
}

} // namespace qm::stats
