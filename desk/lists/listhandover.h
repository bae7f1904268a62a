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

} // namespace desk
