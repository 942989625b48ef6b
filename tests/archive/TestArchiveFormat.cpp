// The file layout byte for byte, what readers accept and reject, and the three verdicts
// on damage (dead archive, unreadable registry, one corrupt entry).
#include "ArchiveTestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>

using namespace archivetest;

namespace {

// Decodes the fixed-size trailer at the end of an archive file. The array must hold at least
// TrailerSize bytes, because last() takes exactly that many from its end.
TZLBArchiveRec trailerOf(const QByteArray& file)
{
    return decodeTrailer(QByteArrayView(file).last(TrailerSize));
}

// Inflates a raw zlib stream as it sits in the archive. qUncompress expects a four-byte big-endian
// length in front of the stream, so one is built from size and prepended. A damaged stream comes
// back as an empty array.
QByteArray inflate(const QByteArray& zlibStream, qsizetype size)
{
    QByteArray prefixed(4, '\0');
    qToBigEndian(std::uint32_t(size), prefixed.data());
    return qUncompress(prefixed + zlibStream);
}

// Repeated letters before random bytes, as many as make the zlib stream at the default
// level exactly as long as the content; empty when no such count exists.
QByteArray contentCompressingToItsOwnLength()
{
    // The 300 random bytes do not compress, and the leading letters do. The loop tries 0 to 199
    // letters and returns the first content whose zlib stream is exactly as long as the content
    // itself. That length is the boundary at which a writer must choose between storing and
    // compressing.
    const QByteArray tail = randomBytes(300);
    for (int repeated = 0; repeated < 200; ++repeated) {
        const QByteArray content = QByteArray(repeated, 'a') + tail;
        if (qCompress(content).size() - 4 == content.size()) // qCompress prefixes the length
            return content;
    }
    // Reached when no count in the range gives exactly equal lengths. The data function then
    // leaves its row out with a warning.
    return {};
}

} // namespace

// Every test writes into one temporary folder that lives as long as the object. A later test or
// data row overwrites a file of the same name.
class TestArchiveFormat : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes the bytes to one probe file, opens it in a fresh component and returns the text of
    // whatever it raises. The text is empty when opening succeeds. If opening failed but the
    // component still reports an archive name, the text gets a prefix, so any comparison with the
    // bare message fails. This is how the tests check that a failed open leaves the component
    // closed.
    QString openError(const QByteArray& bytes)
    {
        writeFile(path("probe.qmz"), bytes);
        TZLBArchive archive;
        const QString error = errorOf([&] { archive.OpenArchive(path("probe.qmz")); });
        if (!error.isEmpty() && !archive.ArchiveName().isEmpty())
            return QStringLiteral("left open after: ") + error;
        return error;
    }

