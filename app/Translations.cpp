/*
 * On a Swedish system locale, installs up to two translators: Qt's own Swedish file from the
 * library's translations folder, with qt_sv tried before qtbase_sv, and then the application's
 * file from the resources. Qt searches the translator installed last first.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Installs the first of the translation files that loads, if any does.
void installFirstTranslation(QCoreApplication& application, const QStringList& files)
{
    // Parented to the application, so an installed translator lives as long as the application
    // does.
    auto* translator = new QTranslator(&application);
    for (const QString& file : files) {
        if (translator->load(file)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
    }
    // A translator that loaded none of the files is deleted, not left behind as an empty child.
    delete translator;
}

} // namespace

void InstallSwedishTranslations(QCoreApplication& application)
{
    if (QLocale::system().language() != QLocale::Swedish)
        return;
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    installFirstTranslation(application,
                            {qtFolder + QStringLiteral("/qt_sv"), qtFolder + QStringLiteral("/qtbase_sv")});
    installFirstTranslation(application, {QStringLiteral(":/translations/qmconcurrentusers_sv")});
}
