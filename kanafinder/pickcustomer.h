#pragma once
// The kana finder as the desk's screens call it: over the desk's own data
// and work files, with the notice that names a file it cannot open. Built
// on the program's side of the finder library, so the paths and the boxes
// are the program's own.

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kanafinder {

// The code of the customer chosen in the finder as text, empty when none
// was chosen. Nothing when the finder could not open a file: the user has
// been told which, through `tell` when given, else in a warning box. The
// caller window takes the keys back when the finder is gone.
std::optional<QString> pickCustomer(QWidget* caller,
                                    const std::function<void(const QString& why)>& tell = {});

} // namespace kanafinder