private Q_SLOTS:
    void statisticsFileHasTheDocumentedLayout()
    {
        // 1000 bytes of sample text under one 21-character name give a file whose single registry
        // record can be written out byte for byte below.
        const QByteArray content = sampleText(1000);
        makeArchive(path("stat.qmz"), {{QStringLiteral("qmconcurrentUsers.txt"), content}});
        const QByteArray file = readFile(path("stat.qmz"));
        const TZLBArchiveRec trailer = trailerOf(file);
        QCOMPARE(trailer.FileCount, 1);
        QCOMPARE(trailer.Version, 1);
        QCOMPARE(trailer.CompressedRegistry, 1);
        // The file is the data area, then the registry, then the trailer, with no gap or padding
        // between them.
        QCOMPARE(qsizetype(trailer.ArchiveSize + trailer.RegistrySize + TrailerSize), file.size());
        // The stored CRC starts from 0 and covers everything before the trailer, data and registry
        // alike.
        QCOMPARE(trailer.CRC, updateCrc32(0, QByteArrayView(file).first(file.size() - TrailerSize)));
        QCOMPARE(file.right(15), QByteArray(15, '\0'));
        // Sample text shrinks, so both the data area and the registry begin with the zlib header
        // of a default-level stream.
        QCOMPARE(file.left(2), QByteArray("\x78\x9C"));
        QCOMPARE(file.mid(trailer.ArchiveSize, 2), QByteArray("\x78\x9C"));

        // The registry is a single zlib stream holding RegistryEntrySize bytes per entry. Here it
        // holds one record.
        const QByteArray record =
            inflate(file.mid(trailer.ArchiveSize, trailer.RegistrySize), RegistryEntrySize);
        QCOMPARE(record.size(), RegistryEntrySize);
        // Builds the one expected record in little-endian order. Byte 0 is the name's length, 21,
        // and the name follows it. The value 1000 sits at 512. At 516 sits trailer.ArchiveSize,
        // which equals the single entry's stored size. The content's CRC sits at 524 and the value
        // 2 at 529. Every other byte stays zero.
        QByteArray expected(RegistryEntrySize, '\0');
        expected[0] = 21;
        expected.replace(1, 21, "qmconcurrentUsers.txt");
        qToLittleEndian(std::int32_t(1000), expected.data() + 512);
        qToLittleEndian(trailer.ArchiveSize, expected.data() + 516);
        qToLittleEndian(updateCrc32(0, content), expected.data() + 524);
        expected[529] = 2;
        // Hex dumps are compared so that a failure shows where the record differs.
        QCOMPARE(record.toHex(' '), expected.toHex(' '));
        // The whole data area inflates back to exactly the content.
        QCOMPARE(inflate(file.left(trailer.ArchiveSize), content.size()), content);
    }

    void contentThatDoesNotShrinkIsStoredAsItIs()
    {
        // "abc" would grow under zlib, so it is written raw. The file starts with those three
        // bytes, the data area is 3 bytes long, and the record marks the entry stored at level 0
        // with both sizes 3.
        makeArchive(path("small.qmz"), {{QStringLiteral("a.txt"), QByteArray("abc")}});
        const QByteArray file = readFile(path("small.qmz"));
        QCOMPARE(file.left(3), QByteArray("abc"));
        QCOMPARE(trailerOf(file).ArchiveSize, 3);
        TZLBArchive archive;
        archive.OpenArchive(path("small.qmz"));
        const TZLBRegistryEntry entry = archive.GetEntry(0);
        QCOMPARE(entry.Stored, 1);
        QCOMPARE(entry.UsedLevel, 0);
        QCOMPARE(entry.StoredSize, 3);
        QCOMPARE(entry.UncompressedSize, 3);
    }

    void emptyArchiveIs44Bytes()
    {
        TZLBArchive archive;
        // AddFiles with an empty list still writes the file. The 8-byte zlib stream of an empty
        // registry plus a trailer of 4+4+4+4+4+1+15 = 36 bytes makes the 44.
        archive.CreateArchive(path("empty.qmz"));
        QStringList none;
        archive.AddFiles(none);
        QCOMPARE(archive.FileCount(), 0);
        // Written out by hand, so the trailer's layout is checked against more than its own
        // decoder: the zlib stream of no bytes, then CRC, count 0, version 1, registry size
        // 8, archive size 0, compressed 1 and 15 reserved zeros.
        const QByteArray expected = QByteArray::fromHex("789C030000000001"
                                                        "3C0B6CC3"
                                                        "00000000"
                                                        "01000000"
                                                        "08000000"
                                                        "00000000"
                                                        "01"
                                                        "000000000000000000000000000000");
        QCOMPARE(readFile(path("empty.qmz")).toHex(' '), expected.toHex(' '));
    }

    void levelsChooseStoredOrCompressed_data()
    {
        // Each row gives a level, the content, whether both entries must come out stored, and the
        // bytes the file must start with. An empty header is never checked, since left(0) is empty
        // too.
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QByteArray>("header");
        const QByteArray text = sampleText(5000);
        // Empty content is stored even at the default level.
        QTest::newRow("empty content") << int(fcDefault) << QByteArray() << true << QByteArray();
        // Random bytes do not shrink even at the maximum level, so they are stored.
        QTest::newRow("random content") << int(fcMaximum) << randomBytes(3000) << true << QByteArray();
        // Equal length counts as not shrinking, so such content must be stored. When this zlib
        // gives no such content, the row is skipped with a warning rather than failed.
        if (const QByteArray same = contentCompressingToItsOwnLength(); !same.isEmpty())
            QTest::newRow("compresses to its own length") << int(fcDefault) << same << true << QByteArray();
        else
            qWarning("this zlib gives no content that compresses to its own length");
        // fcNone stores the text even though it would shrink.
        QTest::newRow("fcNone text") << int(fcNone) << text << true << QByteArray();
        // Each compressing level must leave its own zlib header in front of the data area. 78 01,
        // 78 9C and 78 DA are the headers zlib writes at its fastest, default and best levels.
        QTest::newRow("fcFastest text") << int(fcFastest) << text << false << QByteArray("\x78\x01");
        QTest::newRow("fcDefault text") << int(fcDefault) << text << false << QByteArray("\x78\x9C");
        QTest::newRow("fcMaximum text") << int(fcMaximum) << text << false << QByteArray("\x78\xDA");
    }

    void levelsChooseStoredOrCompressed()
    {
        // Two entries with identical content show how entries are laid out one after another in
        // the data area.
        QFETCH(int, level);
        QFETCH(QByteArray, content);
        QFETCH(bool, stored);
        QFETCH(QByteArray, header);
        const auto compression = TFileCompressionLevel(level);
        makeArchive(path("level.qmz"),
                    {{QStringLiteral("first"), content}, {QStringLiteral("second"), content}}, compression);
        const QByteArray file = readFile(path("level.qmz"));
        // The registry is compressed whatever level the entries use.
        QCOMPARE(trailerOf(file).CompressedRegistry, 1);
        TZLBArchive archive;
        archive.OpenArchive(path("level.qmz"));
        const TZLBRegistryEntry first = archive.GetEntry(0);
        const TZLBRegistryEntry second = archive.GetEntry(1);
        QCOMPARE(first.Stored, stored ? 1 : 0);
        // A stored entry records level 0, and a compressed one records the level asked for.
        QCOMPARE(first.UsedLevel, stored ? 0 : level);
        QCOMPARE(first.UncompressedSize, content.size());
        QCOMPARE(first.FileCRC, updateCrc32(0, content));
        // The entries follow each other with no gap. The second starts where the first's stored
        // bytes end, and the data area holds exactly the two.
        QCOMPARE(first.Offset, 0);
        QCOMPARE(second.Offset, first.StoredSize);
        QCOMPARE(trailerOf(file).ArchiveSize, first.StoredSize + second.StoredSize);
        // A stored entry takes exactly its content's size.
        if (stored)
            QCOMPARE(first.StoredSize, content.size());
        QCOMPARE(file.left(header.size()), header);
        // Both entries are extracted, so the second one's offset is checked through its content as
        // well.
        for (int index : {0, 1}) {
            QBuffer out;
            out.open(QIODevice::ReadWrite);
            archive.ExtractStreamByIndex(out, index);
            QCOMPARE(out.data(), content);
        }
    }

    void readersAcceptWhatTheFormatAllows_data()
    {
        // Files that a reader must open, with the entry count each must report.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("count");
        const QByteArray content("plain registry");
        const std::vector<TZLBRegistryEntry> records{storedRecord("x.txt", "", content)};
        // This trailer sets version 7, registry size 12345 and an uncompressed registry. The row
        // shows that a reader accepts such values.
        TZLBArchiveRec odd{0, 1, 7, 12345, std::int32_t(content.size()), 0};
        // A file of no bytes is an empty archive, not a damaged one.
        QTest::newRow("0-byte file") << QByteArray() << 0;
        QTest::newRow("plain registry") << assembleArchive(content, records, false) << 1;
        QTest::newRow("any version and registry size") << assembleArchive(content, records, false, odd) << 1;
        // Nearly identical records compress better than any others a writer produces.
        std::vector<TZLBRegistryEntry> many(3000, storedRecord("x.txt", "", ""));
        // The first record is the real one. The other 2999 are stored empty entries of the same
        // name. Looking up X.TXT must therefore return the earliest match for the content check to
        // pass.
        many.front() = records.front();
        QTest::newRow("many entries of one name") << assembleArchive(content, many, true) << 3000;
    }

    void readersAcceptWhatTheFormatAllows()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, count);
        writeFile(path("accepted.qmz"), file);
        TZLBArchive archive;
        QVERIFY(archive.OpenArchive(path("accepted.qmz")));
        QCOMPARE(archive.FileCount(), count);
        if (count > 0) {
            QBuffer out;
            out.open(QIODevice::ReadWrite);
            // CRC checking is on, so the extraction also proves the data matches its record. The
            // lowercase name is looked up in capitals.
            archive.setCheckCRC(true);
            archive.ExtractStreamByName(out, QStringLiteral("X.TXT"));
            QCOMPARE(out.data(), QByteArray("plain registry"));
        }
    }

    // Every prefix of a valid archive: the empty one is an empty archive, all others are
    // dead archives, and the component is left closed.
    void everyTruncationIsReportedExactly()
    {
        // One compressible entry and one random entry give a file whose every part has some size.
        makeArchive(path("full.qmz"), {{QStringLiteral("a.txt"), sampleText(3000)},
                                       {QStringLiteral("b.bin"), randomBytes(500)}});
        const QByteArray file = readFile(path("full.qmz"));
        // Only the 0-byte prefix is accepted, and it opens as an empty archive.
        QCOMPARE(openError(QByteArray()), QString());
        // Every cut from 1 byte up to one byte short of the whole file must be reported as
        // corruption. It must also leave the component closed, which openError's prefix would
        // expose.
        for (qsizetype length = 1; length < file.size(); ++length)
            QCOMPARE(openError(file.left(length)),
                     QStringLiteral("The archive file appears to be corrupted"));
        QCOMPARE(openError(file), QString());
    }

    void anyChangedByteMakesTheArchiveCorrupt()
    {
        // The second entry is never extracted, yet damage to its bytes must still be caught when
        // the file is opened.
        makeArchive(path("whole.qmz"), {{QStringLiteral("a.txt"), sampleText(400)},
                                        {QStringLiteral("never read"), QByteArray("xyz")}});
        const QByteArray file = readFile(path("whole.qmz"));
        // The loop flips bit 0x20 in each byte from the first one through the fourth byte of the
        // trailer. That covers the data area, the registry and the stored CRC itself. The
        // whole-file check must reject every change, including bytes that no extraction would
        // read.
        for (qsizetype at = 0; at < file.size() - TrailerSize + 4; ++at) {
            QByteArray damaged = file;
            damaged[at] = char(damaged[at] ^ 0x20);
            QCOMPARE(openError(damaged), QStringLiteral("The archive file appears to be corrupted"));
        }
    }

    // Counts, sizes and offsets that the file cannot hold are refused before anything is
    // allocated from them.
    void impossibleTrailersAreUnreadableLists_data()
    {
        // Each row is a complete file whose trailer holds a count, size or registry that the file
        // cannot support.
        QTest::addColumn<QByteArray>("file");
        const QByteArray content("data");
        const std::vector<TZLBRegistryEntry> one{storedRecord("x", "", content)};
        // Builds an archive of the 4-byte content "data" and one record. The trailer's count,
        // archive size and registry flag are forced, with version 1 and registry size 0.
        auto trailer = [&](std::int32_t count, std::int32_t archiveSize, std::uint8_t compressed) {
            return assembleArchive(content, one, compressed != 0,
                                   TZLBArchiveRec{0, count, 1, 0, archiveSize, compressed});
        };
        QTest::newRow("negative count") << trailer(-1, 4, 0);
        // 0x7FFFFFFF records of RegistryEntrySize bytes each could never fit in any file.
        QTest::newRow("huge count") << trailer(0x7FFFFFFF, 4, 1);
        // A plain registry holds exactly one record here, so a count of 2 reads past its end.
        QTest::newRow("count beyond plain registry") << trailer(2, 4, 0);
        QTest::newRow("count beyond compressed registry") << trailer(1000, 4, 1);
        QTest::newRow("negative archive size") << trailer(1, -4, 0);
        // An archive size of 100000 puts the registry's start beyond the end of the file.
        QTest::newRow("archive size past the trailer") << trailer(1, 100000, 0);
        // The data area is the 4 bytes of "data", so bytes 4 and 5 are the registry stream's zlib
        // header. FF FF over them means the registry no longer starts as a zlib stream.
        QTest::newRow("registry not zlib") << trailer(1, 4, 1).replace(4, 2, "\xFF\xFF");
        // mid(4) drops qCompress's length prefix, so the file is a raw zlib stream of 4000
        // all-zero records followed directly by a trailer with archive size 0.
        const std::int32_t claimed = 4000;
        QTest::newRow("registry of zeros claiming far more than it holds")
            << qCompress(QByteArray(claimed * RegistryEntrySize, '\0')).mid(4) +
                   encodeTrailer(TZLBArchiveRec{0, claimed, 1, 0, 0, 1});
    }

    void impossibleTrailersAreUnreadableLists()
    {
        QFETCH(QByteArray, file);
        // Damage made after the CRC would be caught by it, so fix the CRC up again.
        const QByteArray body = file.left(file.size() - TrailerSize);
        // The expected message is not the corruption one. Each row therefore proves that its
        // trailer passed the CRC check and was then refused while the file list was read.
        TZLBArchiveRec trailer = trailerOf(file);
        trailer.CRC = updateCrc32(0, body);
        QCOMPARE(openError(body + encodeTrailer(trailer)),
                 QStringLiteral("Unable to read archive file list"));
    }

    void damagedEntryLeavesTheOthersReadable_data()
    {
        // Field 0 replaces the bad entry's offset and field 1 its uncompressed size. Field 2
        // damages the first byte of its zlib stream instead and ignores value.
        QTest::addColumn<int>("field");
        QTest::addColumn<std::int32_t>("value");
        QTest::newRow("offset past the data") << 0 << std::int32_t(1000);
        QTest::newRow("negative offset") << 0 << std::int32_t(-1);
        QTest::newRow("size past the data") << 1 << std::int32_t(1000000);
        QTest::newRow("negative size") << 1 << std::int32_t(-5);
        QTest::newRow("not a zlib stream") << 2 << std::int32_t(0);
    }

    void damagedEntryLeavesTheOthersReadable()
    {
        QFETCH(int, field);
        QFETCH(std::int32_t, value);
        const QByteArray good("good content");
        const QByteArray compressed = qCompress(sampleText(2000)).mid(4);
        // The fourth argument is good.size(), the position where the compressed stream begins in
        // the data area. The entry is then switched to compressed, with the stream's length as its
        // stored size.
        TZLBRegistryEntry bad = storedRecord("bad", "", sampleText(2000), std::int32_t(good.size()));
        bad.Stored = 0;
        bad.StoredSize = std::int32_t(compressed.size());
        if (field == 0)
            bad.Offset = value;
        else if (field == 1)
            bad.UncompressedSize = value;
        QByteArray data = good + compressed;
        // good.size() is 12, the index of the compressed stream's first byte, so 'X' replaces its
        // zlib header.
        if (field == 2)
            data[good.size()] = 'X';
        writeFile(path("entry.qmz"), assembleArchive(data, {storedRecord("good", "", good), bad}, true));
        TZLBArchive archive;
        archive.OpenArchive(path("entry.qmz"));
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        // The damage is reported against the entry's index, not its name.
        QCOMPARE(errorOf([&] { archive.ExtractStreamByIndex(out, 1); }),
                 QStringLiteral("File (1) is corrupt"));
        // The failure leaves the archive open, and the first entry still extracts intact.
        QBuffer goodOut;
        goodOut.open(QIODevice::ReadWrite);
        archive.ExtractStreamByIndex(goodOut, 0);
        QCOMPARE(goodOut.data(), good);
    }

    void entryDataEndingEarlyIsCorrupt()
    {
        TZLBRegistryEntry record = storedRecord("short", "", QByteArray("0123456789"));
        record.UncompressedSize = 10;
        // The data area holds 6 of the 10 bytes; the plausibility check sees offset+size
        // beyond the data area.
        writeFile(path("short.qmz"), assembleArchive("012345", {record}, true));
        TZLBArchive archive;
        archive.OpenArchive(path("short.qmz"));
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        QCOMPARE(errorOf([&] { archive.ExtractStreamByIndex(out, 0); }),
                 QStringLiteral("File (0) is corrupt"));
    }

    void longNamesAreCutTo255Bytes()
    {
        // A 300-character name must come back as its first 255 bytes, since the record's leading
        // length byte cannot count past 255.
        const QString name(300, QLatin1Char('n'));
        makeArchive(path("long.qmz"), {{name, QByteArray("x")}});
        TZLBArchive archive;
        archive.OpenArchive(path("long.qmz"));
        QCOMPARE(archive.GetEntry(0).FileName, QByteArray(255, 'n'));
    }

    // Written by an independent producer (Python's zlib), kept with the fuzz corpus.
    void readsArchivesOfAnotherWriter()
    {
        TZLBArchive archive;
        // CRC checking is on for both extractions below.
        archive.setCheckCRC(true);
        archive.OpenArchive(QStringLiteral(QM_SOURCE_DIR "/fuzz/corpus/archive/two-entries-paths.qmz"));
        QCOMPARE(archive.FileCount(), 2);
        // The name keeps the backslash path the other producer wrote, yet the lookup below finds
        // it with forward slashes and capitals.
        QCOMPARE(archive.EntryName(0), QStringLiteral("\\data\\a.txt"));
        // The entry is compressed, so a stream from a different zlib writer gets inflated.
        QCOMPARE(archive.GetEntry(0).Stored, 0);
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        archive.ExtractStreamByName(out, QStringLiteral("/DATA/A.TXT"));
        // Only the start of the extracted content is compared.
        QVERIFY(out.data().startsWith("PROGRAM0\xA4"
                                      "2024-03-10 10:00:00"));
        QBuffer second;
        second.open(QIODevice::ReadWrite);
        archive.ExtractStreamByIndex(second, 1);
        QCOMPARE(second.data(), QByteArray("abc"));
    }

    void namesAreStoredInTheAnsiCodePage()
    {
        // "Å" must be written as the single byte C5 rather than its two UTF-8 bytes, and EntryName
        // must turn it back into the same letter.
        makeArchive(path("ansi.qmz"), {{QStringLiteral("Å.txt"), QByteArray("x")}});
        TZLBArchive archive;
        archive.OpenArchive(path("ansi.qmz"));
        QCOMPARE(archive.GetEntry(0).FileName, QByteArray("\xC5.txt"));
        QCOMPARE(archive.EntryName(0), QStringLiteral("Å.txt"));
    }
};

QTEST_GUILESS_MAIN(TestArchiveFormat)
#include "TestArchiveFormat.moc"
