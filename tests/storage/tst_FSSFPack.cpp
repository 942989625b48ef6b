// The run-length packer: exact bytes of both block forms and both count forms, block
// boundaries, agreement with a second packer written straight from the format rules,
// and damaged packed data.
#include "platform/Error.h"
#include "storage/FSSFPack.h"

#include <QRandomGenerator>
#include <QTest>
#include <vector>

namespace {

// Decodes a hex literal into bytes. The expected packed forms below are spelled out this way, two
// hex digits per byte, with every 16- and 32-bit field low byte first.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

QByteArray repeated(char value, qsizetype count)
{
    return QByteArray(count, value);
}

// Every byte value once, in order: forces the table form.
QByteArray allByteValues()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes.append(char(value));
    return bytes;
}

// A second packer, written from the format's rules one byte at a time without sharing
// anything with the real one: the format is only deterministic if both agree.
namespace reference {

// Counts up to 255 take one byte. Larger ones take a 0 byte and then the count as two bytes, low
// byte first, so 256 becomes 00 00 01. A count is a run's length minus one, and runs are at least
// four long, so a count of 0 never reaches here.
void putCount(std::vector<quint8>& out, size_t count)
{
    if (count <= 255) {
        out.push_back(quint8(count));
    } else {
        out.push_back(0);
        out.push_back(quint8(count & 0xFF));
        out.push_back(quint8(count >> 8));
    }
}

std::vector<quint8> block(const quint8* in, size_t size)
{
    // The escape is the smallest byte value absent from the block. The loop walks down from 255
    // and keeps overwriting, so the last unseen value wins. If every value is present, escape
    // stays -1 and the block takes the table form.
    bool seen[256] = {};
    for (size_t i = 0; i < size; ++i)
        seen[in[i]] = true;
    int escape = -1;
    for (int value = 255; value >= 0; --value) {
        if (!seen[value])
            escape = value;
    }
    // In the escape form a run costs escape, value and count, three bytes, so a run of four
    // already saves a byte. In the table form a run costs value, count and a two-byte table entry,
    // so it needs five.
    const size_t minimum = escape >= 0 ? 4 : 5;
    // The first two bytes are the header, filled in once the body is known.
    std::vector<quint8> out{0, 0};
    std::vector<size_t> counts;
    size_t i = 0;
    while (i < size) {
        // n is the length of the run that starts at i. A run shorter than the minimum emits only
        // its first byte, and the next position is examined again, so such a run comes out as
        // plain literals.
        size_t n = 1;
        while (i + n < size && in[i + n] == in[i])
            ++n;
        if (n < minimum) {
            out.push_back(in[i]);
            ++i;
            continue;
        }
        if (escape >= 0)
            out.push_back(quint8(escape));
        out.push_back(in[i]);
        // Records the offset of this run's count within the block, header bytes included. Only the
        // table form writes these offsets out.
        counts.push_back(out.size());
        putCount(out, n - 1);
        i += n;
    }
    // The header holds the escape in the escape form and the table's offset in the table form. A
    // table-form body carries all 256 values after the two header bytes, so its header is at least
    // 258 and can never be mistaken for an escape.
    const size_t header = escape >= 0 ? size_t(escape) : out.size();
    out[0] = quint8(header & 0xFF);
    out[1] = quint8(header >> 8);
    // Table entries are 16-bit offsets written in reverse order of the runs, last run first.
    if (escape < 0) {
        for (auto at = counts.rbegin(); at != counts.rend(); ++at) {
            out.push_back(quint8(*at & 0xFF));
            out.push_back(quint8(*at >> 8));
        }
    }
    return out;
}

QByteArray packData(const QByteArray& data)
{
    std::vector<quint8> out;
    // The data size goes first, as four bytes, low byte first.
    const auto size = quint32(data.size());
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(quint8(size >> shift));
    const auto* in = reinterpret_cast<const quint8*>(data.constData());
    // The input is cut into blocks of 65533 bytes, the last one shorter. Each packed block is
    // prefixed by its packed length as two bytes. Empty input yields no block at all.
    for (size_t from = 0; from < size_t(data.size()); from += 65533) {
        const std::vector<quint8> packed = block(in + from, std::min<size_t>(65533, data.size() - from));
        out.push_back(quint8(packed.size() & 0xFF));
        out.push_back(quint8(packed.size() >> 8));
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}

} // namespace reference

// Runs of every length class, stretches with all byte values, and noise, in blocks that
// come out in either form.
QByteArray mixedData(qsizetype size, quint32 seed)
{
    // Seeded, so each row gets the same data on every run.
    QRandomGenerator random(seed);
    QByteArray data;
    while (data.size() < size) {
        // Half the picks (the default branch takes values 2 and 3) are 1 to 63 noise bytes. A
        // quarter are runs of 1 to 399 equal bytes, and a quarter are a full set of byte values,
        // which forces any block containing one into the table form.
        switch (random.bounded(4)) {
        case 0:
            data.append(repeated(char(random.bounded(256)), random.bounded(1, 400)));
            break;
        case 1:
            data.append(allByteValues());
            break;
        default:
            for (int i = random.bounded(1, 64); i > 0; --i)
                data.append(char(random.bounded(256)));
        }
    }
    // The last piece usually overshoots, so the data is cut back to the exact size.
    data.truncate(size);
    return data;
}

QByteArray noise(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (char& byte : data)
        byte = char(random.bounded(256));
    return data;
}

// Packed data of one table-form block: the table starts at 256, after 254 body bytes
// 'x' of which the last is lastBodyByte, and holds one entry.
QByteArray tableFormData(quint16 tableEntry, char lastBodyByte)
{
    // Header 0x0100 = 256 places the table right after the 2 header bytes and 254 body bytes. The
    // block is then 258 bytes long, and the packed data claims a size of 300.
    QByteArray block = hex("0001") + repeated('x', 253) + lastBodyByte;
    block.append(char(tableEntry & 0xFF)).append(char(tableEntry >> 8));
    return hex("2c010000") + char(block.size() & 0xFF) + char(block.size() >> 8) + block;
}

} // namespace

