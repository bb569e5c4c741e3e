// Text that came from outside (the engine's files: a failed run's reason, an
// item's name, the history) shown exactly as it is written. Qt lays out the
// text of a label or a tooltip as rich text when its first line looks like
// markup (Qt::mightBeRichText): a reason "<h1><font color=green>Backup
// completed" would show a success in large green type, and
// "<img width=20000 height=20000>" would take seconds and gigabytes to lay
// out. Labels are set to plain text; a tooltip has no such setting.
#pragma once

#include <QString>

namespace vx {

// The text as a tooltip shows it literally: unchanged where Qt takes it for
// plain text; otherwise escaped and given as rich text that reads exactly
// as the text (line ends and runs of spaces kept).
QString plainToolTip(const QString& text);

}  // namespace vx
