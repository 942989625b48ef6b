// On a Swedish system the toolkit's own texts (file dialogs, calendar, standard buttons)
// speak Swedish: Qt's translation where the system has it, and ours for the dialog
// buttons, installed last so they win.
#pragma once

class QCoreApplication;

void InstallSwedishTranslations(QCoreApplication& application);
