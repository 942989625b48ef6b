// Reading and writing a settings hive at the largest size it may have (4 MB) and below,
// with all values under one key, as the licences owned of many programs are kept. Each
// size is timed, as the median of several runs, for reading one value and for writing
// one, beside the anchor measured in the same run: reading the file and splitting its
// decoded text into lines, which any reader of the hive has to do.
#include "Timing.h"
#include "platform/RegistryHive.h"
#include "platform/SmallFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using qm::platform::RegistryRoot;

constexpr int Runs = 5;
const QString Key = QStringLiteral("SOFTWARE\\Quellmar\\_opt_QM_Stat\\LicenseCapacity");

template <typename Run> double medianMilliseconds(Run run)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i)
        times.push_back(timed(run));
    std::nth_element(times.begin(), times.begin() + Runs / 2, times.end());
    return times[Runs / 2];
}

QString valueName(int index)
{
    return QStringLiteral("Program_%1").arg(index, 8, 16, QLatin1Char('0'));
}

// A hive of about `bytes` bytes: one key holding as many values as fit.
QByteArray hiveText(qsizetype bytes, int* values)
{
    // A key line holds its backslashes escaped.
    QByteArray text = "[" + QString(Key).replace(u'\\', QStringLiteral("\\\\")).toUtf8() + "]\n";
    int count = 0;
    for (; text.size() < bytes - 64; ++count)
        text += valueName(count).toUtf8() + "=" + QByteArray::number(count % 1000) + "\n";
    *values = count;
    return text;
}

void writeHive(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
    const QString hive = qm::platform::hiveFilePath(RegistryRoot::CurrentUser);
    QDir().mkpath(QFileInfo(hive).absolutePath());

    std::printf("%-8s %8s %14s %14s %16s\n", "hive", "values", "read value", "write value", "anchor (lines)");
    for (const qsizetype megabytes : {1, 2, 4}) {
        int values = 0;
        const QByteArray text = hiveText(megabytes * 1024 * 1024, &values);
        writeHive(hive, text);
        const QString last = valueName(values - 1).toUpper();
        const double read = medianMilliseconds([&] {
            if (!qm::platform::readHiveValue(RegistryRoot::CurrentUser, Key, last))
                qFatal("value not found");
        });
        const double write = medianMilliseconds([&] {
            if (!qm::platform::writeHiveValue(RegistryRoot::CurrentUser, Key, last, QStringLiteral("7"),
                                              nullptr))
                qFatal("value not written");
        });
        const double anchor = medianMilliseconds([&] {
            const auto file = qm::platform::readSmallFile(hive, 4 * 1024 * 1024);
            if (QString::fromUtf8(file.bytes).split(u'\n').size() < values)
                qFatal("hive not read");
        });
        std::printf("%4lld MB %8d %11.1f ms %11.1f ms %13.1f ms\n", static_cast<long long>(megabytes), values,
                    read, write, anchor);
    }
    return 0;
}