class TestFSSFPack : public QObject
{
    Q_OBJECT
private slots:
    void packBlock_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("packed");
        // Byte 0 is unused, so it becomes the escape and the header is 0000. The run of four 02
        // bytes becomes escape 00, value 02 and count 03.
        QTest::newRow("escape form: four equal bytes become escape, value, count") << hex("0102020202")
                                                                                   << hex("0000"
                                                                                          "01"
                                                                                          "000203");
        QTest::newRow("escape form: three equal bytes stay") << hex("050505")
                                                             << hex("0000"
                                                                    "050505");
        // Count ff (255) stands for 256 bytes, the most one count byte can hold. A run of 257
        // needs count 256, which takes the long form 00, 00 01.
        QTest::newRow("escape form: a run of 256 has the count byte 255") << repeated('a', 256)
                                                                          << hex("0000"
                                                                                 "0061ff");
        QTest::newRow("escape form: a run of 257 has a 0 byte and the 16-bit count 256") << repeated('a', 257)
                                                                                         << hex("0000"
                                                                                                "0061000001");
        // A run filling the whole 65533-byte block has count 65532, written 00 fc ff.
        QTest::newRow("escape form: a run of a whole block") << repeated('a', FSSFPack::BlockSize)
                                                             << hex("0000"
                                                                    "006100fcff");

        // With every value but 200 present, 200 is the smallest unused value and becomes the
        // escape. There are no runs, so the body is the input unchanged.
        QByteArray allBut200 = allByteValues();
        allBut200.remove(200, 1);
        QTest::newRow("escape form: the escape is the one value missing (200)")
            << allBut200 << hex("c800") + allBut200;

