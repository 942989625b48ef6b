// Filling the statistics table: every row goes in front of the first, as the refresh and
// the file reader insert them. Prints inserts per second for 10^5 and 10^6 rows, with
// and without the grid's model following row by row, beside the anchor of a plain
// std::vector push_back of the same rows.
#include "statistics/DateTimeValue.h"
#include "statistics/QMVirtualTable.h"
#include "statistics/VirtualTableModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Row
{
    QString program;
    QDateTime stamp;
    int users;
};

Row rowNumber(int i)
{
    static const QString programs[] = {QStringLiteral("QMJOURNAL"), QStringLiteral("QMLAB"),
                                       QStringLiteral("QMRTG")};
    return {programs[i % 3], qm::datetime::fromDays(39000 + i / 3), i % 50};
}

double perSecond(int rows, qint64 nanoseconds)
{
    return nanoseconds > 0 ? rows * 1e9 / double(nanoseconds) : 0;
}

double anchor(int rows)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<Row> vector;
    for (int i = 0; i < rows; ++i)
        vector.push_back(rowNumber(i));
    return perSecond(rows, timer.nsecsElapsed());
}

double fillTable(int rows, bool modelFollows)
{
    TQMVirtualTable table;
    table.AddFieldDef(QStringLiteral("SITEIDTYP"), ftString, 20);
    table.AddFieldDef(QStringLiteral("DATUM"), ftDateTime);
    table.AddFieldDef(QStringLiteral("USERSJUSTNU"), ftInteger);
    table.Open();
    std::unique_ptr<TVirtualTableModel> model;
    if (modelFollows)
        model = std::make_unique<TVirtualTableModel>(table);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rows; ++i) {
        const Row row = rowNumber(i);
        table.Insert();
        table.FieldByName(QStringLiteral("SITEIDTYP")).SetAsString(row.program);
        table.FieldByName(QStringLiteral("DATUM")).SetAsDateTime(row.stamp);
        table.FieldByName(QStringLiteral("USERSJUSTNU")).SetAsInteger(row.users);
        table.Post();
    }
    const double rate = perSecond(rows, timer.nsecsElapsed());
    if (table.RecordCount() != rows || table.Value(0, 2).toInt() != rowNumber(rows - 1).users)
        std::fprintf(stderr, "wrong table content\n");
    return rate;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    std::printf("%-10s %22s %22s %22s\n", "rows", "table inserts/s", "table+model inserts/s",
                "anchor vector push/s");
    for (int rows : {100'000, 1'000'000}) {
        const double vectorRate = anchor(rows);
        const double tableRate = fillTable(rows, false);
        const double modelRate = fillTable(rows, true);
        std::printf("%-10d %22.0f %22.0f %22.0f\n", rows, tableRate, modelRate, vectorRate);
    }
    return 0;
}
