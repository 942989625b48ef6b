/*
 * Builds and sends the statistics mail. Settings supply the vendor mailbox and the customer name,
 * and the options choose recipients, customer and period, from which the attachment path follows.
 * Both senders write the rows to that path first, then fill the mail through prepareResultMail and
 * execute it. The unattended one captures the mail component's error text instead of showing it,
 * and throws.
 */
#include "statistics/ResultMail.h"

#include "platform/Error.h"
#include "services/QuellmarTools.h"
#include "statistics/RelativePeriod.h"
#include "statistics/StatisticsDataFile.h"

#include <QScopeGuard>

namespace qm::stats {

namespace {

const QString noSetting = QStringLiteral("ERROR");
// Characters no Windows file name may hold, besides the control characters.
const QString forbiddenInFileNames = QStringLiteral("\\/:*?\"<>|");

QString settingOrDefault(const TSettingDefault& setting)
{
    const QString stored = ReadSetting(QLatin1String(setting.section), QLatin1String(setting.name)).trimmed();
    // The value is trimmed first, so a stored value of only blanks, like an empty one or the
    // marker above, gives the setting's default.
    return stored.isEmpty() || stored == noSetting ? QLatin1String(setting.defaultValue) : stored;
}

} // namespace

QString vendorMailbox()
{
    return settingOrDefault(vendorMailboxSetting);
}

QString storedCustomerName()
{
    return settingOrDefault(customerNameSetting);
}

QString programsText(const QStringList& programs)
{
    return programs.isEmpty() ? QStringLiteral("(inga program)") : programs.join(QStringLiteral(", "));
}

void storeCustomerName(const QString& customer)
{
    WriteSetting(QLatin1String(customerNameSetting.section), QLatin1String(customerNameSetting.name),
                 customer.trimmed());
}

QRegularExpression customerNamePattern()
{
    // The \A and \z anchors make the whole name match, not just a part of it. escape() keeps the
    // backslash and the other forbidden characters literal inside the bracket class. An empty name
    // matches.
    return QRegularExpression(
        QStringLiteral("\\A[^\\p{Cc}%1]*\\z").arg(QRegularExpression::escape(forbiddenInFileNames)));
}

void checkCustomerName(const QString& customer)
{
    if (!customerNamePattern().match(customer).hasMatch())
        throw qm::Error(QStringLiteral("a customer name cannot hold control characters or any of %1: '%2'")
                            .arg(forbiddenInFileNames, customer));
}

QString resultMailSubject(const QList<TDailyPeak>& rows)
{
    return QStringLiteral("Information om samtidiga användare i ") + programsText(programsOfRows(rows));
}

QStringList resultMailBody(const QList<TDailyPeak>& rows, const QString& customer, const QString& period)
{
    return {QStringLiteral("Hej Quellmar!"),
            QString(),
            QStringLiteral("Bifogat finns information om våra samtidiga använda licenser för ") +
                programsText(programsOfRows(rows)) +
                (period.isEmpty() ? QString() : QStringLiteral(" under perioden ") + period),
            QString(),
            QString(),
            QStringLiteral("Med vänlig hälsning"),
            customer.isEmpty() ? QStringLiteral("(Skriv kliniknamn och konaktinfo här)") : customer};
}

TResultMailOptions resultMailOptions(const TStatisticsResult& result)
{
    TResultMailOptions options;
    options.customer = storedCustomerName();
    // Only a result read from the database carries a selection and so a period. For any other
    // result the period stays empty, and the body leaves out its period phrase.
    if (const auto* database = std::get_if<TDatabaseOrigin>(&result.origin))
        options.period = periodLabel({database->selection.firstDay, database->selection.lastDay});
    return options;
}

QString resultAttachmentName(const TResultMailOptions& options)
{
    // Without a customer the fixed name is used and no check runs. With one, a bad name throws
    // here, before either sender writes the file.
    if (options.customer.isEmpty())
        return QStringLiteral("qmconcurrentUsers.qmz");
    checkCustomerName(options.customer);
    // For example, customer "Kliniken" with period "2026-11" gives
    // qmconcurrentUsers-Kliniken-2026-11.qmz.
    return QStringLiteral("qmconcurrentUsers-%1-%2.qmz").arg(options.customer, options.period);
}

QString resultAttachmentPath(const TResultMailOptions& options)
{
    return GetTempFolder() + resultAttachmentName(options);
}

void prepareResultMail(TAFQuickMail& mail, const QList<TDailyPeak>& rows, const QString& attachment,
                       const TResultMailOptions& options)
{
    // The mail is reset first because the lists below are appended to with <<. Without the reset,
    // recipients, attachments and lines from an earlier mail on the same component would remain.
    mail.ResetAll();
    mail.setShowDialog(options.composeWindow);
    mail.ToEmail() << (options.recipients.isEmpty() ? QStringList{vendorMailbox()} : options.recipients);
    mail.FileNames() << attachment;
    mail.setSubject(resultMailSubject(rows));
    mail.TextToSend() << resultMailBody(rows, options.customer, options.period);
}

void sendResultMail(TAFQuickMail& mail, qm::archive::TZLBArchive& archive, const QList<TDailyPeak>& rows,
                    const TCustomerInfo& info, const TResultMailOptions& options)
{
    const QString attachment = resultAttachmentPath(options);
    // The file is written before the mail is filled, so a failing write throws with no mail
    // opened.
    saveStatisticsRows(archive, rows, attachment, info);
    prepareResultMail(mail, rows, attachment, options);
    mail.Execute();
}

void sendResultMailUnattended(TAFQuickMail& mail, qm::archive::TZLBArchive& archive,
                              const QList<TDailyPeak>& rows, const TCustomerInfo& info,
                              TResultMailOptions options)
{
    options.composeWindow = false;
    const QString attachment = resultAttachmentPath(options);
    saveStatisticsRows(archive, rows, attachment, info);
    prepareResultMail(mail, rows, attachment, options);
    QString shown;
    // The presenter stores the text instead of showing it, so no dialog appears. The scope guard
    // clears the presenter on every exit, the throw included, because the lambda refers to the
    // local shown.
    mail.setErrorPresenter([&shown](const QString& text) { shown = text; });
    const auto restorePresenter = qScopeGuard([&mail] { mail.setErrorPresenter({}); });
    if (!mail.Execute())
        throw qm::Error(shown + u' ' + mail.FailureReason());
}

QString mailFailureMessage(const QString& error)
{
    return QStringLiteral("Det gick inte att skicka e-brevet!\r\r") + error;
}

QString attachByHandMessage(const QString& path)
{
    return QStringLiteral(
               "E-postprogrammet kan inte ta emot bifogade filer härifrån. Bifoga filen för hand:\r\r") +
           path;
}

} // namespace qm::stats
