// Conversions between the framework's values and Qt's: texts, icon handles and points.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>
#include <string>

#include "platform/framework/CCmdTarget.h"

// The Qt side of an icon handle.
struct IconHandle {
    QIcon icon;
};

// Texts cross into Qt as UTF-8 where they are valid UTF-8, else as Windows-1252 bytes, the
// code page in which an archive's titles and file names are written.
QString ToQt(const std::string& text);
std::string FromQt(const QString& text);

// A static text's caption as shown: without SS_NOPREFIX "&&" is a literal '&' and a single
// '&' marks a mnemonic, which a static does not underline.
QString StaticCaption(const std::string& text, DWORD dwStyle);

QIcon IconOf(HICON hIcon);

CPoint ToPoint(const QPoint& point);
