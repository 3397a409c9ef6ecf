#include "platform/framework/QtConvert.h"

#include "archive/ArchiveText.h"
#include "platform/framework/Resources.h"

QString ToQt(const std::string& text) {
    const std::string utf8 = ArchiveTextToUtf8(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQt(const QString& text) {
    return text.toStdString();
}

QString StaticCaption(const std::string& text, DWORD dwStyle) {
    const QString caption = ToQt(text);
    if ((dwStyle & SS_NOPREFIX) != 0) {
        return caption;
    }
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;
        }
        shown += caption[i];
    }
    return shown;
}

QIcon IconOf(HICON hIcon) {
    return hIcon != nullptr ? hIcon->icon : QIcon();
}

CPoint ToPoint(const QPoint& point) {
    return {point.x(), point.y()};
}
