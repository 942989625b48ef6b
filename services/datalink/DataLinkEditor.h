// The data link editor: what the shell opens for a ".udl" file. It shows the provider
// (SQL Server, PostgreSQL, SQLite, an ODBC data source, or whatever other provider the
// file names), the server or file, the database and the credentials or integrated
// security, tests the connection and saves the file in the data link format.
// Properties it does not show stay in the file as they were.
#pragma once

#include "services/DataLinkFile.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmDataLinkEditor : public QDialog
{
    Q_OBJECT

public:
    TfrmDataLinkEditor(const QString& fileName, const TDataLinkFile& dataLink, QWidget* parent = nullptr);

    // The data link as the fields describe it now.
    TDataLinkFile editedDataLink() const;

    QComboBox* cbProvider;
    QLabel* lbServer;
    QLineEdit* edServer;
    QLineEdit* edDatabase;
    QCheckBox* cbIntegratedSecurity;
    QLineEdit* edUserName;
    QLineEdit* edPassword;
    QPushButton* btnTestConnection;
    QPushButton* btnOK;
    QPushButton* btnCancel;

public Q_SLOTS:
    void ProviderChange();
    void IntegratedSecurityClick();
    void TestConnectionClick();
    void OKClick();

private:
    void buildForm();
    void showDataLink();
    QString chosenProvider() const;
    bool providerChanged() const;
    // Whether the chosen provider reads a database name, and credentials.
    bool databaseApplies() const;
    bool credentialsApply() const;

    QFormLayout* m_form = nullptr;
    QString m_fileName;
    TDataLinkFile m_dataLink;
    // The provider as the file names it, kept when the user leaves its kind unchanged
    // (for example "SQLNCLI11" stays, although the list shows "SQL Server").
    QString m_loadedProvider;
    int m_loadedProviderIndex = -1;
};
