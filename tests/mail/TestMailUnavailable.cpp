// A process whose mail hand-offs are missing: xdg-email is not on PATH, and the sendmail
// it is given is a program others could have changed, so it is not started. Runs in a
// process of its own because availability is decided once per process.
#include "mail/AFQuickMail.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestMailUnavailable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void missingHandOffIsUserAbort_data();
    void missingHandOffIsUserAbort();

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

void TestMailUnavailable::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkdir("empty"));
    m_path = qgetenv("PATH");
    qputenv("PATH", m_dir.filePath("empty").toUtf8());
    QFile sendmail(m_dir.filePath("sendmail"));
    QVERIFY(sendmail.open(QIODevice::WriteOnly));
    sendmail.write("#!/bin/sh\ntouch \"$0.ran\"\n");
    sendmail.close();
    QVERIFY(sendmail.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                    QFileDevice::ExeGroup));
    qputenv("QM_SENDMAIL", sendmail.fileName().toUtf8());
    qputenv("MAILER", "true");
}

void TestMailUnavailable::missingHandOffIsUserAbort_data()
{
    QTest::addColumn<bool>("showDialog");
    QTest::newRow("compose") << true;
    QTest::newRow("sendmail") << false;
}

void TestMailUnavailable::missingHandOffIsUserAbort()
{
    QFETCH(bool, showDialog);
    QStringList shown;
    TAFQuickMail mail;
    mail.setShowDialog(showDialog);
    mail.setErrorPresenter([&](const QString& text) { shown.append(text); });
    mail.ToEmail().append("support@quellmar.example");
    // Checked only after availability: a missing hand-off wins over a missing file.
    mail.FileNames().append("/nowhere/qmconcurrentUsers.qmz");

    QVERIFY(!mail.Execute());
    QCOMPARE(shown, QStringList{"Error sending mail (1)."});

    // A failed availability test is not repeated, even when the program appears later.
    qputenv("PATH", m_path);
    QSignalSpy aborted(&mail, &TAFQuickMail::OnUserAbort);
    QVERIFY(!mail.Execute());
    QCOMPARE(aborted.size(), 1);
    QCOMPARE(shown.size(), 1);
    QVERIFY(!QFile::exists(m_dir.filePath("sendmail.ran")));
}

QTEST_GUILESS_MAIN(TestMailUnavailable)
#include "TestMailUnavailable.moc"
