// The mail that takes a customer's statistics to the vendor: the data file written into
// the user's temporary folder and a prepared Swedish message with it attached, handed to
// the mail client's compose window, from which the user sends it. qmtool sends the same
// mail without a window, through sendmail, for schedules.
#pragma once

#include "archive/ZLIBArchive.h"
#include "mail/AFQuickMail.h"
#include "statistics/CustomerInfo.h"
#include "statistics/StatisticsResult.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace qm::stats {

// A setting with the value it has when none is stored; keys and defaults live in this
// one place.
struct TSettingDefault
{
    const char* section;
    const char* name;
    const char* defaultValue;
};

// The vendor's mailbox is a setting, so a changed address needs no new program.
inline constexpr TSettingDefault vendorMailboxSetting{"Mail", "VendorMailbox", "support@quellmar.se"};

// The site's name for unattended mails, unless the command line gives one.
inline constexpr TSettingDefault customerNameSetting{"Mail", "CustomerName", ""};

QString vendorMailbox();
QString storedCustomerName();
// Keeps the name without blanks at its ends; an empty name forgets it.
void storeCustomerName(const QString& customer);

// The programs named in the mail's subject and body: joined by ", ", or "(inga program)"
// for rows without any, so the sentences never end in an empty list.
QString programsText(const QStringList& programs);

// What an unattended mail changes; the defaults give the window's mail.
struct TResultMailOptions
{
    QStringList recipients; // empty: the vendor's mailbox
    // The site's name: it closes the body instead of the line asking the sender to sign,
    // and names the attachment with the period, so the vendor can tell files apart.
    QString customer;
    QString period; // the period's label (RelativePeriod.h), used with a customer
    bool composeWindow = true;
};

// The subject and the body lines of the mail that carries the rows: they name the
// programs of those rows (programsOfRows), which are what the attachment holds, and the
// period when one is given. A customer name closes the body instead of the line asking
// the sender to sign.
QString resultMailSubject(const QList<TDailyPeak>& rows);
QStringList resultMailBody(const QList<TDailyPeak>& rows, const QString& customer = {},
                           const QString& period = {});

// The window's mail of `result`: the stored customer name and, for a refresh, the period
// of its days, which name the attachment and the body.
TResultMailOptions resultMailOptions(const TStatisticsResult& result);

// The names that can be part of a file name, here and on the vendor's Windows systems:
// no control character and none of \ / : * ? " < > |.
QRegularExpression customerNamePattern();
// Throws qm::Error when a customer name is not one of them.
void checkCustomerName(const QString& customer);

// The attachment's name: "qmconcurrentUsers.qmz", with a customer
// "qmconcurrentUsers-<customer>-<period>.qmz". The entry inside keeps its one name.
QString resultAttachmentName(const TResultMailOptions& options = {});

// Where the mail's attachment is written: the temporary folder's attachment name.
QString resultAttachmentPath(const TResultMailOptions& options = {});

// Empties the mail and fills it with the recipients (the vendor's address unless the
// options give others), the subject and body naming the programs of the rows, and the
// attachment.
void prepareResultMail(TAFQuickMail& mail, const QList<TDailyPeak>& rows, const QString& attachment,
                       const TResultMailOptions& options = {});

// Writes the rows into the attachment file and hands the mail to the mail client. The
// mail component reports the mail client's failures itself; errors before the hand-off
// (no temporary folder, archive) raise qm::Error and no mail is opened.
void sendResultMail(TAFQuickMail& mail, qm::archive::TZLBArchive& archive, const QList<TDailyPeak>& rows,
                    const TCustomerInfo& info, const TResultMailOptions& options = {});

// The same without a window: the mail goes to sendmail. Throws qm::Error with the mail
// component's text and the reason when the file cannot be written or the mail was not
// handed over; sendmail then got no message, or refused it whole.
void sendResultMailUnattended(TAFQuickMail& mail, qm::archive::TZLBArchive& archive,
                              const QList<TDailyPeak>& rows, const TCustomerInfo& info,
                              TResultMailOptions options);

// What the window shows when the mail could not be prepared.
QString mailFailureMessage(const QString& error);

// What the window shows when the compose window opened without the attachment at `path`
// (TAFQuickMail::FilesLeftToAttach): the file stays there for the user to attach.
QString attachByHandMessage(const QString& path);

} // namespace qm::stats
