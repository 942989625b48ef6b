// The Windows ANSI code page of the user's language, so that 8-bit text written here
// (statistics files, archive entry names, mail) matches what a Windows system writes.
// Qt's ICU codecs map every byte as Windows does.
#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace qm::platform {

// "windows-1252" for Swedish and the other Western European languages, "windows-1250"
// for Central European ones, "windows-1251" for Cyrillic, and so on.
QByteArray ansiCodePageName(const QLocale& locale = QLocale::system());

// Characters the code page lacks become '?', as WideCharToMultiByte writes them.
QByteArray toAnsi(QStringView text, const QByteArray& codePage = ansiCodePageName());
QString fromAnsi(QByteArrayView bytes, const QByteArray& codePage = ansiCodePageName());

} // namespace qm::platform
