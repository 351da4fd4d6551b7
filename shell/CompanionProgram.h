#pragma once
// Starts the program behind a program tile (type 1) of the home screen and the more-functions
// page: id 6 is Jotpad, which lies beside studydesk in the program folder. It is started by its
// absolute path with the argument "0", detached, so it keeps running when studydesk closes.
// "启动[%1]成功" or "启动[%1]失败." goes to the debug output; nothing else passes between the
// two programs.

#include <QString>

namespace CompanionProgram {
// The program file of a program tile: Jotpad's for id 6, else empty (nothing to start).
QString programForTile(int id);
// True when the program of the tile was started.
bool startForTile(int id);
}
