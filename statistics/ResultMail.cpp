#include "statistics/ResultMail.h"

#include "statistics/StatisticsDataFile.h"
#include "services/QuellmarTools.h"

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

QString programsText(const QStringList& checkedPrograms)
{
    return checkedPrograms.join(QStringLiteral(", "));
}

QString resultAttachmentPath()
{
    return GetTempFolder() + QStringLiteral("qmconcurrentUsers.qmz");
}

void prepareResultMail(TAFQuickMail& mail, const QString& programs, const QString& attachment)
{
    mail.ResetAll();
    mail.setShowDialog(true);
    mail.ToEmail() << vendorMailbox();
    mail.FileNames() << attachment;
    mail.setSubject(QStringLiteral("Information om samtidiga användare i ") + programs);
    mail.TextToSend() << QStringLiteral("Hej Quellmar!") << QString()
                      << QStringLiteral("Bifogat finns information om våra samtidiga använda licenser för ") +
                             programs
                      << QString() << QString() << QStringLiteral("Med vänlig hälsning")
                      << QStringLiteral("(Skriv kliniknamn och konaktinfo här)");
}

void sendResultMail(TAFQuickMail& mail, qm::archive::TZLBArchive& archive, const TVirtualTable& table,
                    const QStringList& checkedPrograms)
{
    const QString attachment = resultAttachmentPath();
    saveStatisticsTable(archive, table, attachment);
    prepareResultMail(mail, programsText(checkedPrograms), attachment);
    mail.Execute();
}

QString mailFailureMessage(const QString& error)
{
    return QStringLiteral("Det gick inte att skicka e-brevet!\r\r") + error;
}

} // namespace qm::stats
