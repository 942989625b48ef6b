// The small pictures of the main window's buttons, drawn by the program itself so that
// the buttons and the help page show the same ones and no image module is needed.
#pragma once

#include <QImage>
#include <QString>

enum TButtonPicture
{
    bpConnect,
    bpChoose,
    bpOpenFile,
    bpRefresh,
    bpSendMail,
    bpSaveFile
};

QImage ButtonPicture(TButtonPicture picture);
// The name under which the help page refers to a picture ("bild:connect").
QString ButtonPictureUrl(TButtonPicture picture);
inline constexpr TButtonPicture allButtonPictures[] = {bpConnect, bpChoose,   bpOpenFile,
                                                       bpRefresh, bpSendMail, bpSaveFile};
