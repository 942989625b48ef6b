#include "statistics/ResultMail.h"

#include "services/QuellmarTools.h"
#include "statistics/StatisticsDataFile.h"

namespace qm::stats {

namespace {

const QString noSetting = QStringLiteral("ERROR");

} // namespace

QString vendorMailbox()
{
    const QString stored =
        ReadSetting(QLatin1String(vendorMailboxSetting.section), QLatin1String(vendorMailboxSetting.name))
            .trimmed();
    return stored.isEmpty() || stored == noSetting ? QLatin1String(vendorMailboxSetting.defaultValue)
                                                   : stored;
}

QStringList programsOfRows(const TVirtualTable& table)
{
    const int field = table.FindField(QStringLiteral("SITEIDTYP"));
    QStringList programs;
    for (int row = 0; field >= 0 && row < table.RecordCount(); ++row) {
        const QString program = table.Value(row, field).toString();
        if (!program.isEmpty() && !programs.contains(program))
            programs << program;
    }
    return programs;
}

QString programsText(const QStringList& programs)
{
    return programs.isEmpty() ? QStringLiteral("(inga program)") : programs.join(QStringLiteral(", "));
}

QString resultAttachmentPath()
{
    return GetTempFolder() + QStringLiteral("qmconcurrentUsers.qmz");
}

QString resultMailSubject(const TVirtualTable& table)
{
    return QStringLiteral("Information om samtidiga användare i ") + programsText(programsOfRows(table));
}

QStringList resultMailBody(const TVirtualTable& table)
{
    return {QStringLiteral("Hej Quellmar!"),
            QString(),
            QStringLiteral("Bifogat finns information om våra samtidiga använda licenser för ") +
                programsText(programsOfRows(table)),
            QString(),
            QString(),
            QStringLiteral("Med vänlig hälsning"),
            QStringLiteral("(Skriv kliniknamn och konaktinfo här)")};
}

void prepareResultMail(TAFQuickMail& mail, const TVirtualTable& table, const QString& attachment)
{
    mail.ResetAll();
    mail.setShowDialog(true);
    mail.ToEmail() << vendorMailbox();
    mail.FileNames() << attachment;
    mail.setSubject(resultMailSubject(table));
    mail.TextToSend() << resultMailBody(table);
}

void sendResultMail(TAFQuickMail& mail, qm::archive::TZLBArchive& archive, const TVirtualTable& table)
{
    const QString attachment = resultAttachmentPath();
    saveStatisticsTable(archive, table, attachment);
    prepareResultMail(mail, table, attachment);
    mail.Execute();
}

QString mailFailureMessage(const QString& error)
{
    return QStringLiteral("Det gick inte att skicka e-brevet!\r\r") + error;
}

} // namespace qm::stats
