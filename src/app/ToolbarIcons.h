#pragma once

#include <QIcon>
#include <QString>

namespace zv {

// The toolbar's pictures, drawn by the program: "open", "save", "print", "find", "copy" and
// "default".
QIcon ToolbarIcon(const QString& key);

} // namespace zv