        const QByteArray all = allByteValues();
        // Two header bytes plus 256 literals put value 41 at offset 258 and its count 04 at 259
        // (0x0103, the table entry 0301). The body ends at 260 (0x0104), which becomes the header.
        QTest::newRow("table form: five equal bytes become value, count and a table entry")
            << all + repeated('A', 5)
            << hex("0401") + all +
                   hex("4104"
                       "0301");
        QTest::newRow("table form: four equal bytes stay")
            << all + repeated('A', 4) << hex("0601") + all + repeated('A', 4);
        // The two counts sit at 259 and 262 (0x0106), and the table lists 262 first. The body ends
        // at 263 (0x0107).
        QTest::newRow("table form: the table lists the last run first")
            << all + repeated('A', 5) + "x" + repeated('B', 6)
            << hex("0701") + all +
                   hex("4104"
                       "78"
                       "4205"
                       "0601"
                       "0301");
        // A run of 300 bytes has count 299 (0x012b), written 00 2b 01. The count still starts at
        // 259, and the body ends at 262.
        QTest::newRow("table form: a 16-bit count") << all + repeated('A', 300)
                                                    << hex("0601") + all +
                                                           hex("41002b01"
                                                               "0301");
    }
    void packBlock()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, packed);
        // Comparing hex text makes a mismatch readable in the failure output.
        QCOMPARE(FSSFPack::PackBlock(input).toHex(), packed.toHex());
        QCOMPARE(FSSFPack::UnpackBlock(packed), input);
    }

    // An empty file packs to its 4-byte size of 0 and no blocks.
    void emptyFilePacksToItsSizeAlone() { QCOMPARE(FSSFPack::PackData({}), hex("00000000")); }

    void runEndsAtTheBlockBoundary()
    {
        // 65543 equal bytes: the first block's run stops at 65533, the rest opens the next.
        const QByteArray data = repeated('a', FSSFPack::BlockSize + 10);
        // Size 65543 is 07 00 01 00. The first block is 7 bytes: escape 0 and a run of 65533 with
        // count 65532. The second block is 5 bytes: escape 0 and a run of 10 with count 9.
        QCOMPARE(FSSFPack::PackData(data).toHex(), hex("07000100"
                                                       "0700"
                                                       "0000006100fcff"
                                                       "0500"
                                                       "0000006109")
                                                       .toHex());
    }

    void agreesWithPackerWrittenFromTheRules_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("one byte") << QByteArray("x");
        // These sizes sit around the block size: exactly one full block, then a one-byte second
        // block, then a short last block after three full ones.
        QTest::newRow("one block exactly") << mixedData(FSSFPack::BlockSize, 1);
        QTest::newRow("one byte past a block") << mixedData(FSSFPack::BlockSize + 1, 2);
        QTest::newRow("several blocks, short last one") << mixedData(3 * FSSFPack::BlockSize + 17, 3);
        QTest::newRow("noise only") << noise(70000, 4);
    }
    void agreesWithPackerWrittenFromTheRules()
    {
        QFETCH(QByteArray, data);
        const QByteArray packed = FSSFPack::PackData(data);
        // Byte-for-byte equality with the reference shows that the escape choice, the minimum run
        // and the table order all follow the rules.
        QCOMPARE(packed, reference::packData(data));
        QCOMPARE(FSSFPack::UnpackData(packed), data);
        // Repacking what was unpacked gives the same bytes.
        QCOMPARE(FSSFPack::PackData(FSSFPack::UnpackData(packed)), packed);
    }

    void damagedDataIsRefused_data()
    {
        QTest::addColumn<QByteArray>("packed");
        QTest::addColumn<QString>("reason");
        // Only 2 bytes where the 4-byte size belongs.
        QTest::newRow("no size field") << hex("0100") << "shorter than its size field";
        // ff ff ff ff, read as a signed 32-bit size, is -1.
        QTest::newRow("negative size") << hex("ffffffff") << "negative";
        // A nonzero size with no blocks after it.
        QTest::newRow("size its blocks cannot hold") << hex("a0860100") << "larger than its blocks";
        // After one complete 3-byte block, a single byte is left where a 2-byte block length
        // belongs.
        QTest::newRow("block length cut off") << hex("01000000"
                                                     "0300"
                                                     "000041"
                                                     "05")
                                              << "block length runs past";
        // Block length 5, but only 3 bytes follow.
        QTest::newRow("block past the end") << hex("01000000"
                                                   "0500"
                                                   "000041")
                                            << "block runs past";
        // A 1-byte block cannot hold the 2-byte header.
        QTest::newRow("block without header") << hex("01000000"
                                                     "0100"
                                                     "00"
                                                     "0000")
                                              << "shorter than its header";
        // The block yields the single byte 41 against a size of 3, and no block follows.
        QTest::newRow("block unpacks to fewer bytes") << hex("03000000"
                                                             "0300"
                                                             "000041")
                                                      << "fewer bytes";
        // Size 65534. The block yields 5 literals and a run of 65528 (count fff7 plus one), 65533
        // bytes in all, a full block. The data then ends where a second block is needed.
        QTest::newRow("blocks end early") << hex("feff0000"
                                                 "0c00"
                                                 "0000"
                                                 "4142434445"
                                                 "006100f7ff")
                                          << "fewer bytes";
        // Two literals against a size of 1.
        QTest::newRow("block unpacks to more bytes") << hex("01000000"
                                                            "0400"
                                                            "00004142")
                                                     << "more bytes";
        // An escape run of 10 bytes (count 9) against a size of 3.
        QTest::newRow("run unpacks past the size") << hex("03000000"
                                                          "0500"
                                                          "0000004109")
                                                   << "more bytes";
        // The first block already yields the single byte, so the second block is extra.
        QTest::newRow("more blocks than needed") << hex("01000000"
                                                        "0300"
                                                        "000041"
                                                        "0300"
                                                        "000041")
                                                 << "more blocks";
        // Escape 00 and value 41, with no count byte after them.
        QTest::newRow("escape run cut off") << hex("05000000"
                                                   "0400"
                                                   "00000041")
                                            << "cut off";
        // Count byte 00 announces a 16-bit count, but only one of its two bytes follows.
        QTest::newRow("16-bit count cut off") << hex("2c010000"
                                                     "0600"
                                                     "00000041002b")
                                              << "cut off";
        // Header 0x0100 = 256 selects the table form with the table at offset 256, far past the
        // 4-byte block.
        QTest::newRow("table beyond the block") << hex("01000000"
                                                       "0400"
                                                       "00014100")
                                                << "outside the block";
        // Header 0x0103 = 259 places the table past the end of the 5-byte block.
        QTest::newRow("table of odd length") << hex("01000000"
                                                    "0500"
                                                    "0301410000")
                                             << "outside the block";
        // Entry 1 points into the header, and entry 256 points at the table itself. Both lie
        // outside the body, which spans offsets 2 to 255.
        QTest::newRow("table entry before the body") << tableFormData(1, 'x') << "points outside";
        QTest::newRow("table entry at the table") << tableFormData(256, 'x') << "points outside";
        // Entry 255 points at the last body byte. Its value 0 announces a 16-bit count, whose two
        // bytes would have to come from the table.
        QTest::newRow("table count cut off at the table") << tableFormData(255, '\0') << "cut off";
    }
    void damagedDataIsRefused()
    {
        QFETCH(QByteArray, packed);
        QFETCH(QString, reason);
        try {
            FSSFPack::UnpackData(packed);
            QFAIL("damaged data was accepted");
        } catch (const qm::Error& error) {
            // The error's message must contain the row's reason. If it doesn't, the whole message
            // is printed.
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        }
    }

    void everyTruncationIsRefused()
    {
        // The 70000 z bytes span two blocks. The first block, all z, takes the escape form. The
        // second starts with 4467 z bytes and holds every byte value, so it takes the table form.
        const QByteArray data = repeated('z', 70000) + allByteValues() + repeated('q', 9) + "tail";
        const QByteArray packed = FSSFPack::PackData(data);
        // Every proper prefix, from empty up to one byte short, must throw, including prefixes
        // that end exactly on a block boundary.
        for (qsizetype length = 0; length < packed.size(); ++length)
            QVERIFY_THROWS_EXCEPTION(qm::Error, FSSFPack::UnpackData(packed.first(length)));
    }
};

QTEST_GUILESS_MAIN(TestFSSFPack)
#include "tst_FSSFPack.moc"
