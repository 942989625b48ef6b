/*
 * Edits the property set of one data link file in a dialog. The constructor builds the widgets and
 * loads the file's provider, server, database and credential properties into them. ProviderChange
 * then empties and hides the fields the chosen provider does not read. editedDataLink works the
 * other way: it copies the loaded link and writes the fields back over the copy, so properties the
 * dialog does not show are kept. The connection test and OK both use that copy; the test opens and
 * closes a database with its connection string, and OK writes it to the file and closes the
 * dialog.
 */
#include "services/datalink/DataLinkEditor.h"

#include "platform/DatabaseDriver.h"
#include "platform/Error.h"
#include "services/MessageDialogs.h"
#include "services/gui/Named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The values are row numbers in providerChoices and in the provider list, compared with the list's
// current index. They must stay in the same order as the table.
enum TProviderKind
{
    pkSqlServer,
    pkPostgreSql,
    pkSqlite,
    pkOdbc
};

// caption is the list text and provider the name written to the file. serverLabel labels the
// server field, and aliases are the name beginnings by which a file's provider is recognised.
struct TProviderChoice
{
    const char* caption;
    const char* provider;
    const char* serverLabel;
    std::initializer_list<const char*> aliases;
};

// The providers the tool can reach; a file may name a member of a family by another
// name (SQLNCLI11, MSOLEDBSQL19, MSDASQL).
const TProviderChoice providerChoices[] = {
    {"SQL Server", "SQLOLEDB.1", "Server:", {"SQLOLEDB", "SQLNCLI", "MSOLEDBSQL"}},
    {"PostgreSQL", "PostgreSQL", "Server:", {"PostgreSQL"}},
    {"SQLite", "SQLite", "Databasfil:", {"SQLite"}},
    {"ODBC-datakälla", "MSDASQL.1", "Datakälla (DSN):", {"MSDASQL"}},
};

// With an average character width of 7 pixels, the server field is at least 280 pixels wide.
constexpr int serverFieldCharacters = 40;
// The test's open and its close both use this name, so the close ends the connection the test
// opened.
const QString testConnectionName = QStringLiteral("qmdatalink-test");

// Compares the start of the file's provider name, ignoring case, with each row's aliases in table
// order, and the first match wins: "SQLNCLI11" gives 0, "msdasql.1" gives 3, and an unlisted name
// gives -1.
int choiceIndexOf(const QString& provider)
{
    for (int i = 0; i < int(std::size(providerChoices)); ++i) {
        for (const char* alias : providerChoices[i].aliases) {
            if (provider.startsWith(QLatin1String(alias), Qt::CaseInsensitive))
                return i;
        }
    }
    return -1;
}

// An empty field removes the property rather than storing it with an empty value.
void setOrRemove(qm::platform::OleDbConnectionString& properties, const QString& key, const QString& value)
{
    if (value.isEmpty())
        properties.remove(key);
    else
        properties.setValue(key, value);
}

} // namespace

TfrmDataLinkEditor::TfrmDataLinkEditor(const QString& fileName, const TDataLinkFile& dataLink,
                                       QWidget* parent)
    : QDialog(parent), m_fileName(fileName), m_dataLink(dataLink)
{
    setObjectName(QStringLiteral("frmDataLinkEditor"));
    setWindowTitle(QString::fromUtf8("Datalänksegenskaper - %1").arg(QFileInfo(fileName).fileName()));
    // The widgets must exist before showDataLink fills them.
    buildForm();
    showDataLink();
}

