#include "plain_text.h"

#include <QTextDocument>

namespace vx {

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    // Escaped, so that no markup is left; white space kept as written, and
    // long lines still wrapped.
    QString escaped = text.toHtmlEscaped();
    escaped.replace('\n', "<br>");
    return "<p style=\"white-space:pre-wrap\">" + escaped + "</p>";
}

}  // namespace vx
