// The mail that takes a customer's statistics to the vendor: the data file written into
// the user's temporary folder and a prepared Swedish message with it attached, handed to
// the mail client's compose window, from which the user sends it.
#pragma once

#include "statistics/VirtualTable.h"
#include "archive/ZLIBArchive.h"
#include "mail/AFQuickMail.h"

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

QString vendorMailbox();

// The checked programs joined by ", " (empty when none is checked).
QString programsText(const QStringList& checkedPrograms);

// Where the mail's attachment is written: the temporary folder's "qmconcurrentUsers.qmz".
QString resultAttachmentPath();

// Empties the mail and fills it with the vendor's address, the subject, the body and the
// attachment, asking for the compose window.
void prepareResultMail(TAFQuickMail& mail, const QString& programs, const QString& attachment);

// Writes the table into the attachment file and hands the mail to the mail client. The
// mail component reports the mail client's failures itself; errors before the hand-off
// (no temporary folder, archive) raise qm::Error and no mail is opened.
void sendResultMail(TAFQuickMail& mail, qm::archive::TZLBArchive& archive, const TVirtualTable& table,
                    const QStringList& checkedPrograms);

// What the window shows when the mail could not be prepared.
QString mailFailureMessage(const QString& error);

} // namespace qm::stats
