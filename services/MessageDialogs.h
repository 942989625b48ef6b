// Every message the tool shows and every question it asks goes through the first four
// functions below. Each first asks the progress window to step back, then shows a modal box
// through the installed presenter: the GUI installs one that shows a QMessageBox, tests
// install one that answers in advance, and without a presenter the text goes to
// standard error (qmtool).
#pragma once

#include <QString>

// Message box flags of the design: buttons in the low bits, icon in the next ones.
enum TMessageFlags : unsigned
{
    mbOk = 0x00,
    mbYesNo = 0x04,
    mbIconStop = 0x10,
    mbIconQuestion = 0x20,
    mbIconExclamation = 0x30,
    mbIconInformation = 0x40,
};

// Buttons' identifiers, as AskQuestion returns them.
enum TMessageResult : int
{
    idOk = 1,
    idYes = 6,
    idNo = 7
};

class TMessagePresenter
{
public:
    virtual ~TMessagePresenter() = default;
    // Shows a modal box and returns the identifier of the button pressed.
    virtual int Present(const QString& caption, const QString& text, unsigned flags) = 0;
};

// Installs the presenter (not owned); nullptr restores the standard-error presenter.
void SetMessagePresenter(TMessagePresenter* presenter);

void ShowInformation(const QString& message);
void ShowWarning(const QString& message);
void ShowError(const QString& message);
int AskQuestion(const QString& question);

// A request that succeeded, with the information icon; ShowInformation keeps the
// exclamation icon the tool's own hints were designed with.
void ShowSuccess(const QString& message);

// The toolkit's own box for a failure that no handler caught: the application's name as
// caption, the stop icon and the text as it is. It knows nothing of the progress window.
// A component's own error dialog (the mail sender's): the error icon and OK, captioned
// with the application's name.
void ShowErrorDialog(const QString& message);
void ShowUnhandledError(const QString& message);

// The row-changed rewrite of ShowWarning and ShowError: the driver's sentence about a
// row changed by someone else becomes a Swedish explanation. Returns true when the text
// was rewritten.
bool RewriteRowChangedMessage(QString& text);
