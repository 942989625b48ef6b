/*
 * Lets the user pick, add, edit, delete and mark as default the ".udl" data link files in
 * DataLinksDir. ChooseDataProvider runs the dialog modally and tells it which value of the
 * DataProvider settings section holds the default. It returns the chosen file name, or the current
 * provider file's name on cancel. The list is read from the folder again when the dialog appears
 * and when it is activated from a window other than its own boxes. A delegate passes each row to
 * ListBox1DrawItem, which marks the default entry. Asking for a name and opening the editor go
 * through two replaceable objects, swapped with SetInputBox and SetDataLinkEditorLauncher.
 */
#include "services/gui/DataProviders.h"

#include "platform/Error.h"
#include "platform/Folders.h"
#include "services/MessageDialogs.h"
#include "services/QuellmarTools.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>
#include <unistd.h>
#include <utility>

namespace {

const QString dataProviderSection = QStringLiteral("DataProvider");
// The row height in pixels that the delegate reports for every list entry.
constexpr int itemHeight = 17;
// The default entry's text colour, used whether or not the entry is selected.
const QColor defaultEntryColour(0, 128, 0);
const QColor selectedEntryFill(192, 192, 192);

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

class TStandardInputBox final : public TInputBox
{
public:
    // value goes in as the prefilled text and is changed only when the user accepts.
    bool Ask(QWidget* owner, const QString& caption, const QString& prompt, QString& value) override
    {
        bool accepted = false;
        const QString answer =
            QInputDialog::getText(owner, caption, prompt, QLineEdit::Normal, value, &accepted);
        if (accepted)
            value = answer;
        return accepted;
    }
};

// Our own editor is started directly when it stands beside the running program (and
// nobody but its owner, the user or root, can change it); otherwise the desktop's
// handler for .udl files opens the file.
class TStandardEditorLauncher final : public TDataLinkEditorLauncher
{
public:
    void Open(QWidget*, const QString& fileName, const QString& workingFolder) override
    {
        // The editor is looked for as "qmdatalink" in the running program's own folder.
        const QFileInfo editor(QCoreApplication::applicationDirPath() + QStringLiteral("/qmdatalink"));
        // When the editor fails the check or cannot be started, the desktop's handler opens the
        // file instead.
        if (isTrustedProgram(editor) && QProcess::startDetached(editor.filePath(), {fileName}, workingFolder))
            return;
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    }

private:
    static bool isTrustedProgram(const QFileInfo& program)
    {
        // Passes only a regular, executable file that is owned by root or the current user and
        // that neither its group nor others may write.
        const uint owner = program.ownerId();
        return program.isFile() && program.isExecutable() && (owner == 0 || owner == uint(getuid())) &&
               !(program.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
    }
};

TStandardInputBox standardInputBox;
TStandardEditorLauncher standardEditorLauncher;
// These pointers are what the dialog calls; they point at the standard implementations until
// replaced.
TInputBox* inputBox = &standardInputBox;
TDataLinkEditorLauncher* editorLauncher = &standardEditorLauncher;

// Hands every item of the list to the dialog's drawing handler, at a fixed height.
class TListBoxDrawer final : public QStyledItemDelegate
{
public:
    explicit TListBoxDrawer(TfrmDataProviders* form) : QStyledItemDelegate(form), m_form(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The row, rectangle and selection state go to the dialog, which paints the whole item
        // itself.
        m_form->ListBox1DrawItem(painter, index.row(), option.rect, option.state);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Keeps the style's width but fixes the height at itemHeight.
        return {QStyledItemDelegate::sizeHint(option, index).width(), itemHeight};
    }

private:
    TfrmDataProviders* m_form;
};

// Removes bold, italic, underline and strike-out from the list's font for the default entry.
QFont regularStyle(QFont font)
{
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// A new data link's name stays inside DataLinksDir.
bool isAcceptableName(const QString& name)
{
    // Rejects names containing either slash and the two directory names: "Prod" passes, while
    // "../x" and ".." do not.
    return !name.contains(u'/') && !name.contains(u'\\') && name != u"." && name != u"..";
}

// SP_CustomBase serves as "no icon", the value used when no glyph is given. autoDefault is off so
// that Enter does not press these buttons when they have the focus.
QPushButton* makeButton(QWidget* parent, const char* objectName, const QString& caption,
                        const QRect& geometry, QStyle::StandardPixmap glyph = QStyle::SP_CustomBase)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    if (glyph != QStyle::SP_CustomBase)
        button->setIcon(button->style()->standardIcon(glyph));
    return button;
}

} // namespace

void SetInputBox(TInputBox* replacement)
{
    // A null replacement restores the standard input box.
    inputBox = replacement ? replacement : &standardInputBox;
}

void SetDataLinkEditorLauncher(TDataLinkEditorLauncher* replacement)
{
    // A null replacement restores the standard launcher.
    editorLauncher = replacement ? replacement : &standardEditorLauncher;
}

TfrmDataProviders::TfrmDataProviders(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDataProviders"));
    setWindowTitle(QStringLiteral("DataProviders"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The fixed size matches the children's geometry: the group box covers heights 0 to 212, and
    // Panel1 takes the remaining 38 pixels.
    setFixedSize(209, 250);

    GroupBox1 = new QGroupBox(QStringLiteral("DataProviders"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(0, 0, 209, 212);
    auto* groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->setContentsMargins(2, 2, 2, 2);
    groupLayout->setSpacing(2);

    buildPanel2();
    groupLayout->addWidget(Panel2);
    Label1 = new QLabel(QStringLiteral("Befintliga DataProviders"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    groupLayout->addWidget(Label1);
    ListBox1 = new QListWidget(GroupBox1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFont(QFont(QStringLiteral("Tahoma"), 10));
    ListBox1->setUniformItemSizes(true);
    // The delegate is parented to the dialog and draws every row through ListBox1DrawItem.
    ListBox1->setItemDelegate(new TListBoxDrawer(this));
    groupLayout->addWidget(ListBox1, 1);
    // A double-click does what the edit button does.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TfrmDataProviders::ListBox1DblClick);

    buildPanel1();
    // Centres the dialog on the primary screen's available area when there is a screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmDataProviders::buildPanel2()
{
    Panel2 = new QFrame(GroupBox1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // Tall enough for two rows of 25-pixel buttons placed at heights 4 and 33.
    Panel2->setFixedHeight(64);
    BitBtn4 = makeButton(Panel2, "BitBtn4", fromUtf8("Lägg till..."), {5, 4, 97, 25},
                         QStyle::SP_FileDialogNewFolder);
    BitBtn5 = makeButton(Panel2, "BitBtn5", QStringLiteral("Redigera..."), {107, 4, 93, 25},
                         QStyle::SP_FileDialogDetailedView);
    BitBtn3 = makeButton(Panel2, "BitBtn3", fromUtf8("Välj som standard"), {5, 33, 97, 25});
    BitBtn6 =
        makeButton(Panel2, "BitBtn6", QStringLiteral("Radera"), {107, 33, 93, 25}, QStyle::SP_TrashIcon);
    connect(BitBtn4, &QPushButton::clicked, this, &TfrmDataProviders::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TfrmDataProviders::BitBtn5Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmDataProviders::BitBtn3Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TfrmDataProviders::BitBtn6Click);
}

void TfrmDataProviders::buildPanel1()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 212, 209, 38);
    BitBtn1 = makeButton(Panel1, "BitBtn1", QStringLiteral("OK"), {54, 6, 75, 25}, QStyle::SP_DialogOkButton);
    // Enter presses OK, because the other buttons have autoDefault off.
    BitBtn1->setDefault(true);
    BitBtn2 = makeButton(Panel1, "BitBtn2", QStringLiteral("Avbryt"), {128, 6, 75, 25});
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmDataProviders::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// A box the dialog opens itself (a message, the input box) hands the activation back
// only after the handler that opened it has finished. Refreshing then would undo that
// handler's own selection (none after a deletion, the new entry after adding), so only
// a return from elsewhere, the data link editor for one, re-reads the list.
bool TfrmDataProviders::event(QEvent* event)
{
    // On losing activation, the dialog records whether the window taking over is this dialog or
    // one of its children.
    if (event->type() == QEvent::WindowDeactivate)
        m_ownBoxOnTop = isOwnWindow(QApplication::activeWindow());
    else if (event->type() == QEvent::WindowActivate && !std::exchange(m_ownBoxOnTop, false))
        FormActivate();
    return QDialog::event(event);
}

bool TfrmDataProviders::isOwnWindow(const QWidget* window) const
{
    // Walks up the parent chain; a null window, as when no window is active, gives false.
    for (const QWidget* owner = window; owner; owner = owner->parentWidget()) {
        if (owner == this)
            return true;
    }
    return false;
}

// Where the window system activates a window only later, or never (offscreen), the list
// is filled when the dialog appears as well.
void TfrmDataProviders::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

QString TfrmDataProviders::defaultFileName() const
{
    // Read fresh on every call, so a default just written by BitBtn3Click shows on the next
    // repaint.
    return FileNamePart(ReadSetting(dataProviderSection, IniTextPosision));
}

void TfrmDataProviders::RefreshList(const QString& nameToSelect)
{
    ListBox1->clear();
    // Hidden and system entries are listed too, "." and ".." are left out, and the order is the
    // directory's own.
    const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    ListBox1->addItems(QDir(DataLinksDir).entryList({QStringLiteral("*.udl")}, everything, QDir::Unsorted));
    const QList<QListWidgetItem*> matches =
        nameToSelect.isEmpty()
            ? QList<QListWidgetItem*>()
            : ListBox1->findItems(nameToSelect, Qt::MatchFixedString); // without regard to case
    // With no match or no name, no row is current, so the buttons report that nothing is chosen.
    if (matches.isEmpty())
        ListBox1->setCurrentRow(-1);
    else
        ListBox1->setCurrentItem(matches.first());
}

std::optional<QString> TfrmDataProviders::selectedEntry()
{
    const QListWidgetItem* item = ListBox1->currentItem();
    // A current item that is not selected counts as no choice.
    if (item && item->isSelected())
        return item->text();
    ShowInformation(fromUtf8("Välj en DataProvider först!"));
    ListBox1->setFocus();
    return std::nullopt;
}

void TfrmDataProviders::openInEditor(const QString& entry)
{
    // The editor gets the full file path and DataLinksDir as its working folder.
    editorLauncher->Open(this, DataLinksDir + entry, DataLinksDir);
}

void TfrmDataProviders::FormActivate()
{
    RefreshList(defaultFileName());
}

void TfrmDataProviders::BitBtn1Click()
{
    const std::optional<QString> entry = selectedEntry();
    if (!entry)
        return;
    m_chosenEntry = *entry;
    // The shared connection string is cleared before accepting, so nothing built for the previous
    // data link remains.
    ConnectionString.clear();
    accept();
}

void TfrmDataProviders::BitBtn3Click()
{
    if (const std::optional<QString> entry = selectedEntry()) {
        // The write's result is not checked. The list is repainted so the default mark moves to
        // this entry.
        WriteSetting(dataProviderSection, IniTextPosision, *entry);
        ListBox1->viewport()->update();
    }
}

void TfrmDataProviders::BitBtn4Click()
{
    QString name;
    if (!inputBox->Ask(this, QStringLiteral("Ny DataProvider"), QStringLiteral("DataProviderns namn:"), name))
        return;
    if (!isAcceptableName(name)) {
        ShowWarning(fromUtf8("Namnet \"%1\" kan inte användas: namnet på en DataProvider får inte innehålla "
                             "\"/\" eller \"\\\" och får inte vara \".\" eller \"..\".")
                        .arg(name));
        return;
    }
    // Example: the name "Prod" becomes the entry "Prod.udl".
    const QString entry = name + QStringLiteral(".udl");
    try {
        QString reason;
        // Creates DataLinksDir and its parents when they are missing; the platform's reason
        // becomes the error text.
        if (!qm::platform::makeFolderPath(DataLinksDir, &reason))
            throw qm::Error(reason);
        // An existing data link keeps its content and opens as it is. A new one may come
        // to hold a password, so only its owner can read it.
        QFile file(DataLinksDir + entry);
        // NewOnly makes the open fail, rather than overwrite, if the file appears between the
        // check and the open. The new file is readable and writable by its owner only.
        if (!file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                         QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw qm::Error(file.errorString());
    } catch (const qm::Error& error) {
        // Stands in for the application's general error report: the error's own text.
        ShowError(fromUtf8("Filen \"%1\" kan inte skapas: %2").arg(DataLinksDir + entry, error.message()));
        return;
    }
    // The launcher starts the editor without waiting, and the list is then refreshed with the new
    // entry selected.
    openInEditor(entry);
    RefreshList(entry);
}

void TfrmDataProviders::BitBtn5Click()
{
    if (const std::optional<QString> entry = selectedEntry())
        openInEditor(*entry);
}

void TfrmDataProviders::BitBtn6Click()
{
    const std::optional<QString> entry = selectedEntry();
    // Nothing is deleted unless an entry is selected and the question is answered yes.
    if (!entry || AskQuestion(QStringLiteral("Radera DataProvider-filen ") + *entry) != idYes)
        return;
    // The removal's result is not checked. The refreshed list shows whether the file is gone and
    // leaves no row selected.
    QFile::remove(DataLinksDir + *entry);
    RefreshList(QString());
}

void TfrmDataProviders::ListBox1DblClick()
{
    // Goes through the edit button's click, so it behaves exactly as pressing that button.
    BitBtn5->click();
}

void TfrmDataProviders::ListBox1DrawItem(QPainter* painter, int index, const QRect& rect, QStyle::State state)
{
    const QString text = ListBox1->item(index)->text();
    const bool selected = state & QStyle::State_Selected;
    // Compared without regard to case, as RefreshList matches names.
    const bool isDefault = defaultFileName().toUpper() == text.toUpper();
    // Saving and restoring the painter keeps this row's font and pen from carrying over to other
    // drawing.
    painter->save();
    // Selected rows get the grey selectedEntryFill and other rows white.
    painter->fillRect(rect, selected ? selectedEntryFill : QColor(Qt::white));
    painter->setFont(isDefault ? regularStyle(ListBox1->font()) : ListBox1->font());
    const QPalette& palette = ListBox1->palette();
    // The default entry's colour takes precedence over the selection's highlighted text colour.
    painter->setPen(isDefault  ? defaultEntryColour
                    : selected ? palette.color(QPalette::HighlightedText)
                               : palette.color(QPalette::Text));
    // The text is inset 2 pixels from the row's left and top edges.
    painter->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    painter->restore();
}

QString ChooseDataProvider(const QString& valueName)
{
    // The current data provider's file name is returned unchanged when the dialog is cancelled.
    QString result = FileNamePart(DataProviderFile);
    TfrmDataProviders dialog(QApplication::activeWindow());
    // valueName names the value in the DataProvider section that holds the default, which the
    // dialog reads for its mark and writes from its default button.
    dialog.IniTextPosision = valueName;
    if (dialog.exec() == QDialog::Accepted)
        result = dialog.ChosenEntry();
    return result;
}
