// The Linux counterpart of Simple MAPI's MAPISendMail: one message, described by the
// same records Simple MAPI takes, handed to the user's mail client.
//
// With the dialog flag the mail client's compose window opens through xdg-email (which
// honours $MAILER); where that window cannot take attachments (MailClients.h), it opens
// without them and the caller is told which files the user must attach. Without the
// flag the message goes as MIME to the local sendmail (/usr/sbin/sendmail -t, or the
// program named by $QM_SENDMAIL). Every text and path travels as an argument of its own
// or on standard input, never through a shell, so no text of the message can run
// anything.
//
// Character set: Simple MAPI takes these texts as 8-bit ANSI (toAnsi of
// AnsiCodePage.h at the MAPISendMail call). xdg-email and sendmail take UTF-8, so the
// records hold Unicode and both hand-offs pass it on unchanged: a character outside
// the code page reaches the mail client instead of becoming '?'.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qm::platform {

// The Simple MAPI result codes this hand-off produces and its callers tell apart.
enum MapiResult : int
{
    mapiSuccess = 0,
    mapiUserAbort = 1, // also: no mail client installed, compose window dismissed
    mapiFailure = 2,
    mapiTooManyFiles = 9,
    mapiTooManyRecipients = 10,
    mapiAttachmentNotFound = 11,
    mapiAttachmentOpenFailure = 12,
    mapiTextTooLarge = 18,
};

// MAPISendMail's flags; together 11 ask for the compose window.
enum MapiSendFlags : unsigned
{
    mapiLogonUi = 0x1,
    mapiNewSession = 0x2,
    mapiDialog = 0x8,
};

// MapiMessage's flag for a read receipt.
constexpr unsigned mapiReceiptRequested = 0x2;

enum MapiRecipientClass : unsigned
{
    mapiTo = 1,
    mapiCc = 2,
    mapiBcc = 3
};

struct MapiRecipient
{
    MapiRecipientClass recipientClass = mapiTo;
    QString name;
    QString address; // "SMTP:" followed by the mailbox
};

struct MapiFile
{
    QString pathName; // full path of the file to attach
    QString fileName; // the name the mail shows
};

struct MapiMessage
{
    QString subject;  // empty: no subject
    QString noteText; // lines ending in CR LF; empty: no body
    unsigned flags = 0;
    QList<MapiRecipient> recipients;
    QList<MapiFile> files;
};

// The mailbox of a recipient: its address without Simple MAPI's "SMTP:" type prefix.
QString mailboxOf(const MapiRecipient& recipient);

// What a hand-off tells besides its result code; Simple MAPI has only the code.
struct HandOffNotes
{
    // On failure: what went wrong, in words (for example sendmail's exit status), for
    // callers without a window to show it in.
    QString reason;
    // On success: the paths of the attachments the compose window could not take. The
    // message went without them; the user has to attach them by hand.
    QStringList leftToAttach;
};

// Hands the message over and waits until the mail client (or sendmail) has finished.
// Returns mapiSuccess or a failure code: mapiUserAbort when the hand-off is not
// installed, the mail client is missing or did not take the message (a dismissed
// compose window), mapiAttachmentNotFound / mapiAttachmentOpenFailure for an attachment
// that is missing or unreadable, mapiFailure for anything else.
int sendMail(const MapiMessage& message, unsigned flags, HandOffNotes* notes = nullptr);

} // namespace qm::platform
