/*
 * Routes every message box through one replaceable presenter and falls back to one that writes to
 * standard error. The show functions go through present, which hides the progress display and
 * pauses the busy cursor while the box is up. Warnings and errors first pass through the
 * row-changed rewrite, whose result also picks the icon.
 */
#include "services/MessageDialogs.h"

#include "platform/PrintableText.h"
#include "services/BusyCursorPause.h"
#include "services/ProgressClient.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

class StandardErrorPresenter final : public TMessagePresenter
{
public:
    int Present(const QString& caption, const QString& text, unsigned flags) override
    {
        // The text may quote a database's or a file's own words.
        QTextStream(stderr) << caption << ": "
                            << qm::platform::printable(QString(text).replace(u'\r', u'\n'), u"\n") << '\n';
        // With no user to answer, a yes/no question counts as No and anything else as OK:
        // AskQuestion's flags 0x24 masked with 0x04 give 0x04, so idNo.
        return (flags & mbYesNo) == mbYesNo ? idNo : idOk;
    }
};

StandardErrorPresenter standardErrorPresenter;
TMessagePresenter* currentPresenter = &standardErrorPresenter;

const QString informationCaption = QStringLiteral("Information");
const QString questionCaption = QStringLiteral("Fråga");

int present(const QString& caption, const QString& text, unsigned flags)
{
    HideProgress();
    // Held until the presenter returns, so the pause covers the whole time the box is shown.
    const TBusyCursorPause notBusyWhileShown;
    return currentPresenter->Present(caption, text, flags);
}

void showWarningOrError(const QString& message)
{
    QString text = message;
    const bool rewritten = RewriteRowChangedMessage(text);
    // A rewritten row-changed message gets the stop icon; any other warning or error gets the
    // exclamation icon.
    present(informationCaption, text, mbOk | (rewritten ? mbIconStop : mbIconExclamation));
}

} // namespace

void SetMessagePresenter(TMessagePresenter* presenter)
{
    currentPresenter = presenter ? presenter : &standardErrorPresenter;
}

bool RewriteRowChangedMessage(QString& text)
{
    static const QString phrases[] = {
        QStringLiteral(
            "Row cannot be located for updating. Some values may have been changed since it was last read"),
        QStringLiteral("Det gick inte att hitta raden för uppdatering. Vissa värden kan ha ändrats sedan den "
                       "lästes sist"),
    };
    // The driver's sentence is followed by up to this many characters of its own detail,
    // which the explanation replaces too.
    constexpr qsizetype trailingDetail = 92;
    // Only the first phrase found is rewritten, and only at its first occurrence.
    for (const QString& phrase : phrases) {
        const qsizetype position = text.indexOf(phrase);
        if (position < 0)
            continue;
        // Removes the phrase plus up to 92 following characters of detail. The explanation breaks
        // its lines with "\r", which the standard-error presenter turns into line feeds.
        text.remove(position, phrase.size() + trailingDetail);
        text.insert(position, QStringLiteral("Uppgifterna kan ha ändrats av en annan användare.\r"
                                             "Om möjligt, kopiera dina ändringar till klippbordet.\r\r"
                                             "Tryck sedan Ångra för att se de aktuella uppgifterna."));
        return true;
    }
    return false;
}

void ShowInformation(const QString& message)
{
    present(informationCaption, message, mbOk | mbIconExclamation);
}

void ShowSuccess(const QString& message)
{
    present(informationCaption, message, mbOk | mbIconInformation);
}

void ShowWarning(const QString& message)
{
    showWarningOrError(message);
}

void ShowError(const QString& message)
{
    showWarningOrError(message);
}

int AskQuestion(const QString& question)
{
    return present(questionCaption, question, mbYesNo | mbIconQuestion);
}

void ShowErrorDialog(const QString& message)
{
    present(QCoreApplication::applicationName(), message, mbOk | mbIconStop);
}

void ShowUnhandledError(const QString& message)
{
    // Unlike present, this neither hides the progress display nor applies the row-changed rewrite.
    const TBusyCursorPause notBusyWhileShown;
    currentPresenter->Present(QCoreApplication::applicationName(), message, mbOk | mbIconStop);
}
