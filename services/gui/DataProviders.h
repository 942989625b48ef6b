// The data provider dialog: lists the data link files of DataLinksDir with the default
// in green, adds, edits and deletes them, marks the default and lets the user choose
// one. Adding and editing hand the file to the data link editor, which runs on its own
// while the dialog stays open; the list is re-read whenever the dialog is activated.
//
// What the dialog asks of the user or the system goes through small seams that tests
// replace: message boxes (services/MessageDialogs.h), the input box and the editor
// launcher below.
#pragma once

#include "services/ConnectionSetup.h"

#include <QDialog>
#include <QStyle>

class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class TInputBox
{
public:
    virtual ~TInputBox() = default;
    // Asks for a text; false when the user cancels.
    virtual bool Ask(QWidget* owner, const QString& caption, const QString& prompt, QString& value) = 0;
};

class TDataLinkEditorLauncher
{
public:
    virtual ~TDataLinkEditorLauncher() = default;
    // Opens the data link file in the editor as the shell's "open" would, without
    // waiting for it; the outcome is not reported.
    virtual void Open(QWidget* owner, const QString& fileName, const QString& workingFolder) = 0;
};

// Install a replacement (not owned); nullptr restores the standard one.
void SetInputBox(TInputBox* inputBox);
void SetDataLinkEditorLauncher(TDataLinkEditorLauncher* launcher);

class TfrmDataProviders : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDataProviders(QWidget* parent = nullptr);

    // The name of the setting in section "DataProvider" that holds the default.
    QString IniTextPosision;

    QGroupBox* GroupBox1;
    QFrame* Panel2;
    QPushButton* BitBtn4;
    QPushButton* BitBtn5;
    QPushButton* BitBtn3;
    QPushButton* BitBtn6;
    QLabel* Label1;
    QListWidget* ListBox1;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    void ListBox1DrawItem(QPainter* painter, int index, const QRect& rect, QStyle::State state);
    // The entry selected when OK was pressed; a later activation may move the selection.
    QString ChosenEntry() const { return m_chosenEntry; }

public Q_SLOTS:
    void FormActivate();
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void ListBox1DblClick();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPanel2();
    void buildPanel1();
    void RefreshList(const QString& nameToSelect);
    // The selected entry; with none the user is told so and the list gets the focus.
    std::optional<QString> selectedEntry();
    void openInEditor(const QString& entry);
    QString defaultFileName() const;
    bool isOwnWindow(const QWidget* window) const;

    QString m_chosenEntry;
    // Set while a box owned by the dialog is the active window.
    bool m_ownBoxOnTop = false;
};

// Runs the dialog modally; returns the chosen entry on OK, else the file name part of
// DataProviderFile.
QString ChooseDataProvider(const QString& valueName);

// Lets the connection set-up run the dialog.
class TWidgetDataProviderChooser final : public TDataProviderChooser
{
public:
    QString Choose(const QString& valueName) override { return ChooseDataProvider(valueName); }
};