void TfrmDataLinkEditor::buildForm()
{
    cbProvider = named(new QComboBox(this), "cbProvider");
    // Each row carries its provider name as item data, which chosenProvider writes when the file's
    // own name is not kept.
    for (const TProviderChoice& choice : providerChoices)
        cbProvider->addItem(QString::fromUtf8(choice.caption), QString::fromLatin1(choice.provider));
    lbServer = new QLabel(this);
    edServer = named(new QLineEdit(this), "edServer");
    // Room for a database file's whole path.
    edServer->setMinimumWidth(edServer->fontMetrics().averageCharWidth() * serverFieldCharacters);
    edDatabase = named(new QLineEdit(this), "edDatabase");
    cbIntegratedSecurity =
        named(new QCheckBox(QString::fromUtf8("Använd integrerad säkerhet"), this), "cbIntegratedSecurity");
    edUserName = named(new QLineEdit(this), "edUserName");
    edPassword = named(new QLineEdit(this), "edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    btnTestConnection =
        named(new QPushButton(QStringLiteral("Testa anslutningen"), this), "btnTestConnection");
    // Keeps Enter from running a connection test while this button has the focus.
    btnTestConnection->setAutoDefault(false);

    // Kept in m_form so ProviderChange can hide whole rows.
    auto* form = m_form = new QFormLayout;
    form->addRow(QString::fromUtf8("Databasleverantör:"), cbProvider);
    form->addRow(lbServer, edServer);
    form->addRow(QStringLiteral("Databas:"), edDatabase);
    form->addRow(QString(), cbIntegratedSecurity);
    form->addRow(QString::fromUtf8("Användarnamn:"), edUserName);
    form->addRow(QString::fromUtf8("Lösenord:"), edPassword);
    form->addRow(QString(), btnTestConnection);

    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Changing the row reruns ProviderChange, which also runs during showDataLink when the loaded
    // row differs from the first.
    connect(cbProvider, &QComboBox::currentIndexChanged, this, &TfrmDataLinkEditor::ProviderChange);
    connect(cbIntegratedSecurity, &QCheckBox::toggled, this, &TfrmDataLinkEditor::IntegratedSecurityClick);
    connect(btnTestConnection, &QPushButton::clicked, this, &TfrmDataLinkEditor::TestConnectionClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDataLinkEditor::OKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDataLinkEditor::showDataLink()
{
    const qm::platform::OleDbConnectionString& properties = m_dataLink.properties();
    m_loadedProvider = properties.value(u"Provider");
    // A file without a provider, such as a new one, starts on the SQL Server row.
    m_loadedProviderIndex = m_loadedProvider.isEmpty() ? pkSqlServer : choiceIndexOf(m_loadedProvider);
    if (m_loadedProviderIndex < 0) {
        // An unlisted provider gets its own row after the table's rows, with its name as both text
        // and data, so it can be kept unchanged.
        cbProvider->addItem(m_loadedProvider, m_loadedProvider);
        m_loadedProviderIndex = cbProvider->count() - 1;
    }
    cbProvider->setCurrentIndex(m_loadedProviderIndex);
    edServer->setText(properties.value(u"Data Source"));
    edDatabase->setText(properties.value(u"Initial Catalog"));
    cbIntegratedSecurity->setChecked(
        properties.value(u"Integrated Security").compare(u"SSPI", Qt::CaseInsensitive) == 0);
    edUserName->setText(properties.value(u"User ID"));
    edPassword->setText(properties.value(u"Password"));
    // Runs once more after the fields are filled, so fields the provider does not read are emptied
    // and hidden and the credential fields' enabled state matches the check box.
    ProviderChange();
}

QString TfrmDataLinkEditor::chosenProvider() const
{
    // Example: a file naming "SQLNCLI11" keeps that name while the SQL Server row stays chosen.
    // Choosing PostgreSQL writes "PostgreSQL", and a new file left on the SQL Server row gets
    // "SQLOLEDB.1".
    if (cbProvider->currentIndex() == m_loadedProviderIndex && !m_loadedProvider.isEmpty())
        return m_loadedProvider;
    return cbProvider->currentData().toString();
}

bool TfrmDataLinkEditor::providerChanged() const
{
    // Measured against the row shown on loading, so going back to that row counts as unchanged.
    return cbProvider->currentIndex() != m_loadedProviderIndex;
}

bool TfrmDataLinkEditor::databaseApplies() const
{
    const int index = cbProvider->currentIndex();
    // The SQLite and ODBC rows take no database name; SQL Server, PostgreSQL and an unlisted
    // provider's row do.
    return index != pkSqlite && index != pkOdbc;
}

bool TfrmDataLinkEditor::credentialsApply() const
{
    return cbProvider->currentIndex() != pkSqlite;
}

// Fields that the chosen provider does not read are emptied and hidden, and the server
// field is emptied when it changes meaning (a host, a database file, a data source
// name), so nothing of the previous provider's settings is carried over.
void TfrmDataLinkEditor::ProviderChange()
{
    const int index = cbProvider->currentIndex();
    // Rows past the table's end belong to an unlisted provider and get the generic label.
    const bool known = index < int(std::size(providerChoices));
    const QString serverLabel =
        QString::fromUtf8(known ? providerChoices[index].serverLabel : "Data Source:");
    // The label is still empty during the first call, so the server loaded from the file is not
    // cleared then. Later, a label change such as "Server:" to "Databasfil:" clears the field.
    if (!lbServer->text().isEmpty() && lbServer->text() != serverLabel)
        edServer->clear();
    lbServer->setText(serverLabel);

    const bool database = databaseApplies();
    const bool credentials = credentialsApply();
    // Only the fields are cleared here; editedDataLink keeps the matching properties unless the
    // provider row changed.
    if (!database)
        edDatabase->clear();
    if (!credentials) {
        cbIntegratedSecurity->setChecked(false);
        edUserName->clear();
        edPassword->clear();
    }
    edDatabase->setEnabled(database);
    m_form->setRowVisible(edDatabase, database);
    cbIntegratedSecurity->setEnabled(credentials);
    for (QWidget* field : {static_cast<QWidget*>(cbIntegratedSecurity), static_cast<QWidget*>(edUserName),
                           static_cast<QWidget*>(edPassword)})
        m_form->setRowVisible(field, credentials);
    // Whether user name and password are editable depends on the check box's enabled state set
    // just above.
    IntegratedSecurityClick();
}

void TfrmDataLinkEditor::IntegratedSecurityClick()
{
    // User name and password are editable only while integrated security can be chosen and is not
    // chosen.
    const bool credentials = cbIntegratedSecurity->isEnabled() && !cbIntegratedSecurity->isChecked();
    edUserName->setEnabled(credentials);
    edPassword->setEnabled(credentials);
}

TDataLinkFile TfrmDataLinkEditor::editedDataLink() const
{
    // Starts from the loaded link so that properties without a field survive.
    TDataLinkFile dataLink = m_dataLink;
    qm::platform::OleDbConnectionString& properties = dataLink.properties();
    properties.setValue(QStringLiteral("Provider"), chosenProvider());
    setOrRemove(properties, QStringLiteral("Data Source"), edServer->text());
    // For a provider that reads no database name, the file's Initial Catalog stays while the row
    // is unchanged and goes only when the provider changed. The credential properties below follow
    // the same rule.
    if (databaseApplies())
        setOrRemove(properties, QStringLiteral("Initial Catalog"), edDatabase->text());
    else if (providerChanged())
        properties.remove(u"Initial Catalog");
    if (!credentialsApply()) {
        if (providerChanged()) {
            for (const char16_t* key : {u"Integrated Security", u"User ID", u"Password"})
                properties.remove(key);
        }
        return dataLink;
    }
    if (cbIntegratedSecurity->isChecked()) {
        // Integrated security needs no stored credentials, so none stay in the file.
        properties.setValue(QStringLiteral("Integrated Security"), QStringLiteral("SSPI"));
        properties.remove(u"User ID");
        properties.remove(u"Password");
        properties.setValue(QStringLiteral("Persist Security Info"), QStringLiteral("False"));
        return dataLink;
    }
    // Leaving integrated security drops that property. With an empty password field, Persist
    // Security Info keeps whatever value was loaded.
    properties.remove(u"Integrated Security");
    setOrRemove(properties, QStringLiteral("User ID"), edUserName->text());
    setOrRemove(properties, QStringLiteral("Password"), edPassword->text());
    // A stored password is meant to be used, as on Windows, where it is kept only with
    // this property set.
    if (!edPassword->text().isEmpty())
        properties.setValue(QStringLiteral("Persist Security Info"), QStringLiteral("True"));
    return dataLink;
}

void TfrmDataLinkEditor::TestConnectionClick()
{
    // The cursor is restored before any message is shown, so the message box gets the normal
    // cursor.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        // Tests the fields as they are now, whether or not they were saved.
        qm::platform::openDatabase(testConnectionName, editedDataLink().connectionString());
    } catch (const qm::Error& error) {
        failure = error.message();
    }
    // Closed whether the open succeeded or threw.
    qm::platform::closeDatabase(testConnectionName);
    QGuiApplication::restoreOverrideCursor();
    if (failure.isEmpty())
        ShowSuccess(QStringLiteral("Anslutningen lyckades."));
    else
        ShowWarning(QString::fromUtf8("Det gick inte att ansluta till databasen!\r\r") + failure);
}

void TfrmDataLinkEditor::OKClick()
{
    try {
        // The dialog closes only after the file was written; on failure it stays open with the
        // user's edits.
        editedDataLink().write(m_fileName);
        accept();
    } catch (const qm::Error& error) {
        ShowError(QString::fromUtf8("Det gick inte att spara datalänken!\r\r") + error.message());
    }
}
