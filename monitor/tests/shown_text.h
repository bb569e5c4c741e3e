// What a tooltip shows of its text: the text itself where Qt takes it for
// plain text, otherwise what its rich-text layout reads as.
#pragma once

#include <QString>
#include <QTextDocument>

namespace vx {

inline QString shownToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

}  // namespace vx
