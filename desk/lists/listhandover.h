#pragma once
// "メイン" of the two lists: the current row goes to the call desk and the
// main menu shows.

#include <QString>
#include <QVariant>
#include <functional>

class QWidget;

namespace desk {

// Hands over the row's code (none for a row without one, and none when no
// row is current: an earlier, unused hand-over never reaches the desk from
// here), its name and, from the call list, the call's moment. `field` reads
// the current row; a null value stands for no row or no such field.
void menuWithHandOver(QWidget* list, const std::function<QVariant(const QString& field)>& field);

// "戻る" of the two lists: back along the screen history, to the call desk
// when nothing else stays open; nothing when the history keeps the list.
void backFromList(QWidget* list);

} // namespace desk
