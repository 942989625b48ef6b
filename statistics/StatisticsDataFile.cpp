#include "statistics/StatisticsDataFile.h"

#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "platform/Folders.h"
#include "statistics/CustomerLedger.h"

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

void addEntry(qm::archive::TZLBArchive& archive, const QString& name, const QByteArray& content)
{
    QBuffer stream;
    stream.setData(content);
    stream.open(QIODevice::ReadOnly);
    archive.AddStream(name, stream);
}

// The index of the entry named `name`; -1 when there is none.
int entryIndex(const qm::archive::TZLBArchive& archive, const QString& name)
{
    for (int index = 0; index < archive.FileCount(); ++index)
        if (archive.EntryName(index).compare(name, Qt::CaseInsensitive) == 0)
            return index;
    return -1;
}

QByteArray extractEntry(qm::archive::TZLBArchive& archive, int index)
{
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    archive.ExtractStreamByIndex(stream, index);
    return stream.data();
}

// The second entry of an open archive, read apart: whatever is wrong with it costs the
// file its info, never its rows.
void readCustomerInfoEntry(qm::archive::TZLBArchive& archive, TCustomerFile& file)
{
    const int index = entryIndex(archive, customerInfoEntryName());
    if (index < 0)
        return;
    if (archive.GetEntry(index).UncompressedSize > maximumCustomerInfoSize) {
        file.infoProblems += QStringLiteral("%1 är större än %2 byte och lästes inte.")
                                 .arg(customerInfoEntryName())
                                 .arg(maximumCustomerInfoSize);
        return;
    }
    try {
        TCustomerInfoReading reading = parseCustomerInfo(extractEntry(archive, index));
        file.info = std::move(reading.info);
        file.infoProblems = std::move(reading.problems);
    } catch (const qm::Error& error) {
        file.infoProblems +=
            QStringLiteral("%1 kan inte packas upp: %2").arg(customerInfoEntryName(), error.message());
    }
}

// Both entries of a customer's file: the first's bytes are returned, what the second
// says goes into `file`, with the file's name and time.
QByteArray readCustomerEntries(qm::archive::TZLBArchive& archive, const QString& path, TCustomerFile& file)
{
    file.path = path;
    file.modified = QFileInfo(path).lastModified().toUTC();
    checkDataFileSize(QFileInfo(path).size());
    archive.OpenArchive(path);
    if (archive.FileCount() > 0)
        checkStatisticsTextSize(archive.GetEntry(0).UncompressedSize);
    QByteArray text = extractEntry(archive, 0);
    readCustomerInfoEntry(archive, file);
    archive.CloseArchive();
    return text;
}

} // namespace

QString statisticsEntryName()
{
    return QStringLiteral("qmconcurrentUsers.txt");
}

void writeStatisticsDataFile(qm::archive::TZLBArchive& archive, const QString& path, const QByteArray& text,
                             const QByteArray& customerInfo)
{
    const QString finished = newArchiveName();
    const auto removeLeftover = qScopeGuard([&finished] { QFile::remove(finished); });
    archive.CreateArchive(finished);
    addEntry(archive, statisticsEntryName(), text);
    if (!customerInfo.isEmpty())
        addEntry(archive, customerInfoEntryName(), customerInfo);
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

TCustomerFile readCustomerFile(qm::archive::TZLBArchive& archive, const QString& path,
                               const QString& dateForm)
{
    TStatisticsTextFormat format = TStatisticsTextFormat::forLocale();
    format.dateForm = dateForm;
    TCustomerFile file;
    TStatisticsText text = readStatisticsText(readCustomerEntries(archive, path, file), format);
    file.rows = std::move(text.rows);
    file.dateWarning = std::move(text.dateWarning);
    return file;
}

void saveStatisticsRows(qm::archive::TZLBArchive& archive, const QList<TDailyPeak>& rows, const QString& path,
                        const std::optional<TCustomerInfo>& info)
{
    writeStatisticsDataFile(archive, path, statisticsTextOf(rows),
                            info ? customerInfoText(*info) : QByteArray());
}

TStatisticsResult loadCustomerFile(qm::archive::TZLBArchive& archive, const QString& path,
                                   const QString& dateForm)
{
    TCustomerFile file = readCustomerFile(archive, path, dateForm);
    TCustomerIdentity identity{customerOfFile(file), file.info ? file.info->capacities : TCapacities()};
    return statisticsResult(
        std::move(file.rows),
        TCustomerFileOrigin{path, file.dateWarning, std::move(identity), file.infoProblems});
}

QStringList TCustomerFile::problems() const
{
    return dateWarning.isEmpty() ? infoProblems : QStringList{dateWarning} + infoProblems;
}

QString writeFailureMessage(const QString& error)
{
    return QStringLiteral("Det gick inte att skapa ut-datafilen!") + twoCarriageReturns + error;
}

QString readFailureMessage(const QString& path, const QString& error)
{
    return QStringLiteral("Det gick inte att läsa data från filen!") + twoCarriageReturns +
           QStringLiteral("Filen \"%1\" kunde inte läsas: %2").arg(path, error);
}

QString readWarningMessage(const TCustomerFileOrigin& file)
{
    QStringList paragraphs;
    if (!file.dateWarning.isEmpty())
        paragraphs << file.dateWarning;
    if (!file.infoProblems.isEmpty())
        paragraphs << QStringLiteral(
                          "Uppgifterna om kunden i filen \"%1\" kunde inte läsas helt; raderna visas "
                          "ändå.\r%2")
                          .arg(QFileInfo(file.path).fileName(), file.infoProblems.join(u'\r'));
    return paragraphs.join(twoCarriageReturns);
}

} // namespace qm::stats
