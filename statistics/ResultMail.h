// The mail that takes a customer's statistics to the vendor: the data file written into
// the user's temporary folder and a prepared Swedish message with it attached, handed to
// the mail client's compose window, from which the user sends it.
#pragma once

#include "archive/ZLIBArchive.h"
#include "mail/AFQuickMail.h"
#include "statistics/VirtualTable.h"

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

// The programs whose rows the table holds, in the order of their first row, each once;
// a row without a program identifier names none.
QStringList programsOfRows(const TVirtualTable& table);

// The programs named in the mail's subject and body: joined by ", ", or "(inga program)"
// for a table without any, so the sentences never end in an empty list.
QString programsText(const QStringList& programs);

// Where the mail's attachment is written: the temporary folder's "qmconcurrentUsers.qmz".
QString resultAttachmentPath();

// The subject and the body lines of the mail that carries `table`'s rows: they name the
// programs of those rows, which are what the attachment holds.
QString resultMailSubject(const TVirtualTable& table);
QStringList resultMailBody(const TVirtualTable& table);

// Empties the mail and fills it with the vendor's address, the subject and body naming
// the programs of `table`, and the attachment, asking for the compose window.
void prepareResultMail(TAFQuickMail& mail, const TVirtualTable& table, const QString& attachment);

// Writes the table into the attachment file and hands the mail to the mail client. The
// mail component reports the mail client's failures itself; errors before the hand-off
// (no temporary folder, archive) raise qm::Error and no mail is opened.
void sendResultMail(TAFQuickMail& mail, qm::archive::TZLBArchive& archive, const TVirtualTable& table);

// What the window shows when the mail could not be prepared.
QString mailFailureMessage(const QString& error);

} // namespace qm::stats
