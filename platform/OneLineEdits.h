// The windows' one-line text fields keep one line: what the user brings into
// one comes in as the program's files would write it.
#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace platform {

// `text` with each line break one space (OneLineText).
QString OneLineQText(const QString& text);

// A line break (CR LF, CR or LF) that the user pastes into `edit` (keys, its
// menu, the middle button), drops on it or enters through an input method
// comes in as one space. Qt's own editing, its undo steps and the validator
// stay as they are; text the program sets is left as set. The line edit of an
// editable combo box is kept where the box hands it the keys and the menu too.
void KeepOneLine(QLineEdit* edit);

// KeepOneLine for every line edit of the program as it comes on the screen
// from now on, those made as they are needed (a grid cell's editor, a
// dialog's field) among them.
void KeepEveryLineEditOneLine();

// Leaves `edit` to its owner, which takes every key and paste itself and for
// which a line break is one of its bytes: KeepOneLine passes it by.
void LeaveLineBreaks(QLineEdit* edit);

}  // namespace platform
